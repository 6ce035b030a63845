// Lagrange interpolation of ephemeris points and listed quaternions, the quaternion polynomials and
// the quaternion-to-angle conversion, on small lists built in memory.
#include "model/interpolation.h"
#include "model/attitude.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "host/toolkit/toolkit_testing.h"
#include "model/lagrange_window.h"

using namespace pleiades;  // the plug-in's routines under test

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Ephemeris samples at the given times; sample i holds value(i) in posX and value(i) × (v + 1) in
// the v-th of the other five fields, so that a mix-up of fields shows.
std::vector<DimEphemerisPoint> EphemerisAt(const std::vector<double>& times, const std::function<double(int)>& value) {
  std::vector<DimEphemerisPoint> points(times.size());
  for (std::size_t i = 0; i < times.size(); ++i) {
    const double x = value(static_cast<int>(i));
    points[i] = DimEphemerisPoint{nullptr, times[i], x, 2 * x, 3 * x, 4 * x, 5 * x, 6 * x};
  }
  return points;
}

std::vector<double> Range(int count) {
  std::vector<double> times;
  times.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) times.push_back(static_cast<double>(i));
  return times;
}

DimEphemerisPoint Interpolated(double t, std::vector<DimEphemerisPoint>& samples) {
  DimEphemerisPoints list{static_cast<int32_t>(samples.size()), samples.data()};
  DimEphemerisPoint query{};
  query.relTime = t;
  EXPECT_TRUE(InterpolateEphemeris(&query, &list));
  return query;
}

void ExpectFields(const DimEphemerisPoint& p, double x) {
  EXPECT_EQ(p.posX, x);
  EXPECT_EQ(p.posY, 2 * x);
  EXPECT_EQ(p.posZ, 3 * x);
  EXPECT_EQ(p.velX, 4 * x);
  EXPECT_EQ(p.velY, 5 * x);
  EXPECT_EQ(p.velZ, 6 * x);
}

TEST(InterpolateEphemeris, OneSampleGivesItsValuesAtAnyTime) {
  auto samples = EphemerisAt({3.0}, [](int) { return 7.25; });
  for (double t : {3.0, -1e9, 1e9, 12.5, kNaN}) {
    SCOPED_TRACE(t);
    ExpectFields(Interpolated(t, samples), 7.25);
  }
}

TEST(InterpolateEphemeris, AtASampleTimeGivesExactlyThatSample) {
  // Irregular times and values with no pattern: only weights of exactly 1 and 0 reproduce them.
  std::vector<double> times;
  times.reserve(20);
  for (int i = 0; i < 20; ++i) times.push_back(i * 30.0 + 0.37 * (i % 3) - 1234.5);
  auto samples = EphemerisAt(times, [](int i) { return 4.0e6 + 1234.567 * i * i - 0.1 * (i % 5); });
  for (std::size_t i = 0; i < samples.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectFields(Interpolated(times[i], samples), samples[i].posX);
  }
}

// 20 samples at t = 0 .. 19 holding 1.0 inside the expected window and 1000.0 outside it. Lagrange
// weights over any window sum to 1, so the result is 1.0 only when the window is the expected one.
struct WindowCase {
  double t;
  int first;
  int last;
};

TEST(InterpolateEphemeris, WindowIsEightSamplesAroundTheNearest) {
  const WindowCase cases[] = {
      {10.2, 6, 13},   // nearest 10: four before it, three after
      {10.5, 6, 13},   // halfway between 10 and 11: the lower index is the nearest
      {0.1, 0, 7},     // nearest 0: the window starts at the list's start
      {-2.0, 0, 7},    // before the span
      {18.9, 12, 19},  // nearest 19: the window ends at the list's end
      {16.4, 12, 19},  // nearest 16 would start at 12 anyway
      {15.6, 12, 19},  // nearest 16 again
      {15.4, 11, 18},  // nearest 15
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.t);
    auto samples = EphemerisAt(Range(20), [&](int i) { return i >= c.first && i <= c.last ? 1.0 : 1000.0; });
    EXPECT_NEAR(Interpolated(c.t, samples).posX, 1.0, 1e-6);
  }
}

