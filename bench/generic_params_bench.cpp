// BM_ExtractGenericParams/list_<n>: pleiadesExtractGenericParams on a loaded handle whose attitude is
// a quaternion list of n entries, so that the cost of interpolating the list shows as it grows. The
// documents come from the test fixture generator; the plug-in is the one main() loaded.
//
// BM_GenParamsFloorAngles/<input> and BM_GenParamsFloorLagrange/<input>: the two parts of the generic
// parameters whose every operation must stay, alone, on the real values of the input: the 603 calls
// of atan2 and asin on the arguments the sample table gives them, and the arithmetic of the 201
// (or, with a quaternion list, 402) Lagrange interpolations over the windows the table takes, without
// the host-heap windows, the search for the nearest sample or anything else around them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/nothing_kept.h"
#include "bench/registration.h"
#include "bench/thread_cpu_clock.h"
#include "host/plugin_loader/plugin_results.h"
#include "host/plugin_loader/scene_road.h"
#include "host/toolkit/host_extras.h"
#include "model/attitude.h"
#include "model/lagrange_kernel.h"
#include "model/lagrange_window.h"
#include "model/sample_table.h"
#include "tests/support/fixture_documents.h"
#include "tests/support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each call fills a new record from the same loaded handle; the record is given back untimed.
void ExtractGenericParamsOnList(benchmark::State& state, const PluginExports* plugin, int quaternions) {
  const NothingKept nothingKept;
  TempFolder folder;
  DimapFixture fixture;
  fixture.polynomialOrder = 0;
  fixture.quaternionTimes = QuaternionTimes(quaternions);
  const SceneNames scene(WriteScene(folder, fixture));
  const std::unique_ptr<StringList, void (*)(StringList*)> supportFiles(
      zkstr_StringListAppend(nullptr, HostTextOf(folder.Path() / "scene.xml").c_str(), nullptr), zkstr_StringListFree);
  const auto release = [plugin](SensorMetaData* handle) { plugin->freeSensorMetaData(handle, nullptr); };
  const std::unique_ptr<SensorMetaData, decltype(release)> handle(
      plugin->extractSensorMetaData(supportFiles.get(), scene.image.c_str(), nullptr), release);
  if (!handle) {
    state.SkipWithError("extraction failed");
    return;
  }
  int32_t intOut = 0;
  double doubleOut = 0.0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    GenericParameters* parameters =
        plugin->extractGenericParams(handle.get(), nullptr, 0, &intOut, &doubleOut, nullptr);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (parameters == nullptr) {
      state.SkipWithError("generic parameters failed");
      break;
    }
    ReleaseGenericParameters(parameters);
  }
  state.counters["quaternions"] = quaternions;
}

// What the floors are measured on: the sample times and the arguments of the angles of the input's
// sample table, and where each interpolation's window starts.
struct GenericParamsFloorInputs {
  std::string error;  // empty when the rest is there
  std::vector<double> times;
  std::array<std::vector<double>, 4> quaternions;
  std::array<std::vector<double>, 5> arguments;  // y1, x1, sine2, y3, x3
  std::vector<DimEphemerisPoint> ephemeris;      // copies of the tree's, whose handle is given back at once
  std::vector<int32_t> ephemerisStarts;
  std::vector<DimQuaternion> list;  // empty with quaternion polynomials
  std::vector<int32_t> listStarts;
};

// The first sample of the window of every time, as the interpolation finds it (its scan).
template <typename Sample>
std::vector<int32_t> WindowStarts(const std::vector<double>& times, const Sample* samples, int32_t count) {
  std::vector<int32_t> starts;
  for (const double t : times) {
    const int32_t nearest = pleiades::NearestSampleIndex(t, count, [samples](int32_t i) { return samples[i].relTime; });
    starts.push_back(pleiades::WindowStart(nearest, count, pleiades::kFullWindowSize));
  }
  return starts;
}

