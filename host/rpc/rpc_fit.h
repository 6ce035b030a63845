// Rational polynomial functions of the NITF RPC00B form and their fit by least squares: the
// mathematics shared by the simulator (the RPC of its truth) and the host program (the RPC of a
// record's model). Nothing here knows a pixel numbering: lines and samples are whatever the caller's
// points say, and offsets and scales are the caller's choice.
#ifndef PLEIADES_HOST_RPC_RPC_FIT_H
#define PLEIADES_HOST_RPC_RPC_FIT_H

#include <array>
#include <span>
#include <vector>

namespace rpc {

// The 20 terms of a cubic in normalised (x, y, h), in RPC00B order: 1, x, y, h, xy, xh, yh, x^2,
// y^2, h^2, xyh, x^3, xy^2, xh^2, x^2y, y^3, yh^2, x^2h, y^2h, h^3. Ground to image x is the
// longitude and y the latitude; image to ground x is the sample and y the line.
using RpcTerms = std::array<double, 20>;
RpcTerms RpcTermsOf(double x, double y, double h) noexcept;

// num(t) / den(t) over the same terms; den[0] is 1.
struct RationalFunction {
  RpcTerms num{}, den{};
  double Value(const RpcTerms& t) const noexcept;
};

// The x minimising |A x - b|^2 + sum_j (damping[j] x'_j)^2 for A of rows x columns (row-major,
// rows >= columns), b of rows, by Householder QR with A's columns scaled to unit length first; x'
// are the unknowns of the scaled columns, so a damping is relative to a unit column (Tikhonov
// regularisation; damping empty or 0: none). condition estimates the scaled A's condition number,
// before damping, from the ratio of R's largest and smallest diagonal magnitudes (a lower bound,
// within a small factor in practice). Throws std::invalid_argument when the dimensions do not fit
// or the (damped) columns are numerically dependent.
struct LeastSquares {
  std::vector<double> x;
  double condition = 0.0;
};
LeastSquares SolveLeastSquares(std::vector<double> a, std::vector<double> b, int rows, int columns,
                               std::span<const double> damping = {});

// The fit of one rational function.
//
// Linearised least squares of target x den - num = 0 (den[0] = 1), reweighted kReweightings times
// by 1 / den of the previous round, so that what is minimised in the end is the residual of the
// ratio itself. The normal equations are never formed: QR works on the design itself, whose
// condition is the square root of theirs.
//
// Regularisation (Damping::kWhereIllConditioned). A rational fit to a nearly polynomial function,
// as a pushbroom's is, leaves its denominator poorly determined: numerator and denominator can
// share a near-common factor, which fits the points as well and puts a pole (a denominator near 0)
// inside the normalised box of the validity domain, beside the footprint but within its bounding
// box, where gdalwarp and the like evaluate the RPC. So a round is damped where its undamped
// solution is ill-conditioned or shows that symptom:
// - its scaled design's condition estimate passes kIllConditioned (its normal equations' would pass
//   1e12, leaving them fewer than four of a double's sixteen digits), or the design is singular (a
//   target that is itself a cubic leaves the denominator undetermined);
// - or its denominator falls below kLeastDenominator somewhere on a 9 x 9 x 9 grid of the normalised
//   box -1 .. 1 (LeastDenominatorInBox).
// The damped round is solved again with Tikhonov rows on the 19 free denominator unknowns, with the
// first damping of kDampings (relative to a unit column, R's largest diagonal magnitude) that keeps
// the denominator at kLeastDenominator or more over the box, else the last. The poorly determined
// denominator terms are pulled toward 0, the function toward a polynomial. On the samples and the
// real PHR documents the damped fits stay below 1e-4 pixel. Damping::kNone solves every round
// undamped: the simulator's fits of its exact truth, whose committed RPC documents are made so.
inline constexpr int kReweightings = 4;
inline constexpr double kIllConditioned = 1e6;
inline constexpr double kLeastDenominator = 0.5;
inline constexpr double kDampings[] = {1e-6, 1e-5, 1e-4, 1e-3};

// The least value of function's denominator on a 9 x 9 x 9 grid of the normalised box -1 .. 1.
double LeastDenominatorInBox(const RationalFunction& function) noexcept;

enum class Damping { kWhereIllConditioned, kNone };

struct RationalFit {
  RationalFunction function;
  double condition = 0.0;  // the largest undamped condition estimate over the rounds (infinite: singular)
  double damping = 0.0;    // the damping of the last round; 0 when it was solved undamped
};

// In: each point's terms and target value (the same count, at least 39 points). Out: the function.
// Throws std::invalid_argument when the counts do not fit, or the points do not determine the fit
// (with damping, its numerator).
RationalFit FitRational(std::span<const RpcTerms> terms, std::span<const double> targets,
                        Damping damping = Damping::kWhereIllConditioned);

// An RPC00B model: offsets and scales that normalise each value to about -1 .. 1, the ground-to-image
// functions (line and sample of normalised lon, lat, height) and the image-to-ground ones (lon and
// lat of normalised sample, line, height), in the caller's pixel numbering.
struct Rpc00b {
  double lineOff = 0, sampOff = 0, latOff = 0, lonOff = 0, heightOff = 0;
  double lineScale = 1, sampScale = 1, latScale = 1, lonScale = 1, heightScale = 1;
  RationalFunction line, sample;  // ground to image
  RationalFunction lon, lat;      // image to ground
};

// Ground to image: {line, sample}.
std::array<double, 2> GroundToImage(const Rpc00b& rpc, double lonDeg, double latDeg, double height) noexcept;
// Image to ground by the image-to-ground functions: {lon, lat}.
std::array<double, 2> ImageToGround(const Rpc00b& rpc, double line, double sample, double height) noexcept;

// One point of a fit: where the model puts it in the image and on the ground.
struct RpcPoint {
  double line, sample, height, lon, lat;
};

// The fits of the four functions of an RPC00B model.
struct Rpc00bFits {
  RationalFit line, sample, lon, lat;
};

// In: an RPC00B model whose offsets and scales are set, its points. Out: the model with its four
// functions fitted (FitRational) to the points; their fits' reports. Throws std::invalid_argument as
// FitRational does.
Rpc00bFits FitRpc00b(Rpc00b& rpc, std::span<const RpcPoint> points, Damping damping = Damping::kWhereIllConditioned);

}  // namespace rpc

#endif  // PLEIADES_HOST_RPC_RPC_FIT_H