TEST(NearestSampleIndex, ScansEverySampleAndKeepsTheFirstOfEquals) {
  struct Case {
    const char* name;
    std::vector<double> times;
    double t;
    int32_t nearest;
  };
  const Case cases[] = {
      {"out of time order", {5.0, 9.0, 1.0, 3.0}, 1.2, 2},
      {"tie keeps the lower index", {0.0, 1.0, 2.0, 3.0}, 1.5, 1},
      {"equal times keep the first", {4.0, 2.0, 2.0}, 2.0, 1},
      {"a NaN time never wins", {kNaN, 10.0, kNaN}, 0.0, 1},
      {"nothing nearer than 1e8 s", {2e8, 3e8}, 0.0, 0},
      {"just nearer than 1e8 s", {2e8, 1.5e8, 0.99e8}, 0.0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NearestSampleIndex(c.t, static_cast<int32_t>(c.times.size()), [&](int32_t i) { return c.times[i]; }),
              c.nearest);
  }
}

TEST(NearestSampleIndex, BisectionInTimeOrderAgreesWithTheScan) {
  // Sorted lists with runs of equal times, times close enough for rounded distances to tie, and
  // queries at, between, beside and far from the samples.
  std::mt19937_64 random(20130314);
  std::uniform_int_distribution<int> length(1, 40);
  std::uniform_int_distribution<int> gap(0, 3);
  for (int list = 0; list < 2000; ++list) {
    const double base = std::ldexp(1.0, static_cast<int>(random() % 60) - 30) * (random() % 2 == 0 ? 1.0 : -1.0);
    const double unit = std::ldexp(1.0, static_cast<int>(random() % 40) - 52) * std::fabs(base);
    std::vector<double> times;
    double time = base;
    for (int i = length(random); i > 0; --i) {
      time += unit * gap(random);
      times.push_back(time);
    }
    const auto relTimeOf = [&](int32_t i) { return times[i]; };
    const auto count = static_cast<int32_t>(times.size());
    ASSERT_EQ(TimeOrderOfTimes(count, relTimeOf), SampleTimeOrder::kFiniteNonDecreasing);
    std::vector<double> queries = {times.front() - 2e8, times.back() + 2e8, times.front() - 1e7, 0.0};
    for (double at : times) {
      for (double offset : {-1.0, -0.5, 0.0, 0.5, 1.0, 1.5}) queries.push_back(at + offset * unit);
      queries.push_back(std::nextafter(at, 1e300));
      queries.push_back(std::nextafter(at, -1e300));
    }
    for (double t : queries) {
      ASSERT_EQ(NearestSampleIndexInTimeOrder(t, count, relTimeOf), NearestSampleIndex(t, count, relTimeOf))
          << "list " << list << " t " << t;
    }
    // A hint carried from query to query, as the sample table carries it: in increasing order (each
    // search starts from the last one's boundary), and in the order above, which also goes back.
    std::vector<double> increasing = queries;
    std::sort(increasing.begin(), increasing.end());
    for (const std::vector<double>* order : {&increasing, &queries}) {
      SearchHint hint;
      for (double t : *order) {
        ASSERT_EQ(NearestSampleIndexInTimeOrder(t, count, relTimeOf, &hint), NearestSampleIndex(t, count, relTimeOf))
            << "list " << list << " t " << t << " with a hint";
      }
    }
  }
}

TEST(NearestSampleIndex, OnlyFiniteNonDecreasingTimesAreInOrder) {
  struct Case {
    std::vector<double> times;
    SampleTimeOrder order;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {{}, SampleTimeOrder::kFiniteNonDecreasing}, {{1.0, 1.0, 2.0}, SampleTimeOrder::kFiniteNonDecreasing},
      {{1.0, 0.5}, SampleTimeOrder::kUnknown},     {{1.0, kNaN, 2.0}, SampleTimeOrder::kUnknown},
      {{-inf, 1.0}, SampleTimeOrder::kUnknown},    {{1.0, inf}, SampleTimeOrder::kUnknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeOrderOfTimes(static_cast<int32_t>(c.times.size()), [&](int32_t i) { return c.times[i]; }), c.order);
  }
}

TEST(InterpolateEphemeris, FewerThanEightSamplesAreAllInTheWindow) {
  // With 5 samples of a quartic, the interpolation reproduces the quartic wherever t lies.
  auto quartic = [](double t) { return ((0.5 * t - 1.0) * t + 2.0) * t * t - 3.0; };
  auto samples = EphemerisAt(Range(5), [&](int i) { return quartic(i); });
  for (double t : {0.0, 0.4, 2.5, 3.9, 4.0, -2.0, 7.0}) {
    SCOPED_TRACE(t);
    EXPECT_NEAR(Interpolated(t, samples).posX, quartic(t), 1e-9 * (1.0 + std::fabs(quartic(t))));
  }
}

