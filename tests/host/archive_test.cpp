// pleiades-host on a delivery that arrives as an archive: a zip, a tar and a compressed tar of the
// delivery tree (delivery_tree.h) give what the tree gives, with each member named
// ARCHIVE!/MEMBER in place of the tree's path; an archive met in a walk is read as one named; a
// member that would leave the archive, an archive bomb and a corrupt archive are named and counted, a
// damaged tar header loses only its member, and nothing is ever left beside the user's files or in
// the temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <thread>

#include <nlohmann/json.hpp>

#include "archive_writer.h"
#include "delivery_tree.h"
#include "host_run.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The closing summary of check, and what comes before it.
std::string Summary(const std::string& out) { return out.substr(out.rfind('\n', out.size() - 2) + 1); }
std::string WithoutSummary(const std::string& out) { return out.substr(0, out.size() - Summary(out).size()); }

class HostArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_REAL_DOCUMENTS();
    tree_ = MakeDeliveryTree(folder_, PLEIADES_SIMULATOR);
    fs::create_directory(temporary_);
    ASSERT_EQ(chmod(temporary_.c_str(), 0700), 0);
  }

  // pleiades-host with a temporary folder of its own, which it must leave empty.
  HostRun Run(const std::vector<std::string>& arguments) {
    HostRun run = RunHost(arguments, {"TMPDIR=" + temporary_.string()});
    EXPECT_TRUE(fs::is_empty(temporary_)) << "left in the temporary folder after " << arguments.front();
    return run;
  }

  fs::path Archive(ArchiveFormat format, const std::string& name) const {
    return folder_.Path() / "archives" / (name + ArchiveExtension(format));
  }

  TempFolder folder_;
  DeliveryTree tree_;
  fs::path temporary_ = folder_.Path() / "tmp";
};

TEST_F(HostArchive, AnArchivedDeliveryGivesWhatItsTreeGives) {
  // A sample scene beside the products, with the RPC model the geometry check compares it with.
  for (const fs::path& file : {SampleImage("phr"), SampleDocument("phr"), SampleRpc("phr")}) {
    folder_.Copy(file, (tree_.root / "SAMPLE" / file.filename()).lexically_relative(folder_.Path()).string());
  }
  const std::vector<std::vector<std::string>> commands = {{"check", "--verbose"},
                                                          {"check", "--json"},
                                                          {"check", "--geometry"},
                                                          {"info"},
                                                          {"info", "--json", "--jobs", "4"}};
  std::vector<HostRun> ofTree;
  for (std::vector<std::string> command : commands) {
    command.push_back(tree_.root.string());
    ofTree.push_back(Run(command));
  }
  for (const ArchiveFormat format : {ArchiveFormat::kZip, ArchiveFormat::kTar, ArchiveFormat::kTarGz}) {
    SCOPED_TRACE(ArchiveExtension(format));
    const fs::path archive = Archive(format, tree_.root.filename().string());
    fs::create_directories(archive.parent_path());
    WriteArchive(archive, format, FolderEntries(tree_.root));
    for (size_t i = 0; i < commands.size(); ++i) {
      SCOPED_TRACE(commands[i].front() + " " + commands[i][1 % commands[i].size()]);
      std::vector<std::string> command = commands[i];
      command.push_back(archive.string());
      const HostRun run = Run(command);
      const std::string root = tree_.root.string(), shown = archive.string() + "!";
      EXPECT_EQ(run.exitStatus, ofTree[i].exitStatus);
      EXPECT_EQ(run.out, Replaced(ofTree[i].out, root, shown));
      EXPECT_EQ(run.err, Replaced(ofTree[i].err, root, shown));
    }
    // The JSON names each scene and its document by its member, never by an extracted copy.
    const std::vector<Json> lines = JsonLines(Run({"info", "--json", archive.string()}).out);
    ASSERT_FALSE(lines.empty());
    size_t loaded = 0;
    for (const Json& line : lines) {
      EXPECT_TRUE(line["path"].get<std::string>().starts_with(archive.string() + "!/")) << line["path"];
      if (line["status"] == "loaded") {
        ++loaded;
        EXPECT_TRUE(line["document"].get<std::string>().starts_with(archive.string() + "!/")) << line["document"];
        EXPECT_FALSE(Contains(line["document"].get<std::string>(), "member-")) << line["document"];
      }
    }
    EXPECT_EQ(loaded, tree_.scenes.size());  // with the sample, less the failing one
    // Beside the archives, nothing but the archives.
    for (const fs::directory_entry& entry : fs::directory_iterator(archive.parent_path())) {
      EXPECT_EQ(entry.path().filename().string().rfind(tree_.root.filename().string(), 0), 0u) << entry.path();
    }
  }
}

