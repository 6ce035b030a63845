// The image-space correction of a model (host/geometry/image_correction.h) and its least-squares fit
// (host/geometry/correction_fit.h).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/geometry/correction_fit.h"
#include "host/geometry/image_correction.h"

namespace {

using geometry::CorrectionModel;
using geometry::CorrectionPoint;
using geometry::ImageCorrection;
using geometry::ImagePoint;

struct CorrectionCase {
  const char* name;
  ImageCorrection correction;
};

// A shift, a scale and a rotation of a few pixels over a Pleiades image, an arbitrary affine.
const std::vector<CorrectionCase> kCorrections = {
    {"identity", {}},
    {"shift", {.a0 = -2.07, .b0 = 7.87}},
    {"scale", {.a0 = 0.5, .a1 = 2e-4, .b0 = -0.25, .b2 = -1e-4}},
    {"rotation", {.a0 = 1.0, .a2 = 5e-5, .b0 = 3.0, .b1 = -5e-5}},
    {"affine", {.a0 = 3.2, .a1 = 2e-5, .a2 = -1e-5, .b0 = -4.7, .b1 = 1.5e-5, .b2 = 3e-5}},
};

// Apply is the formula of its header, Invert undoes it, over the whole of a 40,000-column image.
TEST(ImageCorrection, ApplyAndInvert) {
  const ImageCorrection affine = kCorrections.back().correction;
  const ImagePoint applied = affine.Apply({1000.0, 2000.0});
  EXPECT_DOUBLE_EQ(applied.row, 1000.0 + 3.2 + 2e-5 * 1000.0 - 1e-5 * 2000.0);
  EXPECT_DOUBLE_EQ(applied.col, 2000.0 - 4.7 + 1.5e-5 * 1000.0 + 3e-5 * 2000.0);
  for (const CorrectionCase& c : kCorrections) {
    EXPECT_TRUE(c.correction.Invertible()) << c.name;
    for (const ImagePoint model : {ImagePoint{0, 0}, ImagePoint{-0.5, 39999.5}, ImagePoint{16000.25, 7.75}}) {
      const ImagePoint back = c.correction.Invert(c.correction.Apply(model));
      EXPECT_NEAR(back.row, model.row, 1e-9) << c.name;
      EXPECT_NEAR(back.col, model.col, 1e-9) << c.name;
    }
  }
  // A coefficient that is no number, and linear parts that fold the image onto a line or turn it over.
  for (const ImageCorrection& bad :
       {ImageCorrection{.a0 = NAN}, ImageCorrection{.b1 = INFINITY}, ImageCorrection{.a1 = -1.0},
        ImageCorrection{.a2 = 1.0, .b1 = 1.0}, ImageCorrection{.a1 = -2.0}}) {
    EXPECT_FALSE(bad.Invertible());
  }
  EXPECT_TRUE(std::isnan(ImageCorrection{.a1 = -1.0}.Invert({1.0, 1.0}).row));
}

// Points on a grid over the image (rows 0..15,000, columns 0..40,000), the model's pixel of each, and
// its measured one: the correction applied, plus noise when given (a fixed pattern of +-noise).
std::vector<CorrectionPoint> Points(const ImageCorrection& correction, double noise, int side = 7) {
  std::vector<CorrectionPoint> points;
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) {
      const ImagePoint model{15000.0 * i / (side - 1), 40000.0 * j / (side - 1)};
      ImagePoint measured = correction.Apply(model);
      measured.row += ((i + 2 * j) % 3 - 1) * noise;
      measured.col += ((2 * i + j) % 3 - 1) * noise;
      points.push_back({model, measured});
    }
  }
  return points;
}

// Exact points give the correction back, whatever it is, with nothing left over: the fit is centred
// and scaled so that a 40,000-pixel image does not cost it digits.
TEST(CorrectionFit, ExactPointsGiveTheCorrectionBack) {
  for (const CorrectionCase& c : kCorrections) {
    const bool shift = c.correction.a1 == 0 && c.correction.a2 == 0 && c.correction.b1 == 0 && c.correction.b2 == 0;
    for (const CorrectionModel model : {CorrectionModel::kShift, CorrectionModel::kAffine}) {
      if (model == CorrectionModel::kShift && !shift) continue;
      const std::vector<CorrectionPoint> points = Points(c.correction, 0.0);
      const geometry::CorrectionFit fit = geometry::FitImageCorrection(points, model);
      const ImageCorrection& got = fit.correction;
      EXPECT_NEAR(got.a0, c.correction.a0, 1e-9) << c.name;
      EXPECT_NEAR(got.b0, c.correction.b0, 1e-9) << c.name;
      EXPECT_NEAR(got.a1, c.correction.a1, 1e-13) << c.name;
      EXPECT_NEAR(got.a2, c.correction.a2, 1e-13) << c.name;
      EXPECT_NEAR(got.b1, c.correction.b1, 1e-13) << c.name;
      EXPECT_NEAR(got.b2, c.correction.b2, 1e-13) << c.name;
      EXPECT_LT(fit.sigma, 1e-9) << c.name;
      EXPECT_EQ(fit.parameters, model == CorrectionModel::kShift ? 2 : 6);
      EXPECT_EQ(fit.degreesOfFreedom, 2 * 49 - fit.parameters);
      for (const CorrectionPoint& p : points) {
        const ImagePoint corrected = got.Apply(p.model);
        EXPECT_LT(std::hypot(corrected.row - p.measured.row, corrected.col - p.measured.col), 1e-8) << c.name;
      }
    }
  }
}