TEST(InterpolateEphemeris, OutsideTheSpanExtrapolatesTheEndWindows) {
  // A cubic on the first (last) eight samples and noise elsewhere: extrapolating before (after) the
  // span must use only those eight.
  auto cubic = [](double t) { return ((0.02 * t - 0.3) * t + 5.0) * t + 100.0; };
  auto front = EphemerisAt(Range(20), [&](int i) { return i < 8 ? cubic(i) : 1e5 * (i % 2); });
  EXPECT_NEAR(Interpolated(-3.0, front).posX, cubic(-3.0), 1e-7);
  auto back = EphemerisAt(Range(20), [&](int i) { return i >= 12 ? cubic(i) : 1e5 * (i % 2); });
  EXPECT_NEAR(Interpolated(25.0, back).posX, cubic(25.0), 1e-6);
}

TEST(InterpolateEphemeris, SamplesWithTheSameTimeEachWeighOneOverTheWindowSize) {
  // Times 0, 1, 1, 2 at t = 0.5: samples 1 and 2 weigh 1/4 each; sample 0 keeps
  // (t−1)(t−1)(t−2) / ((0−1)(0−1)(0−2)) = 0.1875 and sample 3 keeps t(t−1)(t−1) / (2·1·1) = 0.0625.
  auto samples = EphemerisAt({0.0, 1.0, 1.0, 2.0}, [](int i) { return std::pow(10.0, i); });
  ExpectFields(Interpolated(0.5, samples), 0.1875 * 1 + 0.25 * 10 + 0.25 * 100 + 0.0625 * 1000);
}

TEST(InterpolateEphemeris, NaNTimeGivesNaNWithTwoOrMoreSamples) {
  auto samples = EphemerisAt(Range(12), [](int i) { return 1.0 + i; });
  const DimEphemerisPoint p = Interpolated(kNaN, samples);
  for (double v : {p.posX, p.posY, p.posZ, p.velX, p.velY, p.velZ}) EXPECT_TRUE(std::isnan(v));
}

TEST(InterpolateEphemeris, EmptyOrMissingListGivesZerosAndNullQueryIsIgnored) {
  DimEphemerisPoint query{nullptr, 5.0, 1, 2, 3, 4, 5, 6};
  DimEphemerisPoints empty{0, nullptr};
  ASSERT_TRUE(InterpolateEphemeris(&query, &empty));
  ExpectFields(query, 0.0);
  query.posX = 9.0;
  ASSERT_TRUE(InterpolateEphemeris(&query, nullptr));
  EXPECT_EQ(query.posX, 0.0);
  EXPECT_TRUE(InterpolateEphemeris(nullptr, &empty));
}

TEST(InterpolateEphemeris, WindowGoesBackToTheHeap) {
  auto samples = EphemerisAt(Range(20), [](int i) { return i * 1.5; });
  const ZkHeapStats before = zkmsc_test_HeapStats();
  Interpolated(7.3, samples);
  const ZkHeapStats after = zkmsc_test_HeapStats();
  EXPECT_EQ(after.allocations - before.allocations, 1);
  EXPECT_EQ(after.liveBlocks, before.liveBlocks);
}

TEST(InterpolateEphemeris, WindowRefusedByTheHeapIsReportedAndGivesZeros) {
  auto samples = EphemerisAt(Range(20), [](int i) { return i * 1.5; });
  DimEphemerisPoints list{20, samples.data()};
  DimEphemerisPoint query{nullptr, 7.3, 1, 2, 3, 4, 5, 6};
  zkmsc_test_FailAllocation(1);
  EXPECT_FALSE(InterpolateEphemeris(&query, &list));
  zkmsc_test_FailAllocation(0);
  ExpectFields(query, 0.0);
}

std::vector<DimQuaternion> QuaternionsAt(int count) {
  std::vector<DimQuaternion> items(count);
  for (int i = 0; i < count; ++i) {
    const double x = 0.01 * i;
    items[i] = DimQuaternion{nullptr, 2.0 * i - 7.0, 0.5 + x, -0.5 + x * x, 0.25 - x, 0.125 + 3 * x};
  }
  return items;
}

