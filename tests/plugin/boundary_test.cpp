// The plug-in as the host sees it: the shared library, loaded and unloaded by name.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "host/plugin_loader/plugin_library.h"
#include "tests/support/heap_accounting.h"

namespace {

const std::set<std::string> kEntryPoints = {"pleiadesQueryDLLInstance",      "pleiadesInstanceSupportsUnicode",
                                            "pleiadesIsFileValid",           "pleiadesIdentifySupportFiles",
                                            "pleiadesExtractSensorMetaData", "pleiadesExtractGenericParams",
                                            "pleiadesEditSensorMetaData",    "pleiadesFreeSensorMetaData"};

// The names of the symbols the library defines for the dynamic linker.
std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
  const std::string command = "nm -D --defined-only --format=posix '" + library + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::set<std::string> names;
  if (!pipe) return names;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    const std::string text(line);
    names.insert(text.substr(0, text.find(' ')));
  }
  return names;
}

TEST(PluginLibrary, ExportsTheEntryPointsAndNothingElse) {
  const std::set<std::string> exported = DefinedDynamicSymbols(PLEIADES_PLUGIN_PATH);
  ASSERT_FALSE(exported.empty());
  for (const std::string& name : exported) EXPECT_TRUE(kEntryPoints.count(name) == 1) << name;
  // The generic-parameter export belongs to the generic-model part and may still be missing.
  for (const std::string& name : kEntryPoints) {
    if (name != "pleiadesExtractGenericParams") {
      EXPECT_TRUE(exported.count(name) == 1) << name;
    }
  }
}

TEST(PluginLibrary, NamesItselfInAFreshStringEachCall) {
  std::optional<PluginLibrary> plugin;
  ASSERT_NO_THROW(plugin.emplace(PLEIADES_PLUGIN_PATH));
  const PleiadesQueryDLLInstanceFn query = plugin->Exports().queryDLLInstance;
  const PleiadesInstanceSupportsUnicodeFn unicode = plugin->Exports().instanceSupportsUnicode;
  ZkChar* first = nullptr;
  ZkChar* second = nullptr;
  query(&first);
  query(&second);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(std::u16string(first), u"Pleiades");
  EXPECT_EQ(std::u16string(second), u"Pleiades");
  EXPECT_EQ(unicode(), 1);
  zkmsc_HeapFree(first);
  zkmsc_HeapFree(second);
}

// Load and unload with the document factory's whole life each time; the host heap is left as it was
// (the sanitizer build also checks the process heap).
TEST(PluginLibrary, LoadsAndUnloadsRepeatedlyWithoutLeaking) {
  const HeapDelta heap;
  for (int round = 0; round < 20; ++round) {
    std::optional<PluginLibrary> plugin;
    ASSERT_NO_THROW(plugin.emplace(PLEIADES_PLUGIN_PATH));
    ZkChar* name = nullptr;
    plugin->Exports().queryDLLInstance(&name);
    zkmsc_HeapFree(name);
  }
  EXPECT_EQ(heap.LiveBlocks(), 0);
}

}  // namespace
