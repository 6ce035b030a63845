// pleiades-host view: the plug-in's viewer shows the support file (copied to standard output when
// that is not a terminal, in $PAGER on a terminal), with --dimap the real document; a scene that does
// not load shows nothing, nor does a pager that fails; a folder of one scene shows it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "delivery_tree.h"
#include "host_run.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

// What a run on a terminal gave: its exit status, what reached the terminal, its standard error.
struct TerminalRun {
  int exitStatus = -1;
  std::string terminal;
  std::string err;
};

// pleiades-host with its standard output on a pseudo-terminal, as on a user's screen, read to its
// end (the program's and its pager's ends of the terminal closed).
TerminalRun RunHostOnTerminal(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) throw std::runtime_error("no pseudo-terminal");
  char name[128];
  if (ptsname_r(master, name, sizeof name) != 0) throw std::runtime_error("no pseudo-terminal name");
  const int terminal = open(name, O_RDWR | O_NOCTTY);
  if (terminal < 0) throw std::runtime_error("cannot open the pseudo-terminal");
  const CaptureFile err;
  std::vector<std::string> argv{PLEIADES_HOST_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  TerminalRun run;
  {
    ChildProcess child(argv, environment, terminal, err.Descriptor(), master);
    close(terminal);
    char chunk[4096];
    for (;;) {
      const ssize_t got = read(master, chunk, sizeof chunk);
      if (got > 0) {
        run.terminal.append(chunk, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        break;  // EIO: every end of the terminal is closed
      }
    }
    run.exitStatus = child.Wait();
  }
  close(master);
  run.err = err.Contents();
  return run;
}

// A pager gets the very document the program checked, on its standard input (a name handed to it
// could be the presented link to a descriptor of the program, which means nothing in the pager's
// process); one that cannot start or that fails is reported, and the document is not poured onto
// the terminal instead.
TEST(HostView, PagerReadsTheDocumentOrIsReported) {
  const TempFolder folder;
  const std::filesystem::path received = folder.Path() / "received";
  // Reads the file it is named, else its standard input, as less and more do.
  const std::filesystem::path reading = folder.Write(
      "reading-pager", "#!/bin/sh\nif [ $# -gt 0 ]; then for last; do :; done; exec cat -- \"$last\" > \"" +
                           received.string() + "\"; else exec cat > \"" + received.string() + "\"; fi\n");
  const std::filesystem::path failing = folder.Write("failing-pager", "#!/bin/sh\nexit 1\n");
  for (const std::filesystem::path& pager : {reading, failing})
    std::filesystem::permissions(pager, std::filesystem::perms::owner_all);
  const std::string document = ReadBytes(SampleDocument("phr"));
  const struct {
    std::string pager;
    int exitStatus;
    std::string said;  // on standard error
  } cases[] = {
      {reading.string(), 0, "pleiades-host: showing " + SampleDocument("phr").string() + "\n"},
      {failing.string() + " -R", 1, "Cannot show the file: the pager " + failing.string() + " ended with status 1."},
      {(folder.Path() / "no-such-pager").string(), 1,
       "Cannot show the file: cannot start the pager " + (folder.Path() / "no-such-pager").string() +
           ": No such file or directory."},
  };
  // The image's support file is named to the plug-in as it is; the document named is presented.
  for (const std::filesystem::path& operand : {SampleImage("phr"), SampleDocument("phr")}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(operand.string() + " in " + c.pager);
      std::filesystem::remove(received);
      const TerminalRun run = RunHostOnTerminal({"view", operand.string()}, {"PAGER=" + c.pager});
      EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
      EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
      EXPECT_EQ(run.terminal.find("Dimap_Document"), std::string::npos) << run.terminal;
      if (c.exitStatus == 0) {
        EXPECT_EQ(ReadBytes(received), document);
      } else {
        EXPECT_NE(run.err.find(operand.string() + ": cannot show the document\n"), std::string::npos) << run.err;
      }
    }
  }
}

// A folder that holds one scene, beside its RPC model, shows that scene; one of several scenes names
// how many scenes it holds, counting nothing else.
TEST(HostView, FolderOfOneSceneShowsIt) {
  const TempFolder folder;
  const std::filesystem::path document = CopyCompleteSample(folder, "phr", "order/scene");
  const HostRun one = RunHost({"view", (folder.Path() / "order").string()}, {"PAGER="});
  EXPECT_EQ(one.exitStatus, 0) << one.err;
  EXPECT_EQ(one.out, ReadBytes(document));

  CopyCompleteSample(folder, "pneo", "order/other");
  const HostRun two = RunHost({"view", (folder.Path() / "order").string()}, {"PAGER="});
  EXPECT_EQ(two.exitStatus, 1);
  EXPECT_TRUE(two.out.empty());
  EXPECT_EQ(two.err,
            "pleiades-host: " + (folder.Path() / "order").string() + ": view shows one scene; this holds 2 scenes\n");

  folder.Copy(SampleRpc("phr"), "models/RPC_A.XML");
  folder.Copy(SampleRpc("pneo"), "models/RPC_B.XML");
  const HostRun none = RunHost({"view", (folder.Path() / "models").string()}, {"PAGER="});
  EXPECT_EQ(none.exitStatus, 1);
  EXPECT_EQ(none.err,
            "pleiades-host: " + (folder.Path() / "models").string() + ": view shows one scene; this holds no scene\n");
}

// The operand is the image, yet the bytes expected are those of the sample document, so the run
// has to find the document from the image by itself.
TEST(HostView, ShowsTheSupportFile) {
  const std::filesystem::path image = SampleImage("pneo");
  const HostRun run = RunHost({"view", image.string()}, {"PAGER="});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, ReadBytes(SampleDocument("pneo")));
}

TEST(HostView, ShowsTheRealDocumentWithDimap) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  // The skip has to stand before this line, since back() needs a list with at least one element.
  const std::filesystem::path document = RealDocuments("phr").back();
  const HostRun run = RunHost({"view", "--dimap", document.string()});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, ReadBytes(document));
  // The notice is looked for in the error stream, which leaves standard output byte for byte equal
  // to the document. The path is compared in its canonical form, with links and dot parts
  // resolved.
  EXPECT_NE(run.err.find("showing " + std::filesystem::canonical(document).string()), std::string::npos) << run.err;
}

TEST(HostView, SceneThatDoesNotLoadShowsNothing) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const HostRun run = RunHost({"view", "--dimap", RealDocuments("pneo").front().string()});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(run.out.empty());
  EXPECT_NE(run.err.find("Look angle information not available!"), std::string::npos) << run.err;
}

TEST(HostView, ShowsOnlyScenes) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  for (const std::filesystem::path& file : std::filesystem::directory_iterator(RealDocumentsFolder() / "pneo")) {
    if (file.filename().string().rfind("RPC_", 0) != 0) continue;
    const HostRun run = RunHost({"view", file.string()});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find(file.string() + ": not a scene: RPC model of DIM_"), std::string::npos) << run.err;
  }
  const HostRun folder = RunHost({"view", SamplesFolder().string()});
  EXPECT_EQ(folder.exitStatus, 1);
  EXPECT_NE(folder.err.find("view shows one scene; this holds 2 scenes\n"), std::string::npos) << folder.err;
}

}  // namespace
