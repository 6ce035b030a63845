// pleiades-genparams-timer PLUGIN IMAGE CALLS: the CPU time of pleiadesExtractGenericParams on one
// scene through the plug-in at PLUGIN, with the toolkit that plug-in brings. The benchmarks start it
// once for this build's plug-in and once for that of an earlier commit, so that each runs in a process
// of its own with its own host heap (a process that had loaded one toolkit would hand that one to
// both). Writes one line: the median over batches of eight calls, in microseconds a call. Each call
// refills the record of the first one, as a host that keeps its record does.
#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugin/entry_points.h"

namespace {

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Host text of a path; the benchmarks' temporary names are ASCII, anything else is refused.
bool HostText(const std::string& path, std::u16string& text) {
  for (const char c : path) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    text.push_back(static_cast<char16_t>(c));
  }
  return true;
}

template <typename Function>
Function Find(void* library, const char* name) {
  return reinterpret_cast<Function>(dlsym(library, name));
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "pleiades-genparams-timer: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Fail("usage: pleiades-genparams-timer PLUGIN IMAGE CALLS");
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return Fail(dlerror());
  const auto identify = Find<PleiadesIdentifySupportFilesFn>(library, "pleiadesIdentifySupportFiles");
  const auto extract = Find<PleiadesExtractSensorMetaDataFn>(library, "pleiadesExtractSensorMetaData");
  const auto generic = Find<PleiadesExtractGenericParamsFn>(library, "pleiadesExtractGenericParams");
  if (identify == nullptr || extract == nullptr || generic == nullptr) return Fail("the plug-in lacks an export");

  const std::string imagePath = argv[2];
  std::u16string image;
  std::u16string directory;
  if (!HostText(imagePath, image) || !HostText(imagePath.substr(0, imagePath.rfind('/')), directory)) {
    return Fail("not an ASCII path: " + imagePath);
  }
  int32_t found = 0;
  StringList* list = identify(image.c_str(), directory.c_str(), &found, nullptr);
  SensorMetaData* handle = list != nullptr ? extract(list, image.c_str(), nullptr) : nullptr;
  if (handle == nullptr) return Fail("the scene does not load: " + imagePath);
  int32_t intOut = 0;
  double doubleOut = 0.0;
  GenericParameters* record = generic(handle, nullptr, 0, &intOut, &doubleOut, nullptr);
  if (record == nullptr) return Fail("no generic parameters: " + imagePath);

  constexpr int kBatch = 8;
  const int batches = std::max(1, std::atoi(argv[3]) / kBatch);
  std::vector<double> perCall;
  for (int warm = 0; warm < 2 * kBatch; ++warm) generic(handle, record, 0, &intOut, &doubleOut, nullptr);
  for (int b = 0; b < batches; ++b) {
    const double start = ThreadCpuSeconds();
    for (int i = 0; i < kBatch; ++i) {
      if (generic(handle, record, 0, &intOut, &doubleOut, nullptr) == nullptr) return Fail("a refill failed");
    }
    perCall.push_back((ThreadCpuSeconds() - start) / kBatch);
  }
  std::nth_element(perCall.begin(), perCall.begin() + static_cast<long>(perCall.size() / 2), perCall.end());
  std::printf("%.3f\n", perCall[perCall.size() / 2] * 1e6);
  // The handle, the list and the record end with the process.
  return 0;
}