GenericParamsFloorInputs PrepareFloorInputs(const PluginExports& plugin, const BenchInput& input) {
  GenericParamsFloorInputs floor;
  const std::unique_ptr<StringList, void (*)(StringList*)> supportFiles(
      zkstr_StringListAppend(nullptr, HostTextOf(input.document).c_str(), nullptr), zkstr_StringListFree);
  const std::u16string image = HostTextOf(input.image);
  const auto release = [&plugin](SensorMetaData* handle) { plugin.freeSensorMetaData(handle, nullptr); };
  const std::unique_ptr<SensorMetaData, decltype(release)> handle(
      plugin.extractSensorMetaData(supportFiles.get(), image.c_str(), nullptr), release);
  int32_t intOut = 0;
  double doubleOut = 0.0;
  GenericParameters* record =
      handle ? plugin.extractGenericParams(handle.get(), nullptr, 0, &intOut, &doubleOut, nullptr) : nullptr;
  const DimGeometry* geometry = handle && handle->dimData ? handle->dimData->geometry : nullptr;
  const DimEphemerisPoints* points =
      geometry != nullptr && geometry->ephemeris != nullptr ? geometry->ephemeris->points : nullptr;
  const DimAttitudes* attitudes =
      geometry != nullptr && geometry->attitudes != nullptr ? *geometry->attitudes : nullptr;
  if (record == nullptr || points == nullptr || attitudes == nullptr) {
    floor.error = "no generic parameters";
    ReleaseGenericParameters(record);
    return floor;
  }
  for (int32_t k = 0; k < record->sampleCount; ++k) floor.times.push_back(record->samples[k].relTime);
  const double secondsOfDay = record->referenceSecondsOfDay;
  ReleaseGenericParameters(record);

  const int count = static_cast<int>(floor.times.size());
  for (auto& column : floor.quaternions) column.resize(floor.times.size());
  const pleiades::QuaternionColumns q{floor.quaternions[0].data(), floor.quaternions[1].data(),
                                      floor.quaternions[2].data(), floor.quaternions[3].data()};
  if (const DimQuaternionPolynomials* polynomials = attitudes->polynomials; polynomials != nullptr) {
    pleiades::EvaluateQuinticColumns(count, floor.times.data(), secondsOfDay, polynomials->offset, polynomials->scale,
                                     polynomials->q0Coeffs, polynomials->q1Coeffs, polynomials->q2Coeffs,
                                     polynomials->q3Coeffs, q);
  } else if (attitudes->list != nullptr && attitudes->list->count >= pleiades::kFullWindowSize) {
    floor.list.assign(attitudes->list->items, attitudes->list->items + attitudes->list->count);
    floor.listStarts = WindowStarts(floor.times, floor.list.data(), attitudes->list->count);
    for (int k = 0; k < count; ++k) {
      double quaternion[4];
      if (!pleiades::InterpolateQuaternion(floor.times[k], attitudes->list, quaternion)) {
        floor.error = "no interpolation window";
        return floor;
      }
      for (int c = 0; c < 4; ++c) floor.quaternions[c][k] = quaternion[c];
    }
  } else {
    floor.error = "fewer than eight listed quaternions";
    return floor;
  }
  for (auto& column : floor.arguments) column.resize(floor.times.size());
  pleiades::AngleArgumentsOf(count, q,
                             {floor.arguments[0].data(), floor.arguments[1].data(), floor.arguments[2].data(),
                              floor.arguments[3].data(), floor.arguments[4].data()});
  if (points->count < pleiades::kFullWindowSize) {
    floor.error = "fewer than eight ephemeris points";
    return floor;
  }
  floor.ephemeris.assign(points->points, points->points + points->count);
  floor.ephemerisStarts = WindowStarts(floor.times, floor.ephemeris.data(), points->count);
  return floor;
}

// Calls of the floor on one input are timed in batches, so that reading the clock stays out of them.
constexpr int kFloorBatch = 16;

void GenericParamsFloorAngles(benchmark::State& state, const std::shared_ptr<GenericParamsFloorInputs>& floor) {
  if (!floor->error.empty()) {
    state.SkipWithError(floor->error.c_str());
    return;
  }
  auto& a = floor->arguments;
  const pleiades::AngleArgumentColumns arguments{a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data()};
  std::vector<GenericSample> samples(floor->times.size());
  const int count = static_cast<int>(samples.size());
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    for (int b = 0; b < kFloorBatch; ++b) {
      pleiades::AnglesOfArguments(count, arguments, samples.data());
      benchmark::DoNotOptimize(samples.data());
      benchmark::ClobberMemory();
    }
    state.SetIterationTime((ThreadCpuSeconds() - start) / kFloorBatch);
  }
  state.counters["calls"] = 3.0 * count;
}