TEST(InterpolateQuaternion, InterpolatesTheFourComponentsInOrder) {
  auto items = QuaternionsAt(15);
  DimQuaternionList list{15, items.data()};
  double q[4] = {};
  // At a sample's own time: exactly its components.
  ASSERT_TRUE(InterpolateQuaternion(items[9].relTime, &list, q));
  EXPECT_EQ(q[0], items[9].q0);
  EXPECT_EQ(q[1], items[9].q1);
  EXPECT_EQ(q[2], items[9].q2);
  EXPECT_EQ(q[3], items[9].q3);
  // Between samples: the components are polynomials of degree 2 at most, so they are reproduced.
  ASSERT_TRUE(InterpolateQuaternion(4.3, &list, q));
  const double x = 0.01 * (4.3 + 7.0) / 2.0;
  EXPECT_NEAR(q[0], 0.5 + x, 1e-12);
  EXPECT_NEAR(q[1], -0.5 + x * x, 1e-12);
  EXPECT_NEAR(q[2], 0.25 - x, 1e-12);
  EXPECT_NEAR(q[3], 0.125 + 3 * x, 1e-12);
}

TEST(InterpolateQuaternion, ListInTimeOrderGivesTheSameValuesAsTheScan) {
  auto items = QuaternionsAt(30);
  items[12].relTime = items[11].relTime;  // two samples at one time
  DimQuaternionList list{30, items.data()};
  ASSERT_EQ(TimeOrderOf(&list), SampleTimeOrder::kFiniteNonDecreasing);
  for (double t = -20.0; t < 70.0; t += 0.37) {
    SCOPED_TRACE(t);
    double scanned[4] = {};
    double bisected[4] = {};
    ASSERT_TRUE(InterpolateQuaternion(t, &list, scanned));
    ASSERT_TRUE(InterpolateQuaternion(t, &list, bisected, SampleTimeOrder::kFiniteNonDecreasing));
    for (int v = 0; v < 4; ++v) EXPECT_EQ(bisected[v], scanned[v]);
  }
  double q[4] = {};
  ASSERT_TRUE(InterpolateQuaternion(kNaN, &list, q, SampleTimeOrder::kFiniteNonDecreasing));
  EXPECT_TRUE(std::isnan(q[0]));
}

// The Lagrange sum written out as the host forms it: for each window sample i its numerator and its
// denominator, each multiplied up over j != i in ascending j, then the weighted sum in ascending i.
std::array<double, 4> HostFormula(double t, const std::vector<DimQuaternion>& items) {
  const int count = static_cast<int>(items.size());
  int nearest = 0;
  double best = 1e8;
  for (int i = 0; i < count; ++i) {
    if (std::fabs(items[i].relTime - t) < best) {
      best = std::fabs(items[i].relTime - t);
      nearest = i;
    }
  }
  const int size = std::min(count, 8);
  const int start = std::clamp(nearest - size / 2, 0, count - size);
  std::array<double, 4> sum{};
  for (int i = start; i < start + size; ++i) {
    double numerator = 1.0;
    double denominator = 1.0;
    for (int j = start; j < start + size; ++j) {
      if (j == i) continue;
      numerator = numerator * (t - items[j].relTime);
      denominator = denominator * (items[i].relTime - items[j].relTime);
    }
    const double weight = denominator == 0.0 ? 1.0 / size : numerator / denominator;
    const double values[4] = {items[i].q0, items[i].q1, items[i].q2, items[i].q3};
    for (int v = 0; v < 4; ++v) sum[v] = sum[v] + weight * values[v];
  }
  return sum;
}

// Denominators kept from one interpolation to the next, as the sample table keeps them, give the very
// bits of the host's formula, in windows that stay, change, and hold two samples of one time.
TEST(InterpolateQuaternion, KeptDenominatorsGiveTheHostsBits) {
  std::mt19937 random(14);
  std::uniform_real_distribution<double> step(0.05, 3.0);
  std::vector<DimQuaternion> items = QuaternionsAt(40);
  double time = -3.0;
  for (DimQuaternion& item : items) item.relTime = (time += step(random));
  items[20].relTime = items[19].relTime;
  DimQuaternionList list{40, items.data()};
  const SampleTimeOrder order = TimeOrderOf(&list);
  LagrangeDenominators kept;
  for (double t = -10.0; t < time + 10.0; t += 0.173) {
    SCOPED_TRACE(t);
    double withKept[4] = {};
    double alone[4] = {};
    ASSERT_TRUE(InterpolateQuaternion(t, &list, withKept, order, &kept));
    ASSERT_TRUE(InterpolateQuaternion(t, &list, alone));
    const std::array<double, 4> host = HostFormula(t, items);
    EXPECT_EQ(std::memcmp(withKept, host.data(), sizeof withKept), 0);
    EXPECT_EQ(std::memcmp(alone, host.data(), sizeof alone), 0);
  }
}

