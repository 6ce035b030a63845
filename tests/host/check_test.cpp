// pleiades-host check: which scenes a folder walk finds, the verdict and reason for each on the whole
// road and with --quick, the closing count of scenes and of what was skipped, and the exit status; no
// progress bar when standard error is not a terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "archive_writer.h"
#include "delivery_tree.h"
#include "host_run.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

const char kOtherProfile[] =
    "<?xml version=\"1.0\"?><Dimap_Document><Metadata_Identification><METADATA_FORMAT>DIMAP</METADATA_FORMAT>"
    "<METADATA_PROFILE>SPOT_SCENE</METADATA_PROFILE></Metadata_Identification></Dimap_Document>";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The most the plug-in reads of a document.
constexpr std::uintmax_t kDocumentCap = std::uintmax_t{64} << 20;

TEST(HostCheck, WalksFoldersForScenesAndGivesReasons) {
  const TempFolder folder;
  const std::filesystem::path& root = folder.Path();
  CopyCompleteSample(folder, "phr", "a/good");
  folder.Write("a/lonely.TIF", "");
  folder.Write("b/other.xml", kOtherProfile);
  const std::filesystem::path otherImage = folder.Write("b/other.jp2", "");
  folder.Write("b/notes.txt", "not an image");
  CopyCompleteSample(folder, "pneo", "b/deeper/neo");

  const HostRun run = RunHost({"check", root.string()});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(run.err.empty()) << run.err;  // no progress bar: standard error is a file here
  EXPECT_TRUE(Contains(run.out, "invalid    " + (root / "a/lonely.TIF").string() +
                                    ": no support file beside it, and no product document of its folder names it\n"))
      << run.out;
  EXPECT_FALSE(Contains(run.out, "good")) << run.out;  // valid scenes are only counted
  EXPECT_FALSE(Contains(run.out, "notes.txt")) << run.out;
  // A document of another profile is skipped with its image, and counted apart from the scenes.
  EXPECT_FALSE(Contains(run.out, "b/other.")) << run.out;
  EXPECT_TRUE(Contains(run.out,
                       "3 scenes: 2 loaded, 0 failed, 0 incomplete, 1 invalid, 0 unreadable; skipped 2 RPC models, 1 "
                       "document of another "
                       "profile\n"))
      << run.out;

  // Verbose: every scene and skipped file, each document once, however many images it has.
  const HostRun verbose = RunHost({"check", "--verbose", root.string()});
  EXPECT_TRUE(Contains(verbose.out, "loaded     " + (root / "a/good.xml").string() + "\n")) << verbose.out;
  EXPECT_TRUE(Contains(verbose.out, "loaded     " + (root / "b/deeper/neo.xml").string() + "\n")) << verbose.out;
  EXPECT_TRUE(
      Contains(verbose.out, "skipped    " + (root / "b/other.xml").string() + ": another profile: SPOT_SCENE\n"))
      << verbose.out;
  EXPECT_FALSE(Contains(verbose.out, "good.tif")) << verbose.out;

  // The image named itself: the plug-in finds its support file and refuses it.
  const HostRun named = RunHost({"check", otherImage.string()});
  EXPECT_EQ(named.exitStatus, 1);
  EXPECT_TRUE(Contains(named.out, "invalid    " + otherImage.string() +
                                      ": its support file is not a Pleiades or Pleiades Neo DIMAP document\n"))
      << named.out;
}

