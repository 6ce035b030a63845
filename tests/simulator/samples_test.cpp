// The program pleiades-simulate: the committed samples are exactly what it writes now, the same
// options give the same bytes, and bad options are refused.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tests/simulator/document_values.h"
#include "tools/simulator/sample_scenes.h"

namespace simulator_test {
namespace {

namespace fs = std::filesystem;

// The programs are run as child processes through the shell and judged by their exit status and
// the files they leave. RunSimulator starts the simulator, and ReadFile loads results whole, in
// binary, for byte comparison. The fixture gives each test a temporary folder of its own, so runs
// share no files. The tests cover the committed samples, repeatability, the host program's reading
// of the output, and refused options.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  // Not fatal: an unreadable file is reported here and an empty string returned, so two missing
  // files compare equal but the test still fails.
  EXPECT_TRUE(file.good()) << "cannot read " << path;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Exit status of pleiades-simulate run with `arguments` (its output discarded).
int RunSimulator(const std::string& arguments) {
  // The arguments reach the shell as they are, so callers put their own quotes around paths.
  const std::string command = std::string("'") + PLEIADES_SIMULATE_PATH + "' " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  // std::system gives a wait status, not the exit code: on Linux an exit with 2 arrives as 512.
  // The -1 matches none of the statuses the tests expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SimulatorProgram : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pleiades-simulate-XXXXXX").string();
    // mkdtemp replaces the X's in place, hence the writable string; the folder's name is known
    // only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  // Runs after failed assertions too, so nothing is left behind.
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(SimulatorProgram, CommittedSamplesAreWhatTheProgramWritesNow) {
  const struct {
    const char* sensor;
    std::string name;
  } samples[] = {{"phr", simulator::SamplePhrConfig().name}, {"pneo", simulator::SamplePneoConfig().name}};
  for (const auto& s : samples) {
    // Only the parent folder exists at this point; the program has to create the sub-folder.
    const fs::path out = folder_ / s.sensor;
    ASSERT_EQ(RunSimulator(std::string("--sensor ") + s.sensor + " --truth --out '" + out.string() + "'"), 0);
    const fs::path committed = fs::path(PLEIADES_SOURCE_DIR) / "samples" / s.sensor;
    // Compared inside EXPECT_TRUE so that a mismatch prints the short message, not both files.
    for (const std::string& file : {s.name + ".xml", s.name + "_TRUTH.csv", "RPC_" + s.name + ".XML"})
      EXPECT_TRUE(ReadFile(out / file) == ReadFile(committed / file))
          << "samples/" << s.sensor << "/" << file << " differs from the simulator's output: regenerate it "
          << "with the command of samples/README.md";
    // The three files compared above plus the .tif: a stray file in the samples folder fails the
    // test.
    EXPECT_EQ(std::distance(fs::directory_iterator(committed), fs::directory_iterator()), 4);
    // Fatal, because file_size throws when the file is missing.
    ASSERT_TRUE(fs::exists(committed / (s.name + ".tif")));
    EXPECT_EQ(fs::file_size(committed / (s.name + ".tif")), 0u);
    EXPECT_EQ(fs::file_size(out / (s.name + ".tif")), 0u);
  }
}

TEST_F(SimulatorProgram, SameOptionsGiveTheSameBytesAndTheListLengthAskedFor) {
  const std::string options = " --sensor pneo --quaternions 1000 --roll 20 --name LONG --start 2022-01-02T03:04:05.5";
  // Two runs into different folders, so output that depended on the folder or on the clock would
  // show up as a difference.
  ASSERT_EQ(RunSimulator("--out '" + (folder_ / "a").string() + "'" + options), 0);
  ASSERT_EQ(RunSimulator("--out '" + (folder_ / "b").string() + "'" + options), 0);
  const std::string first = ReadFile(folder_ / "a" / "LONG.xml");
  EXPECT_TRUE(first == ReadFile(folder_ / "b" / "LONG.xml"));
  EXPECT_FALSE(fs::exists(folder_ / "a" / "RPC_LONG.XML"));  // only with --truth
  EXPECT_FALSE(fs::exists(folder_ / "a" / "LONG_TRUTH.csv"));
  EXPECT_EQ(ReadDocumentValues(first).quaternions.size(), 1000u);
  // The half second given as .5 is written with six decimals and a Z.
  EXPECT_NE(first.find("<START>2022-01-02T03:04:05.500000Z</START>"), std::string::npos);
}

// The scene's name is no DIM_ name, so only the component list can pair the two.
TEST_F(SimulatorProgram, HostProgramTakesTheWrittenRpcModelForTheScenes) {
  ASSERT_EQ(RunSimulator("--sensor phr --truth --name SCENE --out '" + folder_.string() + "'"), 0);
  // The listing lies in the folder being checked, and the shell creates it before the host program
  // starts.
  const fs::path listing = folder_ / "check.txt";
  const std::string command = std::string("'") + PLEIADES_HOST_PROGRAM + "' check --verbose '" + folder_.string() +
                              "' > '" + listing.string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(listing);
  const std::string out = ReadFile(listing);
  // The closing newline makes the match end at SCENE.xml.
  EXPECT_NE(out.find((folder_ / "RPC_SCENE.XML").string() + ": RPC model of SCENE.xml\n"), std::string::npos) << out;
}

TEST_F(SimulatorProgram, RefusesBadOptionsWithUsageStatus) {
  // Passed to the refused runs below, except the one that tests its absence, so that the option
  // under test is the only thing wrong.
  const std::string out = " --out '" + folder_.string() + "'";
  EXPECT_EQ(RunSimulator("--help"), 0);
  EXPECT_EQ(RunSimulator("--sensor phr"), 2);                          // no output folder
  EXPECT_EQ(RunSimulator("--sensor spot" + out), 2);                   // unknown sensor
  EXPECT_EQ(RunSimulator("--sensor phr --quaternions 100" + out), 2);  // PHR has polynomials
  EXPECT_EQ(RunSimulator("--sensor phr --rows 1000000" + out), 2);     // too long for a cubic
  EXPECT_EQ(RunSimulator("--sensor pneo --start 2023-02-30T00:00:00" + out), 2);
  EXPECT_EQ(RunSimulator("--sensor pneo --quaternions 1" + out), 2);
  // Refusal must come before any output: the runs above that were given this folder leave nothing
  // in it.
  EXPECT_TRUE(fs::is_empty(folder_));
}

}  // namespace
}  // namespace simulator_test