// The host's formula for the ephemeris, as HostFormula above: the six values in their order.
std::array<double, 6> HostEphemerisFormula(double t, const std::vector<DimEphemerisPoint>& points) {
  const int count = static_cast<int>(points.size());
  int nearest = 0;
  double best = 1e8;
  for (int i = 0; i < count; ++i) {
    if (std::fabs(points[i].relTime - t) < best) {
      best = std::fabs(points[i].relTime - t);
      nearest = i;
    }
  }
  const int size = std::min(count, 8);
  const int start = std::clamp(nearest - size / 2, 0, count - size);
  std::array<double, 6> sum{};
  for (int i = start; i < start + size; ++i) {
    double numerator = 1.0;
    double denominator = 1.0;
    for (int j = start; j < start + size; ++j) {
      if (j == i) continue;
      numerator = numerator * (t - points[j].relTime);
      denominator = denominator * (points[i].relTime - points[j].relTime);
    }
    const double weight = denominator == 0.0 ? 1.0 / size : numerator / denominator;
    const double values[6] = {points[i].posX, points[i].posY, points[i].posZ,
                              points[i].velX, points[i].velY, points[i].velZ};
    for (int v = 0; v < 6; ++v) sum[v] = sum[v] + weight * values[v];
  }
  return sum;
}

// Orbit-like ephemeris at uneven times, two of them equal, with values of every sign and size.
std::vector<DimEphemerisPoint> UnevenEphemeris(std::mt19937& random) {
  std::uniform_real_distribution<double> step(0.2, 2.5);
  std::uniform_real_distribution<double> value(-7.0e6, 7.0e6);
  std::vector<DimEphemerisPoint> points(30);
  double time = -20.0;
  for (DimEphemerisPoint& point : points) {
    point = DimEphemerisPoint{nullptr,       time += step(random), value(random),        value(random),
                              value(random), value(random) * 1e-3, value(random) * 1e-3, -0.0};
  }
  points[14].relTime = points[13].relTime;
  return points;
}

// Interpolations two sample times at a time, as the sample table makes them, and alone, with the
// denominators kept from window to window: every value is the host's, bit for bit, in windows that
// stay, change, hold two samples of one time, lie at either end, and give −0.0 terms (velZ).
TEST(InterpolateEphemeris, PairsAndKeptDenominatorsGiveTheHostsBits) {
  std::mt19937 random(21);
  const std::vector<DimEphemerisPoint> points = UnevenEphemeris(random);
  std::vector<DimEphemerisPoint> copy = points;
  const DimEphemerisPoints list{static_cast<int32_t>(copy.size()), copy.data()};
  const SampleTimeOrder order = TimeOrderOf(&list);
  ASSERT_EQ(order, SampleTimeOrder::kFiniteNonDecreasing);
  LagrangeDenominators keptByPairs;
  LagrangeDenominators keptAlone;
  const auto valuesOf = [](const DimEphemerisPoint& p) {
    return std::array<double, 6>{p.posX, p.posY, p.posZ, p.velX, p.velY, p.velZ};
  };
  for (double t = -30.0; t < points.back().relTime + 10.0; t += 0.29) {
    SCOPED_TRACE(t);
    DimEphemerisPoint first{};
    DimEphemerisPoint second{};
    first.relTime = t;
    second.relTime = t + 0.29 / 2;
    ASSERT_TRUE(InterpolateEphemerisPair(first, second, &list, order, &keptByPairs));
    DimEphemerisPoint alone{};
    alone.relTime = t;
    ASSERT_TRUE(InterpolateEphemeris(&alone, &list, order, &keptAlone));
    const std::array<double, 6> host = HostEphemerisFormula(t, points);
    const std::array<double, 6> hostSecond = HostEphemerisFormula(second.relTime, points);
    EXPECT_EQ(std::memcmp(valuesOf(first).data(), host.data(), sizeof host), 0);
    EXPECT_EQ(std::memcmp(valuesOf(second).data(), hostSecond.data(), sizeof host), 0);
    EXPECT_EQ(std::memcmp(valuesOf(alone).data(), host.data(), sizeof host), 0);
  }
}