TEST(HostCheck, ExitStatusTellsWhetherEverySceneLoaded) {
  const struct {
    bool quick;
    const char* samples;
    const char* missing;
    const char* nothing;
  } cases[] = {
      {false, "2 scenes: 2 loaded, 0 failed, 0 incomplete, 0 invalid, 0 unreadable; skipped 2 RPC models\n",
       "2 scenes: 1 loaded, 0 failed, 0 incomplete, 0 invalid, 1 unreadable\n",
       "0 scenes: 0 loaded, 0 failed, 0 incomplete, 0 invalid, 0 unreadable\n"},
      {true, "2 scenes: 2 valid, 0 invalid, 0 unreadable; skipped 2 RPC models\n",
       "2 scenes: 1 valid, 0 invalid, 1 unreadable\n", "0 scenes: 0 valid, 0 invalid, 0 unreadable\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quick ? "--quick" : "whole road");
    const std::vector<std::string> check =
        c.quick ? std::vector<std::string>{"check", "--quick"} : std::vector<std::string>{"check"};
    auto with = [&](const std::vector<std::string>& operands) {
      std::vector<std::string> arguments = check;
      arguments.insert(arguments.end(), operands.begin(), operands.end());
      return arguments;
    };
    const HostRun samples = RunHost(with({SamplesFolder().string()}));
    EXPECT_EQ(samples.exitStatus, 0) << samples.out;
    EXPECT_TRUE(Contains(samples.out, c.samples)) << samples.out;

    const HostRun missing = RunHost(with({SampleImage("phr").string(), "/nonexistent/folder"}));
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_TRUE(Contains(missing.out, "unreadable /nonexistent/folder: no such file or folder\n")) << missing.out;
    EXPECT_TRUE(Contains(missing.out, c.missing)) << missing.out;

    const TempFolder empty;
    const HostRun nothing = RunHost(with({empty.Path().string()}));
    EXPECT_EQ(nothing.exitStatus, 1);
    EXPECT_TRUE(Contains(nothing.out, c.nothing)) << nothing.out;
  }
  // check --json is the whole road already.
  const HostRun both = RunHost({"check", "--quick", "--json", SamplesFolder().string()});
  EXPECT_EQ(both.exitStatus, 2) << both.out;
}

// A scene the validity test calls valid and whose load fails: failed with the cause the plug-in
// printed, on its line and counted by cause; --quick calls it valid. The fixture is a document of
// the right profile that has nothing else (the plug-in's first section reader finds nothing).
TEST(HostCheck, ValidSceneThatDoesNotLoadIsFailedWithTheCause) {
  const TempFolder folder;
  const std::string bare =
      "<?xml version=\"1.0\"?><Dimap_Document><Metadata_Identification><METADATA_FORMAT>DIMAP</METADATA_FORMAT>"
      "<METADATA_PROFILE>PHR_SENSOR</METADATA_PROFILE></Metadata_Identification></Dimap_Document>";
  const std::filesystem::path image = folder.Write("bare.tif", "");
  folder.Write("bare.xml", bare);
  const std::filesystem::path good = CopyCompleteSample(folder, "phr", "good").replace_extension(".tif");

  // The cause is what info --json says of it.
  const std::vector<nlohmann::json> lines = JsonLines(RunHost({"info", "--json", image.string()}).out);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].at("status"), "failed") << lines[0];
  const std::string cause = lines[0].value("cause", "");
  ASSERT_FALSE(cause.empty()) << lines[0];
  EXPECT_TRUE(lines[0].at("error").get<std::string>().ends_with("Cannot load metadata: " + cause)) << lines[0];

  const HostRun run = RunHost({"check", image.string(), good.string()});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "failed     " + image.string() + ": the plug-in could not load its metadata: " + cause +
                         "\n2 scenes: 1 loaded, 1 failed (1: " + cause + "), 0 incomplete, 0 invalid, 0 unreadable\n");
  EXPECT_TRUE(run.err.empty()) << run.err;
  const HostRun quick = RunHost({"check", "--quick", image.string(), good.string()});
  EXPECT_EQ(quick.exitStatus, 0) << quick.out;
  EXPECT_EQ(quick.out, "2 scenes: 2 valid, 0 invalid, 0 unreadable\n");
}

// Makes the folder open to the user RunHostUnprivileged runs as.
void OpenToOthers(const TempFolder& folder) {
  std::filesystem::permissions(folder.Path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                  std::filesystem::perms::group_exec |
                                                  std::filesystem::perms::others_read |
                                                  std::filesystem::perms::others_exec);
}