TEST_F(HostArchive, AMemberNamedAsOutputsShowItGivesWhatItsFileGives) {
  const fs::path archive = Archive(ArchiveFormat::kZip, "order");
  fs::create_directories(archive.parent_path());
  WriteArchive(archive, ArchiveFormat::kZip, FolderEntries(tree_.root));
  const std::string root = tree_.root.string(), shown = archive.string() + "!";
  // A product folder (with and without its separator), a document, a tile of it, a skipped file.
  const fs::path product = tree_.loading.parent_path();
  for (const std::string& named : {product.string(), product.string() + "/", tree_.loading.string(),
                                   tree_.tiles.at(tree_.loading).front().string(), tree_.orthoTile.string(),
                                   (tree_.root / "VOL_PHR.XML").string()}) {
    SCOPED_TRACE(named);
    for (const char* command : {"check", "info"}) {
      const HostRun ofFile = Run({command, "--json", named});
      const HostRun ofMember = Run({command, "--json", Replaced(named, root, shown)});
      EXPECT_EQ(ofMember.exitStatus, ofFile.exitStatus);
      EXPECT_EQ(ofMember.out, Replaced(ofFile.out, root, shown));
      EXPECT_EQ(ofMember.err, Replaced(ofFile.err, root, shown));
    }
  }
  const HostRun missing = Run({"check", shown + "/IMG_NONE/DIM_NONE.XML"});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_TRUE(Contains(missing.out, "unreadable " + shown + "/IMG_NONE/DIM_NONE.XML: no such member in the archive\n"))
      << missing.out;
}

TEST_F(HostArchive, AnArchiveMetInAWalkIsReadAsOneNamed) {
  const fs::path inbox = folder_.Path() / "inbox";
  fs::create_directories(inbox);
  const fs::path archive = inbox / "ORDER.ZIP";
  WriteArchive(archive, ArchiveFormat::kZip, FolderEntries(tree_.loading.parent_path()));
  const fs::path beside = folder_.Copy(tree_.loading, "inbox/A/" + tree_.loading.filename().string());

  // The walk: the folder A, then the archive, each as when named alone; one summary for both. (The
  // copy in A has no tiles beside it: the validity test alone, which does not look for them.)
  const HostRun walked = Run({"check", "--quick", "--verbose", inbox.string()});
  const HostRun alone = Run({"check", "--quick", "--verbose", beside.string()});
  const HostRun archived = Run({"check", "--quick", "--verbose", archive.string()});
  EXPECT_EQ(walked.exitStatus, 0) << walked.out;
  EXPECT_TRUE(
      Contains(archived.out, "valid      " + archive.string() + "!/" + tree_.loading.filename().string() + "\n"))
      << archived.out;
  EXPECT_EQ(walked.out, WithoutSummary(alone.out) + WithoutSummary(archived.out) +
                            Replaced(Summary(archived.out), "1 scene: 1 valid", "2 scenes: 2 valid"));
}