TEST(InterpolateQuaternion, PairsGiveTheHostsBits) {
  std::vector<DimQuaternion> items = QuaternionsAt(25);
  items[9].relTime = items[8].relTime;
  const DimQuaternionList list{25, items.data()};
  const SampleTimeOrder order = TimeOrderOf(&list);
  LagrangeDenominators kept;
  for (double t = -15.0; t < 50.0; t += 0.61) {
    SCOPED_TRACE(t);
    const double times[2] = {t, t + 0.3};
    double first[4] = {};
    double second[4] = {};
    ASSERT_TRUE(InterpolateQuaternionPair(times, &list, first, second, order, &kept));
    EXPECT_EQ(std::memcmp(first, HostFormula(times[0], items).data(), sizeof first), 0);
    EXPECT_EQ(std::memcmp(second, HostFormula(times[1], items).data(), sizeof second), 0);
  }
}

// Each interpolation of a pair takes its own window, and gives both back; a refused window fails the
// pair with zeros, whichever of the two it is.
TEST(InterpolateEphemeris, PairTakesTwoWindowsAndFailsWhenEitherIsRefused) {
  auto samples = EphemerisAt(Range(20), [](int i) { return i * 1.5; });
  const DimEphemerisPoints list{20, samples.data()};
  DimEphemerisPoint first{nullptr, 7.3, 1, 2, 3, 4, 5, 6};
  DimEphemerisPoint second{nullptr, 7.6, 1, 2, 3, 4, 5, 6};
  const ZkHeapStats before = zkmsc_test_HeapStats();
  ASSERT_TRUE(InterpolateEphemerisPair(first, second, &list, SampleTimeOrder::kUnknown, nullptr));
  const ZkHeapStats after = zkmsc_test_HeapStats();
  EXPECT_EQ(after.allocations - before.allocations, 2);
  EXPECT_EQ(after.liveBlocks, before.liveBlocks);
  EXPECT_EQ(first.posX, Interpolated(7.3, samples).posX);
  for (const int64_t refused : {1, 2}) {
    SCOPED_TRACE(refused);
    zkmsc_test_FailAllocation(refused);
    EXPECT_FALSE(InterpolateEphemerisPair(first, second, &list, SampleTimeOrder::kUnknown, nullptr));
    zkmsc_test_FailAllocation(0);
    ExpectFields(first, 0.0);
    ExpectFields(second, 0.0);
    EXPECT_EQ(zkmsc_test_HeapStats().liveBlocks, before.liveBlocks);
  }
}

TEST(InterpolateQuaternion, WindowRefusedByTheHeapIsReportedAndGivesZeros) {
  auto items = QuaternionsAt(15);
  DimQuaternionList list{15, items.data()};
  double q[4] = {1, 1, 1, 1};
  zkmsc_test_FailAllocation(1);
  EXPECT_FALSE(InterpolateQuaternion(3.0, &list, q));
  zkmsc_test_FailAllocation(0);
  for (double v : q) EXPECT_EQ(v, 0.0);
}

TEST(EvaluateQuintic, HornerFromTheHighestCoefficient) {
  const double c[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(EvaluateQuintic(c, 2.0), 321.0);
  EXPECT_EQ(EvaluateQuintic(c, 0.0), 1.0);
  EXPECT_EQ(EvaluateQuintic(c, -1.0), -3.0);
  const double quartic[6] = {0.5, -0.25, 0, 0, 2, 0};  // the highest coefficient is used when non-zero
  EXPECT_EQ(EvaluateQuintic(quartic, 3.0), 0.5 - 0.75 + 162.0);
  EXPECT_TRUE(std::isnan(EvaluateQuintic(c, kNaN)));
}

// The same double, bit for bit; a NaN only as a NaN, since the compiler keeps no sign or payload of
// a NaN through its rewriting of negations (a degenerate quaternion's angles are NaN either way).
void ExpectSameDouble(double actual, double expected) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual));
  } else {
    EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0) << actual << " against " << expected;
  }
}