TEST(HostCheck, UnreadableSupportFileIsNotCalledInvalid) {
  SKIP_UNLESS_UNPRIVILEGED_STARTS();
  const TempFolder folder;
  OpenToOthers(folder);
  const std::filesystem::path support = folder.Copy(SampleDocument("phr"), "locked.xml");
  const std::filesystem::path image = folder.Write("locked.tif", "");
  std::filesystem::permissions(support, std::filesystem::perms::none);
  const HostRun run = RunHostUnprivileged({"check", image.string()});
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_TRUE(Contains(run.out, "unreadable " + image.string() + ": cannot read its support file " + support.string() +
                                    ": Permission denied\n"))
      << run.out;
}

// A product document this user may not read is unreadable, counted, with the system's message, and
// so are the tiles that only it could name; never a valid delivery, never a scene without a document.
TEST(HostCheck, UnreadableProductDocumentIsCountedUnreadable) {
  SKIP_UNLESS_UNPRIVILEGED_STARTS();
  const TempFolder folder;
  OpenToOthers(folder);
  const std::filesystem::path product = folder.Path() / "IMG_PHR1A_P_001";
  const std::filesystem::path readable = folder.Copy(SampleDocument("phr"), "IMG_PHR1A_P_001/DIM_A.XML");
  ASSERT_TRUE(MakeTilesOf(readable).empty());
  const std::filesystem::path locked = folder.Copy(SampleDocument("phr"), "IMG_PHR1A_P_001/DIM_B.XML");
  const std::filesystem::path tile = folder.Write("IMG_PHR1A_P_001/IMG_B_R1C1.JP2", "");
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  const std::string lockedLine = "unreadable " + locked.string() + ": cannot read it: Permission denied\n";
  const std::string tileLine = "unreadable " + tile.string() +
                               ": no product document of its folder that could be read names it (cannot read "
                               "1 file of its folder)\n";

  const HostRun walk = RunHostUnprivileged({"check", "--verbose", product.string()});
  EXPECT_EQ(walk.exitStatus, 1) << walk.err;
  EXPECT_TRUE(Contains(walk.out, "loaded     " + readable.string() + "\n")) << walk.out;
  EXPECT_TRUE(Contains(walk.out, lockedLine)) << walk.out;
  EXPECT_TRUE(Contains(walk.out, tileLine)) << walk.out;
  EXPECT_TRUE(Contains(walk.out,
                       "3 scenes: 1 loaded, 0 failed, 0 incomplete, 0 invalid, 2 unreadable; 1 other named "
                       "file missing in 1 scene\n"))
      << walk.out;

  // Named directly, each the same; the tile named alone names the file it was not read for, once.
  for (const std::vector<std::string>& operands :
       {std::vector<std::string>{locked.string(), tile.string()}, std::vector<std::string>{tile.string()},
        std::vector<std::string>{tile.string(), locked.string()}}) {
    std::vector<std::string> arguments{"check"};
    arguments.insert(arguments.end(), operands.begin(), operands.end());
    const HostRun named = RunHostUnprivileged(arguments);
    EXPECT_EQ(named.exitStatus, 1);
    EXPECT_EQ(named.out,
              lockedLine + tileLine + "2 scenes: 0 loaded, 0 failed, 0 incomplete, 0 invalid, 2 unreadable\n");
  }

  const HostRun json = RunHostUnprivileged({"info", "--json", product.string()});
  EXPECT_EQ(json.exitStatus, 1);
  std::map<std::string, nlohmann::json> lines;
  for (const nlohmann::json& line : JsonLines(json.out)) lines[line.at("path")] = line;
  ASSERT_EQ(lines.size(), 3u) << json.out;
  EXPECT_EQ(lines.at(readable.string()).at("status"), "loaded");
  EXPECT_EQ(lines.at(locked.string()).at("status"), "unreadable");
  EXPECT_EQ(lines.at(locked.string()).at("error"), "cannot read it: Permission denied");
  EXPECT_EQ(lines.at(tile.string()).at("status"), "unreadable");
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Images that no readable document of their folder names, beside many files that could not be read:
// each unreadable file is named once, on its own line, and each image's line counts them without
// naming them again, so that what check writes grows with the files, not with images times
// unreadable files. The same in a folder (its documents locked to the user check runs as) and in a
// zip (its members encrypted); walked, or the images named.
TEST(HostCheck, EachUnreadableFileIsNamedOnceWhateverTheImagesBesideIt) {
  constexpr int kImages = 30;
  const std::string document = ReadBytes(SampleDocument("phr"));
  auto numbered = [](const char* prefix, int i, const char* end) {
    return std::string(prefix) + (i < 10 ? "0" : "") + std::to_string(i) + end;
  };
  for (const int unreadable : {1, kImages}) {
    SCOPED_TRACE(std::to_string(unreadable) + " unreadable");
    const TempFolder folder;
    OpenToOthers(folder);
    std::vector<ArchiveEntry> members;
    for (int i = 0; i < unreadable; ++i) {
      const std::string name = numbered("IMG/DIM_U", i, ".XML");
      std::filesystem::permissions(folder.Write(name, document), std::filesystem::perms::none);
      members.push_back({name, document});
    }
    for (int i = 0; i < kImages; ++i) {
      members.push_back(
          {folder.Write(numbered("IMG/IMG_U", i, "_R1C1.JP2"), "").lexically_relative(folder.Path()).string(), ""});
    }
    const std::filesystem::path archive = folder.Path() / "order.zip";
    WriteArchive(archive, ArchiveFormat::kZip, members, "secret");
    const std::string onDisk = (folder.Path() / "IMG").string(), inArchive = archive.string() + "!/IMG";
    const struct {
      std::string folder;                 // as the lines name it
      std::vector<std::string> operands;  // the folder walked, or two of its images named
    } cases[] = {
        {onDisk, {onDisk}},
        {onDisk, {onDisk + "/" + numbered("IMG_U", 0, "_R1C1.JP2"), onDisk + "/" + numbered("IMG_U", 1, "_R1C1.JP2")}},
        {inArchive, {archive.string()}},
        {inArchive,
         {inArchive + "/" + numbered("IMG_U", 0, "_R1C1.JP2"), inArchive + "/" + numbered("IMG_U", 1, "_R1C1.JP2")}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.operands.front());
      std::vector<std::string> arguments{"check"};
      arguments.insert(arguments.end(), c.operands.begin(), c.operands.end());
      const HostRun run = RunHostUnprivileged(arguments);
      EXPECT_EQ(run.exitStatus, 1);
      for (int i = 0; i < unreadable; ++i) {
        const std::string name = numbered("DIM_U", i, ".XML");
        EXPECT_EQ(Occurrences(run.out, name), 1u) << name << "\n" << run.out;
        EXPECT_TRUE(Contains(run.out, "unreadable " + c.folder + "/" + name + ": cannot read it: ")) << run.out;
      }
      const size_t images = c.operands.size() == 1 ? kImages : c.operands.size();
      const std::string counted =
          "(cannot read " + std::to_string(unreadable) + (unreadable == 1 ? " file" : " files") + " of its folder)\n";
      for (size_t i = 0; i < images; ++i) {
        EXPECT_TRUE(Contains(run.out, "unreadable " + c.folder + "/" +
                                          numbered("IMG_U", static_cast<int>(i), "_R1C1.JP2") +
                                          ": no product document of its folder that could be read names it " + counted))
            << run.out;
      }
      // Nothing else: a line a file, and the closing count.
      const size_t files = unreadable + images;
      EXPECT_EQ(Occurrences(run.out, "\n"), files + 1) << run.out;
      EXPECT_TRUE(Contains(run.out, std::to_string(files) + " scenes: 0 loaded, 0 failed, 0 incomplete, 0 invalid, " +
                                        std::to_string(files) + " unreadable\n"))
          << run.out;
    }
  }
}

// A support file that is there but cannot be read as one: unreadable, with the reason.
TEST(HostCheck, OddSupportFilesAreUnreadableWithTheReason) {
  const TempFolder folder;
  folder.Write("folder.xml/inside", "");
  std::filesystem::create_symlink("loop.xml", folder.Path() / "loop.xml");
  std::filesystem::create_symlink("/dev/zero", folder.Path() / "zero.xml");
  // Past what the plug-in reads of a document (sparse: nothing of it is written).
  std::filesystem::resize_file(folder.Copy(SampleDocument("phr"), "large.xml"), kDocumentCap + 1);
  const struct {
    const char* image;
    const char* reason;
  } cases[] = {
      {"folder.tif", " is not a regular file"},
      {"loop.tif", ": Too many levels of symbolic links"},
      {"zero.tif", " is not a regular file"},
      {"large.tif", ": it holds more than the 67108864 bytes a document may hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    const std::filesystem::path image = folder.Write(c.image, "");
    const std::filesystem::path support = std::filesystem::path(image).replace_extension(".xml");
    const HostRun run = RunHost({"check", image.string()});
    EXPECT_EQ(run.exitStatus, 1);
    const std::string expected =
        "unreadable " + image.string() + ": " +
        (std::string(c.reason).front() == ':' ? "cannot read its support file " : "its support file ") +
        support.string() + c.reason + "\n";
    EXPECT_TRUE(Contains(run.out, expected)) << run.out;
    EXPECT_TRUE(Contains(run.out, "1 scene: 0 loaded, 0 failed, 0 incomplete, 0 invalid, 1 unreadable\n")) << run.out;
  }
  // Found by a walk, the same.
  const HostRun walk = RunHost({"check", folder.Path().string()});
  EXPECT_TRUE(Contains(walk.out, "4 scenes: 0 loaded, 0 failed, 0 incomplete, 0 invalid, 4 unreadable\n")) << walk.out;
}

// A document larger than the plug-in reads is refused unread: it is unreadable, and says so, never
// "not a Pleiades or Pleiades Neo DIMAP document", however it is reached.
TEST(HostCheck, ADocumentPastWhatThePlugInReadsIsUnreadable) {
  const TempFolder folder;
  // Sparse: the sample's head, then a hole; nothing of the rest is written or read.
  const std::filesystem::path document = folder.Copy(SampleDocument("phr"), "IMG/DIM_LARGE.XML");
  std::filesystem::resize_file(document, kDocumentCap + 1);
  const std::string tooLarge = "it holds more than the 67108864 bytes a document may hold";
  const std::string line = "unreadable " + document.string() + ": cannot read " + document.string() + ": " + tooLarge;
  const struct {
    std::vector<std::string> arguments;
    std::string out;
  } cases[] = {
      {{"check", document.string()}, line + "\n1 scene: 0 loaded, 0 failed, 0 incomplete, 0 invalid, 1 unreadable\n"},
      {{"check", "--quick", document.string()}, line + "\n1 scene: 0 valid, 0 invalid, 1 unreadable\n"},
      {{"check", "--dimap", document.string()},
       line + "\n1 scene: 0 loaded, 0 failed, 0 incomplete, 0 invalid, 1 unreadable\n"},
      {{"check", (folder.Path() / "IMG").string()},
       line + "\n1 scene: 0 loaded, 0 failed, 0 incomplete, 0 invalid, 1 unreadable\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    const HostRun run = RunHost(c.arguments);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, c.out);
  }
  const std::vector<nlohmann::json> lines = JsonLines(RunHost({"info", "--json", document.string()}).out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].at("status"), "unreadable");
  EXPECT_EQ(lines[0].at("error"), "cannot read " + document.string() + ": " + tooLarge);
}

// Below a folder, the product documents of the two sensor profiles are the scenes; the others (the
// RPC model beside the Pleiades Neo documents) are skipped, whether --dimap is given or not. The
// expected counts come from the documents themselves, read here with pugixml.
TEST(HostCheck, RealDocumentsCountOnlyTheProductDocuments) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  size_t products = 0;
  size_t rpcModels = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(RealDocumentsFolder())) {
    pugi::xml_document document;
    if (!entry.is_regular_file() || !document.load_file(entry.path().c_str())) continue;
    const pugi::xml_node identification = document.child("Dimap_Document").child("Metadata_Identification");
    const std::string profile = identification.child_value("METADATA_PROFILE");
    const std::string subprofile = identification.child_value("METADATA_SUBPROFILE");
    if ((profile == "PHR_SENSOR" || profile == "PNEO_SENSOR") && subprofile == "PRODUCT") ++products;
    if (subprofile == "RPC") ++rpcModels;
  }
  ASSERT_GT(products, 0u);
  ASSERT_GT(rpcModels, 0u);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"check", "--quick", RealDocumentsFolder().string()},
        std::vector<std::string>{"check", "--quick", "--dimap", RealDocumentsFolder().string()}}) {
    const HostRun run = RunHost(arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_TRUE(Contains(run.out, std::to_string(products) + " scenes: " + std::to_string(products) +
                                      " valid, 0 invalid, 0 unreadable; skipped " + std::to_string(rpcModels) +
                                      " RPC model" + (rpcModels == 1 ? "" : "s") + "\n"))
        << run.out;
  }
  // The whole road: the Pleiades Neo documents are valid but do not load, each named with the cause;
  // the Pleiades ones load, but their tiles are not beside them: incomplete, each with its count.
  const HostRun whole = RunHost({"check", RealDocumentsFolder().string()});
  EXPECT_EQ(whole.exitStatus, 1) << whole.out;
  const std::vector<std::filesystem::path> pneo = RealDocuments("pneo");
  for (const std::filesystem::path& document : pneo) {
    EXPECT_TRUE(Contains(whole.out, "failed     " + document.string() +
                                        ": the plug-in could not load its metadata: Look angle information not "
                                        "available!\n"))
        << whole.out;
  }
  const std::vector<std::filesystem::path> phr = RealDocuments("phr");
  for (const std::filesystem::path& document : phr) {
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_file(document.c_str()));
    const size_t tiles = xml.select_nodes("//Data_Files/Data_File/DATA_FILE_PATH").size();
    ASSERT_GT(tiles, 0u);
    const std::string count =
        std::to_string(tiles) + " of " + std::to_string(tiles) + (tiles == 1 ? " tile" : " tiles");
    EXPECT_TRUE(Contains(whole.out, "incomplete " + document.string() + ": " + count + " missing")) << whole.out;
  }
  EXPECT_TRUE(Contains(whole.out, std::to_string(products) + " scenes: 0 loaded, " + std::to_string(pneo.size()) +
                                      " failed (" + std::to_string(pneo.size()) +
                                      ": Look angle information not available!), " + std::to_string(phr.size()) +
                                      " incomplete, 0 invalid, 0 unreadable"))
      << whole.out;

  // A document named with --dimap goes to the plug-in whatever it holds; without, it is skipped.
  const TempFolder folder;
  const std::filesystem::path other = folder.Write("DIM_OTHER.XML", kOtherProfile);
  const HostRun refused = RunHost({"check", "--dimap", other.string()});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_TRUE(
      Contains(refused.out, "invalid    " + other.string() + ": not a Pleiades or Pleiades Neo DIMAP document\n"))
      << refused.out;
  const HostRun skipped = RunHost({"check", "-v", other.string()});
  EXPECT_EQ(skipped.exitStatus, 1);  // no scene at all
  EXPECT_TRUE(Contains(skipped.out, "skipped    " + other.string() + ": another profile: SPOT_SCENE\n")) << skipped.out;
  EXPECT_TRUE(Contains(
      skipped.out,
      "0 scenes: 0 loaded, 0 failed, 0 incomplete, 0 invalid, 0 unreadable; skipped 1 document of another profile\n"))
      << skipped.out;
}

}  // namespace