TEST_F(HostArchive, RefusedMembersBombsAndCorruptArchivesAreNamedAndCounted) {
  const fs::path escaped = folder_.Path() / "archives" / "ESCAPED.XML";
  const fs::path absolute = folder_.Path() / "ABSOLUTE.XML";
  const std::string document = ReadBytes(tree_.loading);
  const std::string bomb = "<?xml version=\"1.0\"?><Dimap_Document>" + std::string(8 << 20, ' ');
  const fs::path archive = Archive(ArchiveFormat::kZip, "order");
  fs::create_directories(archive.parent_path());
  WriteArchive(archive, ArchiveFormat::kZip,
               {{"IMG_1/" + tree_.loading.filename().string(), document},
                {"../ESCAPED.XML", document},
                {absolute.string(), document},
                {"IMG_2/DIM_BOMB.XML", bomb}});
  const fs::path corrupt = folder_.Write("archives/corrupt.tar.gz", "\x1f\x8b\x08 not a gzip stream at all");

  const HostRun run = Run({"check", "--quick", archive.string(), corrupt.string()});
  EXPECT_EQ(run.exitStatus, 1);
  const std::string shown = archive.string() + "!/";
  for (const std::string& line : {
           "unreadable " + shown + "../ESCAPED.XML: its name leaves the archive (..): refused\n",
           "unreadable " + shown + absolute.string() + ": its name is absolute: refused\n",
           "unreadable " + shown +
               "IMG_2/DIM_BOMB.XML: it expands more than 100 times its stored size: refused as an "
               "archive bomb\n",
           "unreadable " + corrupt.string() + ": cannot read the archive: ",
           std::string("5 scenes: 1 valid, 0 invalid, 4 unreadable\n"),
       }) {
    EXPECT_TRUE(Contains(run.out, line)) << line << "\n" << run.out;
  }
  EXPECT_FALSE(fs::exists(escaped));
  EXPECT_FALSE(fs::exists(absolute));

  const std::vector<Json> lines = JsonLines(Run({"info", "--json", corrupt.string()}).out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["status"], "unreadable");
  EXPECT_EQ(lines[0]["path"], corrupt.string());
  EXPECT_TRUE(lines[0]["error"].get<std::string>().starts_with("cannot read the archive: ")) << lines[0];
}

TEST_F(HostArchive, AnInterruptedRunLeavesNoExtractedDocument) {
  using namespace std::chrono_literals;
  const fs::path archive = Archive(ArchiveFormat::kTarGz, "order");
  fs::create_directories(archive.parent_path());
  WriteArchive(archive, ArchiveFormat::kTarGz, FolderEntries(tree_.root));
  // Its JSON lines fill the pipe that nobody reads: the program waits in a write, its documents
  // extracted, when the request comes; then when the reader goes away after the first line.
  for (const int signal : {SIGINT, SIGPIPE}) {
    SCOPED_TRACE(signal);
    // Enough scenes that the jobs still run when the run ends: 30 archives (each member is one scene
    // however often its archive is named, so each a name of its own).
    std::vector<std::string> arguments = {"info", "--json", "--jobs", "2"};
    for (int i = 0; i < 30; ++i) {
      const fs::path another =
          archive.parent_path() / ("order-" + std::to_string(i) + ArchiveExtension(ArchiveFormat::kTarGz));
      if (!fs::exists(another)) fs::create_hard_link(archive, another);
      arguments.push_back(another.string());
    }
    BlockedHost host(arguments, {"TMPDIR=" + temporary_.string()});
    if (signal == SIGINT) {
      std::this_thread::sleep_for(1s);
      ASSERT_EQ(host.Wait(0ms), -1) << "the program ended on its own: the pipe did not block it\n" << host.Err();
      host.Signal(SIGINT);
    } else {
      EXPECT_FALSE(host.ReadLineAndClose().empty());
    }
    EXPECT_EQ(host.Wait(10s), 128 + signal) << host.Err();
    EXPECT_TRUE(fs::is_empty(temporary_));
  }
}