// The host's angles written out with its own steps: normalised only when the squares do not sum to
// exactly 1.0, the sine clamped to [−1, 1] as the plug-in does.
std::array<double, 3> HostAngles(double q0, double q1, double q2, double q3) {
  const double s = ((q0 * q0 + q1 * q1) + q2 * q2) + q3 * q3;
  if (s != 1.0) {
    const double n = std::sqrt(s);
    q1 = q1 / n;
    q2 = q2 / n;
    q3 = q3 / n;
    q0 = q0 / n;
  }
  const double a = q0, b = q1, c = q2, d = q3;
  const double e00 = ((a * a + b * b) - c * c) - d * d;
  const double e01 = 2.0 * (b * c - a * d);
  const double e02 = 2.0 * (b * d + a * c);
  const double e12 = 2.0 * (c * d - a * b);
  const double e22 = ((a * a - b * b) - c * c) + d * d;
  return {std::atan2(e12, -e22), std::asin(std::clamp(-e02, -1.0, 1.0)), std::atan2(e00, -e01)};
}

// The columns that the sample table fills (the polynomials at many times, the angles of many
// quaternions) give, for every entry, the bits of the one-at-a-time routines and of the host's steps:
// on quaternions of every kind, unit ones whose squares sum to exactly 1.0, scaled, zero and NaN, and
// on counts that leave a remainder for every vector width.
TEST(QuaternionToAngles, ColumnsGiveTheBitsOfOneAtATime) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> component(-1.0, 1.0);
  std::vector<std::array<double, 4>> quaternions = {
      {1, 0, 0, 0},
      {2, 0, 0, 0},
      {0, 0, 0, 0},
      {kNaN, 0, 0, 0},
      {0.5, 0.5, 0.5, 0.5},
      {0.5, 0.5, kNaN, 0.5},
      {0.7071067789582004, -9.6322934980547714e-09, 0.70710678341489464, -7.8267939824262518e-09}};
  while (quaternions.size() < 203) {
    quaternions.push_back({component(random), component(random), component(random), component(random)});
  }
  int unitSums = 0;
  for (const auto& q : quaternions) unitSums += ((q[0] * q[0] + q[1] * q[1]) + q[2] * q[2]) + q[3] * q[3] == 1.0;
  ASSERT_GE(unitSums, 2);
  for (const std::size_t count : {std::size_t{1}, std::size_t{7}, std::size_t{13}, quaternions.size()}) {
    SCOPED_TRACE(count);
    std::array<std::vector<double>, 4> columns;
    for (int c = 0; c < 4; ++c) {
      for (std::size_t k = 0; k < count; ++k) columns[c].push_back(quaternions[k][c]);
    }
    std::array<std::vector<double>, 5> arguments;
    for (auto& column : arguments) column.resize(count);
    const QuaternionColumns q{columns[0].data(), columns[1].data(), columns[2].data(), columns[3].data()};
    const AngleArgumentColumns argumentColumns{arguments[0].data(), arguments[1].data(), arguments[2].data(),
                                               arguments[3].data(), arguments[4].data()};
    AngleArgumentsOf(static_cast<int>(count), q, argumentColumns);
    std::vector<GenericSample> samples(count);
    AnglesOfArguments(static_cast<int>(count), argumentColumns, samples.data());
    for (std::size_t k = 0; k < count; ++k) {
      const auto& c = quaternions[k];
      double one[3] = {};
      QuaternionToAngles(c[0], c[1], c[2], c[3], &one[0], &one[1], &one[2]);
      const std::array<double, 3> host = HostAngles(c[0], c[1], c[2], c[3]);
      const double columnAngles[3] = {samples[k].angle1, samples[k].angle2, samples[k].angle3};
      for (int a = 0; a < 3; ++a) {
        SCOPED_TRACE(testing::Message() << "quaternion " << k << ", angle " << a + 1);
        ExpectSameDouble(columnAngles[a], host[a]);
        ExpectSameDouble(one[a], host[a]);
      }
    }
  }
}

TEST(EvaluateQuintic, ColumnsGiveTheBitsOfOneAtATime) {
  const double c[4][6] = {{0.1, -2e-3, 3e-5, -4e-7, 5e-9, -6e-11},
                          {-0.7, 1e-3, 2e-6, 3e-8, -4e-10, 5e-12},
                          {0.3, 0.0, -1e-4, 0.0, 1e-8, 0.0},
                          {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}};
  const double secondsOfDay = 37230.5, offset = 37200.25, scale = 0.75;
  std::vector<double> times(201);
  for (std::size_t k = 0; k < times.size(); ++k) times[k] = -0.002 + 0.37 * static_cast<double>(k);
  times[5] = kNaN;
  std::array<std::vector<double>, 4> columns;
  for (auto& column : columns) column.resize(times.size());
  EvaluateQuinticColumns(static_cast<int>(times.size()), times.data(), secondsOfDay, offset, scale, c[0], c[1], c[2],
                         c[3], {columns[0].data(), columns[1].data(), columns[2].data(), columns[3].data()});
  for (std::size_t k = 0; k < times.size(); ++k) {
    const double u = ((times[k] + secondsOfDay) - offset) / scale;
    for (int component = 0; component < 4; ++component) {
      const double one = EvaluateQuintic(c[component], u);
      EXPECT_EQ(std::memcmp(&columns[component][k], &one, sizeof one), 0) << k << " " << component;
    }
  }
}

