// The command line itself: help, version, usage errors (status 2), and a plug-in that cannot be used
// (status 1, saying which library and why).
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "host_run.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(HostUsage, HelpListsTheCommandsAndOptions) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, std::vector<std::string>{"-h"}}) {
    const HostRun run = RunHost(arguments);
    EXPECT_EQ(run.exitStatus, 0);
    for (const char* word : {"info", "check", "catalog", "view", "--plugin", "--version"}) {
      EXPECT_NE(run.out.find(word), std::string::npos) << word;
    }
  }
  const HostRun info = RunHost({"info", "--help"});
  EXPECT_EQ(info.exitStatus, 0);
  EXPECT_NE(info.out.find("--json"), std::string::npos);
  EXPECT_NE(info.out.find("--dimap"), std::string::npos);
}

TEST(HostUsage, VersionIsOneLine) {
  const HostRun run = RunHost({"--version"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(std::regex_match(run.out, std::regex("pleiades-host [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << run.out;
}

TEST(HostUsage, UsageErrorsExitWithTwoAndSayWhy) {
  const std::string image = SampleImage("phr").string();
  const std::vector<std::vector<std::string>> cases = {
      {},                                     // no command
      {"frobnicate"},                         // unknown command
      {"info"},                               // no image
      {"info", "--bogus", image},             // unknown option
      {"view", image, image},                 // view takes one image
      {"catalog", "--format", "xml", image},  // a format it does not write
      {"--plugin"},                           // option without its value
  };
  for (const auto& arguments : cases) {
    const HostRun run = RunHost(arguments);
    const std::string shown = arguments.empty() ? "(none)" : arguments.front() + " ...";
    EXPECT_EQ(run.exitStatus, 2) << shown;
    EXPECT_FALSE(run.err.empty()) << shown;
    EXPECT_TRUE(run.out.empty()) << shown << ": " << run.out;
  }
}

TEST(HostUsage, WrongPluginPathNamesTheLibrary) {
  const std::string image = SampleImage("phr").string();
  const HostRun missing = RunHost({"--plugin", "/nonexistent/libnothing.so", "info", image});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_NE(missing.err.find("cannot load the plug-in /nonexistent/libnothing.so"), std::string::npos) << missing.err;
  EXPECT_TRUE(missing.out.empty());

  // A file that is no library at all, with the option after the command.
  const HostRun notLibrary = RunHost({"info", image, "--plugin", SampleDocument("phr").string()});
  EXPECT_EQ(notLibrary.exitStatus, 1);
  EXPECT_NE(notLibrary.err.find("cannot load the plug-in"), std::string::npos) << notLibrary.err;
}

TEST(HostUsage, MissingExportIsNamed) {
  const HostRun run = RunHost({"--plugin", PLEIADES_INCOMPLETE_PLUGIN, "info", SampleImage("phr").string()});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(
      run.err.find(std::string("the plug-in ") + PLEIADES_INCOMPLETE_PLUGIN + " has no export pleiadesIsFileValid"),
      std::string::npos)
      << run.err;
}

TEST(HostUsage, PluginBesideTheProgramComesBeforeTheBuildOne) {
  // A copy of the program with a library named like the plug-in beside it: that library is loaded.
  const TempFolder folder;
  const std::filesystem::path program = CopyHostProgram(folder, "pleiades-host");
  // Named as the plug-in's SONAME, the name a host loads it by.
  const std::filesystem::path beside = folder.Copy(PLEIADES_INCOMPLETE_PLUGIN, "libpleiades.so.1");
  const HostRun run = RunProgram(program.string(), {"info", SampleImage("phr").string()});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("the plug-in " + beside.string() + " has no export"), std::string::npos) << run.err;
}

}  // namespace