// With noise, sigma is the residuals' root sum of squares over the degrees of freedom, and the
// standard errors are those of ordinary least squares on the grid, worked out by hand: the grid's
// rows and columns are uncorrelated, so for the row's a1 sigma / sqrt(S_rr), and for a0, the value at
// pixel (0, 0), sigma sqrt(1/n + mean_r^2 / S_rr + mean_c^2 / S_cc).
TEST(CorrectionFit, SigmaAndStandardErrors) {
  const ImageCorrection truth = kCorrections.back().correction;
  const std::vector<CorrectionPoint> points = Points(truth, 0.3);
  const double n = static_cast<double>(points.size());
  double meanRow = 0, meanCol = 0;
  for (const CorrectionPoint& p : points) {
    meanRow += p.model.row / n;
    meanCol += p.model.col / n;
  }
  double srr = 0, scc = 0;
  for (const CorrectionPoint& p : points) {
    srr += std::pow(p.model.row - meanRow, 2);
    scc += std::pow(p.model.col - meanCol, 2);
  }
  for (const CorrectionModel model : {CorrectionModel::kShift, CorrectionModel::kAffine}) {
    const geometry::CorrectionFit fit = geometry::FitImageCorrection(points, model);
    double squares = 0;
    for (const CorrectionPoint& p : points) {
      const ImagePoint corrected = fit.correction.Apply(p.model);
      squares += std::pow(p.measured.row - corrected.row, 2) + std::pow(p.measured.col - corrected.col, 2);
    }
    EXPECT_NEAR(fit.sigma, std::sqrt(squares / fit.degreesOfFreedom), 1e-12);
    const ImageCorrection& e = fit.standardErrors;
    if (model == CorrectionModel::kShift) {
      EXPECT_NEAR(e.a0, fit.sigma / std::sqrt(n), 1e-12);
      EXPECT_EQ(e.a1, 0.0);
      EXPECT_EQ(e.b2, 0.0);
      continue;
    }
    EXPECT_GT(fit.sigma, 0.1);
    EXPECT_LT(fit.sigma, 0.3);
    const double a0 = fit.sigma * std::sqrt(1.0 / n + meanRow * meanRow / srr + meanCol * meanCol / scc);
    for (const double error : {e.a0, e.b0}) EXPECT_NEAR(error, a0, 1e-9 * a0);
    for (const double error : {e.a1, e.b1}) EXPECT_NEAR(error, fit.sigma / std::sqrt(srr), 1e-9 * error);
    for (const double error : {e.a2, e.b2}) EXPECT_NEAR(error, fit.sigma / std::sqrt(scc), 1e-9 * error);
    // The noise is within 0.3 pixel: the fit stays within a few of its standard errors of the truth.
    EXPECT_NEAR(fit.correction.a0, truth.a0, 4 * e.a0);
    EXPECT_NEAR(fit.correction.b2, truth.b2, 4 * e.b2);
  }
}

// Too few points to leave a degree of freedom, or points on one line for an affine correction.
TEST(CorrectionFit, PointsThatFixNoCorrection) {
  struct Case {
    const char* name;
    std::vector<CorrectionPoint> points;
    CorrectionModel model;
    const char* error;
  };
  const std::vector<CorrectionPoint> grid = Points({.a0 = 1.0}, 0.0, 2);  // 4 points
  std::vector<CorrectionPoint> line;
  line.reserve(10);
  for (int i = 0; i < 10; ++i) line.push_back({{100.0 * i, 200.0 * i}, {100.0 * i + 1, 200.0 * i - 1}});
  const std::vector<Case> cases = {
      {"no point", {}, CorrectionModel::kShift, "a shift needs at least 2 points, not 0"},
      {"one point", {grid[0]}, CorrectionModel::kShift, "a shift needs at least 2 points, not 1"},
      {"three points",
       {grid[0], grid[1], grid[2]},
       CorrectionModel::kAffine,
       "an affine correction needs at least 4 points, not 3"},
      {"on a line", line, CorrectionModel::kAffine, "the points do not fix an affine correction: they lie on one line"},
  };
  for (const Case& c : cases) {
    try {
      geometry::FitImageCorrection(c.points, c.model);
      ADD_FAILURE() << c.name << ": fitted";
    } catch (const geometry::GeometryError& error) {
      EXPECT_EQ(std::string(error.what()), c.error) << c.name;
    }
  }
  // A shift needs no spread: the same points fix one.
  EXPECT_NEAR(geometry::FitImageCorrection(line, CorrectionModel::kShift).correction.a0, 1.0, 1e-12);
  EXPECT_NEAR(geometry::FitImageCorrection(grid, CorrectionModel::kAffine).correction.a0, 1.0, 1e-9);
}

}  // namespace