// What bsdtar -tf lists of the same tar: every member but the one whose header is damaged.
TEST(HostArchiveDamage, ADamagedTarHeaderLosesOnlyItsMember) {
  const TempFolder folder;
  const fs::path temporary = folder.Path() / "tmp";
  fs::create_directory(temporary);
  ASSERT_EQ(chmod(temporary.c_str(), 0700), 0);
  const std::string document = ReadBytes(SampleDocument("phr"));
  constexpr size_t kScenes = 6, kDamaged = 3;
  auto name = [](size_t i) { return "IMG_" + std::to_string(i) + "/DIM_" + std::to_string(i) + ".XML"; };
  std::vector<ArchiveEntry> entries;
  for (size_t i = 0; i < kScenes; ++i) entries.push_back({name(i), document});
  const fs::path archive = folder.Path() / "order.tar";
  WriteArchive(archive, ArchiveFormat::kTar, entries);
  std::string tar = ReadBytes(archive);
  const std::vector<size_t> at = TarHeaderOffsets(tar);
  ASSERT_EQ(at.size(), kScenes);
  tar[at[kDamaged] + 148] ^= 1;  // a digit of its checksum
  folder.Write("order.tar", tar);

  const HostRun run = RunHost({"check", "--quick", "--verbose", archive.string()}, {"TMPDIR=" + temporary.string()});
  std::string expected;
  for (size_t i = 0; i < kScenes; ++i) {
    if (i != kDamaged) expected += "valid      " + archive.string() + "!/" + name(i) + "\n";
  }
  expected += "unreadable " + archive.string() + ": cannot read the archive: a damaged header at byte " +
              std::to_string(at[kDamaged]) + ", after " + name(kDamaged - 1) + ": " +
              std::to_string(at[kDamaged + 1] - at[kDamaged]) + " bytes skipped up to " + name(kDamaged + 1) +
              " (Damaged tar archive)\n" + std::to_string(kScenes) + " scenes: " + std::to_string(kScenes - 1) +
              " valid, 0 invalid, 1 unreadable\n";
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(fs::is_empty(temporary));
}

// Members of an archive and files on disk are told apart by what they are, never by the names the
// outputs show: a real folder "order.zip!" beside order.zip holds files of its own, and each of the two
// is judged by its own files (its tiles, its RPC model, the support file of an image), whichever
// comes first.
TEST(HostArchiveNames, ARealFolderNamedAsAnArchiveShowsItIsJudgedByItsOwnFiles) {
  const TempFolder folder;
  const std::string document = ReadBytes(SampleDocument("phr"));
  const std::string tile = "IMG/" + SampleImage("phr").filename().string();
  const std::string rpc = "IMG/" + SampleRpc("phr").filename().string();
  // order.zip holds the tile and the RPC model, its namesake folder only the document; other.zip only
  // the document, its folder the tile and the RPC model too; lone.zip an image alone, its folder a
  // support file of the image's name.
  const fs::path order = folder.Path() / "order.zip", other = folder.Path() / "other.zip";
  const fs::path lone = folder.Path() / "lone.zip";
  WriteArchive(order, ArchiveFormat::kZip,
               {{"IMG/DIM_A.XML", document}, {tile, ""}, {rpc, ReadBytes(SampleRpc("phr"))}});
  folder.Write("order.zip!/IMG/DIM_A.XML", document);
  WriteArchive(other, ArchiveFormat::kZip, {{"IMG/DIM_A.XML", document}});
  folder.Write("other.zip!/IMG/DIM_A.XML", document);
  folder.Write("other.zip!/" + tile, "");
  folder.Copy(SampleRpc("phr"), "other.zip!/" + rpc);
  WriteArchive(lone, ArchiveFormat::kZip, {{"IMG/X.tif", ""}});
  folder.Write("lone.zip!/IMG/X.xml", document);

  struct Verdict {
    std::string status;
    bool rpc;  // an RPC model was compared
    bool operator==(const Verdict&) const = default;
  };
  const Verdict complete{"loaded", true}, withoutTileAndRpc{"incomplete", false};
  const std::string orderFolder = order.string() + "!", otherFolder = other.string() + "!";
  const struct {
    std::vector<std::string> operands;
    std::vector<Verdict> verdicts;
  } cases[] = {
      {{order.string(), orderFolder, other.string(), otherFolder, lone.string()},
       {complete, withoutTileAndRpc, withoutTileAndRpc, complete, {"invalid", false}}},
      {{orderFolder, order.string(), otherFolder, other.string()},
       {withoutTileAndRpc, complete, complete, withoutTileAndRpc}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operands.front());
    std::vector<std::string> arguments{"check", "--json", "--geometry"};
    arguments.insert(arguments.end(), c.operands.begin(), c.operands.end());
    const HostRun run = RunHost(arguments);
    EXPECT_EQ(run.exitStatus, 1);
    std::vector<Verdict> verdicts;
    for (const Json& line : JsonLines(run.out)) {
      if (line.at("kind") != "scene") continue;  // the RPC models, skipped
      const Json geometry = line.value("geometry", Json());
      const bool compared =
          geometry.is_object() && geometry.at("rpc").is_object() && geometry.at("rpc").contains("path");
      verdicts.push_back({line.at("status"), compared});
    }
    ASSERT_EQ(verdicts.size(), c.verdicts.size()) << run.out;
    for (size_t i = 0; i < verdicts.size(); ++i) {
      EXPECT_EQ(verdicts[i].status, c.verdicts[i].status) << i << "\n" << run.out;
      EXPECT_EQ(verdicts[i].rpc, c.verdicts[i].rpc) << i << "\n" << run.out;
    }
  }
  // check's own road, the same.
  const HostRun plain = RunHost({"check", order.string(), orderFolder, other.string(), otherFolder, lone.string()});
  const std::string missing = "/IMG/DIM_A.XML: 1 of 1 tile missing, 1 other named file missing\n";
  EXPECT_EQ(plain.out, "incomplete " + orderFolder + missing + "incomplete " + otherFolder + missing + "invalid    " +
                           lone.string() +
                           "!/IMG/X.tif: no support file beside it, and no product document of its folder names it\n"
                           "5 scenes: 2 loaded, 0 failed, 2 incomplete, 1 invalid, 0 unreadable; 2 other named files "
                           "missing in 2 scenes (--verbose lists them); skipped 2 RPC models\n");
}