struct AnglesCase {
  const char* name;
  double q0, q1, q2, q3;
  double angle1, angle2, angle3;
};

TEST(QuaternionToAngles, KnownRotations) {
  constexpr double pi = std::numbers::pi;
  const double h = std::sqrt(0.5);
  const AnglesCase cases[] = {
      {"identity", 1, 0, 0, 0, pi, -0.0, pi / 2},
      {"identity, scaled", 2, 0, 0, 0, pi, -0.0, pi / 2},
      {"identity, negated", -1, 0, 0, 0, pi, -0.0, pi / 2},
      // About x by π/2: e12 = −1, e22 = 0.
      {"x by pi/2", h, h, 0, 0, -pi / 2, -0.0, pi / 2},
      // About y by π/3: e02 = sin(π/3).
      {"y by pi/3", std::cos(pi / 6), 0, std::sin(pi / 6), 0, pi, -pi / 3, pi / 2},
      // About z by π/3: e00 = cos(π/3), e01 = −sin(π/3).
      {"z by pi/3", std::cos(pi / 6), 0, 0, std::sin(pi / 6), pi, -0.0, pi / 6},
  };
  for (const AnglesCase& c : cases) {
    SCOPED_TRACE(c.name);
    double a1 = 0, a2 = 0, a3 = 0;
    QuaternionToAngles(c.q0, c.q1, c.q2, c.q3, &a1, &a2, &a3);
    EXPECT_NEAR(a1, c.angle1, 1e-15);
    EXPECT_NEAR(a2, c.angle2, 1e-15);
    EXPECT_NEAR(a3, c.angle3, 1e-15);
  }
}

TEST(QuaternionToAngles, IdentityGivesExactValuesAndSignedZero) {
  double a1 = 0, a2 = 0, a3 = 0;
  QuaternionToAngles(1, 0, 0, 0, &a1, &a2, &a3);
  EXPECT_EQ(a1, std::numbers::pi);
  EXPECT_EQ(a2, 0.0);
  EXPECT_TRUE(std::signbit(a2));
  EXPECT_EQ(a3, std::numbers::pi / 2);
}

TEST(QuaternionToAngles, ZeroOrNaNQuaternionGivesNaN) {
  for (double bad : {0.0, kNaN}) {
    double a1 = 0, a2 = 0, a3 = 0;
    QuaternionToAngles(bad, 0, 0, 0, &a1, &a2, &a3);
    EXPECT_TRUE(std::isnan(a1));
    EXPECT_TRUE(std::isnan(a2));
    EXPECT_TRUE(std::isnan(a3));
  }
  double a1 = 0, a2 = 0, a3 = 0;
  QuaternionToAngles(0.5, 0.5, kNaN, 0.5, &a1, &a2, &a3);
  EXPECT_TRUE(std::isnan(a2));
}

TEST(QuaternionToAngles, RoundingPastOneAtNinetyDegreesStillGivesTheAngle) {
  // A unit quaternion (its squares sum to exactly 1.0) about y by nearly π/2, for which
  // 2 × (q1·q3 + q0·q2) rounds to 1.0000000000000002.
  const double q0 = 0.7071067789582004, q1 = -9.6322934980547714e-09, q2 = 0.70710678341489464,
               q3 = -7.8267939824262518e-09;
  ASSERT_EQ(((q0 * q0 + q1 * q1) + q2 * q2) + q3 * q3, 1.0);
  ASSERT_TRUE(std::isnan(std::asin(-(2.0 * (q1 * q3 + q0 * q2)))));
  double a1 = 0, a2 = 0, a3 = 0;
  QuaternionToAngles(q0, q1, q2, q3, &a1, &a2, &a3);
  EXPECT_EQ(a2, -std::numbers::pi / 2);
  EXPECT_FALSE(std::isnan(a1));
  EXPECT_FALSE(std::isnan(a3));
}

}  // namespace
