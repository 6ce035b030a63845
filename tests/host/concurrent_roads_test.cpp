// The exports may be called from several threads at once: eight threads drive many roads at once
// through the loaded plug-in, on the samples and the real Pleiades documents, and every tree and
// generic-parameters record they get is byte for byte the one a single thread gets. Built under
// ThreadSanitizer by `make tsan`, which also reports any data race on the way.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "host/plugin_loader/scene_road.h"
#include "host/program/generic_parameters_json.h"
#include "host/program/tree_json.h"
#include "tests/support/document_folders.h"
#include "tests/support/plugin_under_test.h"
#include "tests/support/temp_folder.h"

namespace {

// The record's own bytes with its three pointers cleared, then what they point to.
std::string RecordBytes(const GenericParameters& record) {
  GenericParameters copy = record;
  copy.date = nullptr;
  copy.lookAngleCoeffs = nullptr;
  copy.samples = nullptr;
  std::string bytes(reinterpret_cast<const char*>(&copy), sizeof copy);
  if (record.date != nullptr) {
    bytes.append(reinterpret_cast<const char*>(record.date), sizeof(ZkChar) * static_cast<size_t>(record.dateLength));
  }
  if (record.lookAngleCoeffs != nullptr) {
    bytes.append(reinterpret_cast<const char*>(record.lookAngleCoeffs),
                 sizeof(double) * static_cast<size_t>(record.lookAngleCoeffCount));
  }
  if (record.samples != nullptr) {
    bytes.append(reinterpret_cast<const char*>(record.samples),
                 sizeof(GenericSample) * static_cast<size_t>(record.sampleCount));
  }
  return bytes;
}

// What one road gave: the validity, the tree as JSON (every number in its shortest exact form) and
// the record's bytes.
std::string RoadFingerprint(const PluginExports& plugin, const SceneNames& scene) {
  const SceneRoad road = RunSceneRoad(plugin, scene, RoadEnd::kGenericParameters);
  std::string fingerprint = road.validity.Valid() ? "valid\n" : "not valid\n";
  if (road.failed != RoadStep::kNone) return fingerprint + "failed at step " + std::to_string(int(road.failed));
  fingerprint += TreeJson(road.MetaData()->dimData).dump() + "\n";
  return fingerprint + RecordBytes(*road.Parameters());
}

size_t RoadsPerThread() {
  const char* roads = std::getenv("PLEIADES_CONCURRENT_ROADS");  // all threads together
  return (roads != nullptr && std::atoi(roads) > 0 ? static_cast<size_t>(std::atoi(roads)) : 4000) / 8;
}

TEST(ConcurrentRoads, EightThreadsGetWhatOneThreadGets) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const PluginExports& plugin = BuildPlugin().Exports();
  const TempFolder folder;
  std::vector<SceneNames> scenes;
  const auto add = [&](const std::filesystem::path& document, const std::string& name) {
    folder.Copy(document, name + ".xml");
    scenes.emplace_back(folder.Write(name + ".tif", ""));
  };
  add(SampleDocument("phr"), "sample_phr");
  add(SampleDocument("pneo"), "sample_pneo");
  for (const std::filesystem::path& document : RealDocuments("phr")) add(document, document.stem().string());

  std::vector<std::string> expected;
  for (const SceneNames& scene : scenes) {
    expected.push_back(RoadFingerprint(plugin, scene));
    ASSERT_EQ(expected.back().find("failed"), std::string::npos) << expected.back();
  }

  const size_t roads = RoadsPerThread();
  std::atomic<size_t> done{0};
  std::atomic<size_t> differing{0};
  std::mutex firstMutex;
  std::string first;
  std::vector<std::thread> threads;
  for (size_t t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (size_t r = 0; r < roads; ++r) {
        const size_t which = (t + r) % scenes.size();  // the threads take different scenes at once
        if (RoadFingerprint(plugin, scenes[which]) != expected[which]) {
          if (differing.fetch_add(1) == 0) {
            const std::lock_guard lock(firstMutex);
            first = "thread " + std::to_string(t) + ", road " + std::to_string(r) + ", scene " + std::to_string(which);
          }
        }
        done.fetch_add(1);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(done.load(), 8 * roads);
  EXPECT_EQ(differing.load(), 0u) << "first difference: " << first;
}

}  // namespace