// The arithmetic of every interpolation of one table: two sample times at a time, as the table makes
// them, each window's denominators kept for the next one over the same samples.
template <typename Sample, int N>
void InterpolationArithmetic(const std::vector<double>& times, const Sample* samples,
                             const std::vector<int32_t>& starts, double* results) noexcept {
  constexpr std::size_t kStride = sizeof(Sample) / sizeof(double);
  double windows[2][pleiades::kFullWindowSize * (N + 1)];
  double kept[pleiades::kFullWindowSize];
  double made[2][pleiades::kFullWindowSize];
  int32_t keptStart = -1;
  const std::size_t count = times.size();
  std::size_t k = 0;
  for (; k + 1 < count; k += 2) {
    const pleiades::FullWindowJob first{times[k],   &samples[starts[k]].relTime,
                                        windows[0], keptStart == starts[k] ? kept : nullptr,
                                        made[0],    results + k * N};
    const pleiades::FullWindowJob second{times[k + 1], &samples[starts[k + 1]].relTime,
                                         windows[1],   keptStart == starts[k + 1] ? kept : nullptr,
                                         made[1],      results + (k + 1) * N};
    if constexpr (N == 6) {
      pleiades::WeighFullWindows6(first, second, kStride);
    } else {
      pleiades::WeighFullWindows4(first, second, kStride);
    }
    if (second.keptDenominators == nullptr) {
      std::copy(made[1], made[1] + pleiades::kFullWindowSize, kept);
      keptStart = starts[k + 1];
    }
  }
  for (; k < count; ++k) {
    if constexpr (N == 6) {
      pleiades::WeighFullWindow6(times[k], &samples[starts[k]].relTime, kStride, windows[0],
                                 keptStart == starts[k] ? kept : nullptr, made[0], results + k * N);
    } else {
      pleiades::WeighFullWindow4(times[k], &samples[starts[k]].relTime, kStride, windows[0],
                                 keptStart == starts[k] ? kept : nullptr, made[0], results + k * N);
    }
  }
}

void GenericParamsFloorLagrange(benchmark::State& state, const std::shared_ptr<GenericParamsFloorInputs>& floor) {
  if (!floor->error.empty()) {
    state.SkipWithError(floor->error.c_str());
    return;
  }
  std::vector<double> orbit(floor->times.size() * 6);
  std::vector<double> attitude(floor->times.size() * 4);
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    for (int b = 0; b < kFloorBatch; ++b) {
      if (!floor->list.empty()) {
        InterpolationArithmetic<DimQuaternion, 4>(floor->times, floor->list.data(), floor->listStarts, attitude.data());
      }
      InterpolationArithmetic<DimEphemerisPoint, 6>(floor->times, floor->ephemeris.data(), floor->ephemerisStarts,
                                                    orbit.data());
      benchmark::DoNotOptimize(orbit.data());
      benchmark::DoNotOptimize(attitude.data());
      benchmark::ClobberMemory();
    }
    state.SetIterationTime((ThreadCpuSeconds() - start) / kFloorBatch);
  }
  state.counters["interpolations"] = static_cast<double>(floor->times.size() * (floor->list.empty() ? 1 : 2));
}

}  // namespace

void RegisterGenericParamsFloorBenchmarks(const std::vector<BenchInput>& loadable, const PluginExports& plugin) {
  for (const BenchInput& input : loadable) {
    const auto floor = std::make_shared<GenericParamsFloorInputs>(PrepareFloorInputs(plugin, input));
    benchmark::RegisterBenchmark(("BM_GenParamsFloorAngles/" + input.name).c_str(), GenericParamsFloorAngles, floor)
        ->UseManualTime();
    benchmark::RegisterBenchmark(("BM_GenParamsFloorLagrange/" + input.name).c_str(), GenericParamsFloorLagrange, floor)
        ->UseManualTime();
  }
}

void RegisterQuaternionListBenchmarks(const PluginExports& plugin) {
  for (const int quaternions : {100, 1000, 10000}) {
    benchmark::RegisterBenchmark(("BM_ExtractGenericParams/list_" + std::to_string(quaternions)).c_str(),
                                 ExtractGenericParamsOnList, &plugin, quaternions)
        ->UseManualTime();
  }
}
