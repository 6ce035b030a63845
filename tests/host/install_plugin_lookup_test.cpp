// Where pleiades-host finds the plug-in when it is not told: --plugin, then the file PLEIADES_PLUGIN
// names, then libpleiades.so.1 beside the program, then the installed one relative to the program,
// and nothing else; with none of them it fails naming every place it looked, and never falls back on
// the plug-in of the tree it was built in. Each case runs a copy of the program in a folder laid out as
// an install (bin/ and the plug-in folder), with a library that cannot be used where the case puts
// one: the error names the library that was loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "host_run.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

enum class Place { kNone, kEnvironment, kBeside, kInstalled };

struct LookupCase {
  const char* name;
  std::vector<Place> incomplete;  // where a copy of the incomplete plug-in lies
  bool optionNamesRealPlugin;     // --plugin names the real plug-in of this build
  Place expectedLoad;             // whose library the run loads, kNone: none is found
};

void PrintTo(const LookupCase& lookup, std::ostream* out) { *out << lookup.name; }

class PluginLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(PluginLookup, TakesThePlacesInOrder) {
  const LookupCase& lookup = GetParam();
  const TempFolder folder;
  const std::filesystem::path program = CopyHostProgram(folder, "bin/pleiades-host");
  const std::filesystem::path beside = folder.Path() / "bin/libpleiades.so.1";
  const std::filesystem::path installed = (folder.Path() / "bin" / PLEIADES_INSTALLED_PLUGIN).lexically_normal();
  const std::filesystem::path environment = folder.Path() / "elsewhere/libpleiades.so.1";
  std::vector<std::string> variables = {"PLEIADES_PLUGIN="};
  for (const Place place : lookup.incomplete) {
    const std::filesystem::path& target = place == Place::kBeside      ? beside
                                          : place == Place::kInstalled ? installed
                                                                       : environment;
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(PLEIADES_INCOMPLETE_PLUGIN, target);
    if (place == Place::kEnvironment) variables = {"PLEIADES_PLUGIN=" + environment.string()};
  }
  std::vector<std::string> arguments = {"info", SampleImage("phr").string()};
  if (lookup.optionNamesRealPlugin) arguments.insert(arguments.begin(), {"--plugin", PLEIADES_PLUGIN_PATH});

  const HostRun run = RunProgram(program.string(), arguments, variables);
  if (lookup.expectedLoad == Place::kNone && lookup.optionNamesRealPlugin) {
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    return;
  }
  EXPECT_EQ(run.exitStatus, 1) << run.out;
  if (lookup.expectedLoad == Place::kNone) {
    // Every place looked at is named, and the build's own plug-in is none of them.
    for (const std::string& place : {std::string("PLEIADES_PLUGIN (not set)"), beside.string(), installed.string()}) {
      EXPECT_NE(run.err.find(place), std::string::npos) << place << " in " << run.err;
    }
    EXPECT_EQ(run.err.find(PLEIADES_PLUGIN_PATH), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("no plug-in found"), std::string::npos) << run.err;
    return;
  }
  const std::filesystem::path& loaded = lookup.expectedLoad == Place::kBeside      ? beside
                                        : lookup.expectedLoad == Place::kInstalled ? installed
                                                                                   : environment;
  EXPECT_NE(run.err.find("the plug-in " + loaded.string() + " has no export"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PluginLookup,
    testing::Values(LookupCase{"NoneAnywhere", {}, false, Place::kNone},
                    LookupCase{"InstalledOnly", {Place::kInstalled}, false, Place::kInstalled},
                    LookupCase{"BesideBeforeInstalled", {Place::kInstalled, Place::kBeside}, false, Place::kBeside},
                    LookupCase{"EnvironmentBeforeBeside",
                               {Place::kInstalled, Place::kBeside, Place::kEnvironment},
                               false,
                               Place::kEnvironment},
                    LookupCase{"OptionBeforeEverything",
                               {Place::kInstalled, Place::kBeside, Place::kEnvironment},
                               true,
                               Place::kNone}),
    [](const testing::TestParamInfo<LookupCase>& param) { return std::string(param.param.name); });

TEST(PluginLookupEnvironment, AFileThatIsNotThereIsNamedAndNotPassedOver) {
  // PLEIADES_PLUGIN is the user's choice: when it names nothing, the program says so rather than
  // taking the plug-in beside it.
  const std::string missing = "/nonexistent/libpleiades.so.1";
  const HostRun run = RunHost({"info", SampleImage("phr").string()}, {"PLEIADES_PLUGIN=" + missing});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find(missing), std::string::npos) << run.err;
}

}  // namespace