// An archive inside an archive is not read: a walk names it as skipped, with why, and so does the
// member named; a member named inside it says where it lies.
TEST(HostArchiveNames, AnArchiveInsideAnArchiveIsNamedAndNotRead) {
  const TempFolder folder;
  const fs::path innerZip = folder.Path() / "inner.zip", innerTar = folder.Path() / "inner.tar";
  WriteArchive(innerZip, ArchiveFormat::kZip, {{"DIM_A.XML", ReadBytes(SampleDocument("phr"))}});
  WriteArchive(innerTar, ArchiveFormat::kTar, {{"DIM_A.XML", ReadBytes(SampleDocument("phr"))}});
  const fs::path nested = folder.Path() / "nested.zip";
  WriteArchive(nested, ArchiveFormat::kZip,
               {{"inner.zip", ReadBytes(innerZip)}, {"IMG/inner.tar", ReadBytes(innerTar)}});
  const std::string shown = nested.string() + "!/";
  const std::string skippedZip =
      "skipped    " + shown + "inner.zip: not a scene: zip archive (an archive inside an archive is not read)\n";
  const std::string skippedTar =
      "skipped    " + shown + "IMG/inner.tar: not a scene: tar archive (an archive inside an archive is not read)\n";
  const std::string none = "0 scenes: 0 loaded, 0 failed, 0 incomplete, 0 invalid, 0 unreadable";
  const struct {
    std::vector<std::string> arguments;
    std::string out;
  } cases[] = {
      {{"check", "--verbose", nested.string()}, skippedTar + skippedZip + none + "; skipped 2 archives\n"},
      {{"check", nested.string()}, none + "; skipped 2 archives\n"},
      {{"check", "--verbose", shown + "inner.zip"}, skippedZip + none + "; skipped 1 archive\n"},
      {{"check", shown + "inner.zip!/DIM_A.XML"},
       "unreadable " + shown + "inner.zip!/DIM_A.XML: it lies in " + shown +
           "inner.zip, an archive inside the archive, which is not read\n"
           "1 scene: 0 loaded, 0 failed, 0 incomplete, 0 invalid, 1 unreadable\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const HostRun run = RunHost(c.arguments);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, c.out);
  }
  const std::vector<Json> lines = JsonLines(RunHost({"info", "--json", shown + "IMG/inner.tar"}).out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["status"], "skipped");
  EXPECT_EQ(lines[0]["kind"], "archive");
  EXPECT_EQ(lines[0]["description"], "not a scene: tar archive (an archive inside an archive is not read)");
}

}  // namespace
