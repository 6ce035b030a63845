// File names that are not UTF-8 (a folder named in Latin-1) name the same files on the way to the
// plug-in and back, and come back from the JSON lossless; control characters in names reach no
// terminal raw.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>

#include "delivery_tree.h"
#include "host/plugin_loader/scene_road.h"
#include "host_run.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(HostFileNames, LatinOneFolderNamesTheSameFiles) {
  const std::filesystem::path latin1("caf\xE9");
  // The byte 0xE9 travels as U+DCE9 and comes back as itself.
  ASSERT_EQ(PathOfHostText(HostTextOf(latin1).c_str()), latin1);
  const TempFolder folder;
  const std::filesystem::path document = CopyCompleteSample(folder, "phr", latin1 / "scene");
  // The copy is needed because replace_extension changes the path it is called on. Both commands
  // get the image, so they have to find the document by its shared stem inside the oddly named
  // folder.
  const std::filesystem::path image = std::filesystem::path(document).replace_extension(".tif");

  const HostRun check = RunHost({"check", image.string()});
  EXPECT_EQ(check.exitStatus, 0) << check.out;
  EXPECT_NE(check.out.find("1 scene: 1 loaded, 0 failed, 0 incomplete, 0 invalid, 0 unreadable\n"), std::string::npos)
      << check.out;

  const HostRun info = RunHost({"info", image.string()});
  EXPECT_EQ(info.exitStatus, 0) << info.err;
  // The folder's byte 0xE9 is expected raw in the text output, since document.string() holds it
  // unescaped.
  EXPECT_NE(info.out.find("support file       " + document.string() + "\n"), std::string::npos) << info.out;
}

// The bytes a percent-encoded name stands for.
std::string PercentDecoded(const std::string& encoded) {
  std::string bytes;
  for (size_t i = 0; i < encoded.size(); ++i) {
    // Two characters must follow the percent sign; a "%E" that ends the text is kept as it stands.
    if (encoded[i] == '%' && i + 2 < encoded.size()) {
      bytes += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
      // Skips the two digits; the loop's own step passes the percent sign.
      i += 2;
    } else {
      bytes += encoded[i];
    }
  }
  return bytes;
}

TEST(HostFileNames, NamesThatAreNotUtf8ComeBackFromJson) {
  const TempFolder folder;
  const std::filesystem::path collection = folder.Path() / "coll";
  std::set<std::string> named;
  // The names differ only in a byte that is invalid in UTF-8, so both show the same replacement
  // character in "path" and just the encoded bytes can tell them apart.
  for (const char* name : {"lat\xE9.xml", "lat\xE8.xml"}) {
    named.insert(folder.Copy(SampleDocument("phr"), std::string("coll/") + name).string());
  }
  folder.Copy(SampleDocument("pneo"), "coll/caf\xC3\xA9.xml");  // UTF-8: nothing more is needed
  const HostRun run = RunHost({"info", "--json", collection.string()});
  const std::vector<nlohmann::json> lines = JsonLines(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out << run.err;
  // A set, so the order of the output lines does not matter.
  std::set<std::string> found;
  for (const nlohmann::json& line : lines) {
    const std::string path = line.at("path");
    SCOPED_TRACE(path);
    EXPECT_EQ(line.at("status"), "loaded");
    if (path == (collection / "caf\xC3\xA9.xml").string()) {
      EXPECT_FALSE(line.contains("pathBytes"));
      EXPECT_FALSE(line.contains("documentBytes"));
      continue;
    }
    // Readable, the same for both; lossless beside it.
    EXPECT_EQ(path, (collection / "lat\xEF\xBF\xBD.xml").string());
    const std::string bytes = PercentDecoded(line.at("pathBytes"));
    EXPECT_EQ(PercentDecoded(line.at("documentBytes")), bytes);
    // Opening the decoded name shows that it leads to a real file with the sample's content.
    EXPECT_EQ(ReadBytes(bytes), ReadBytes(SampleDocument("phr")));
    found.insert(bytes);
  }
  // Catches one file reported twice, which the identical "path" values would hide.
  EXPECT_EQ(found, named);
}

TEST(HostFileNames, ControlCharactersAreEscapedInText) {
  // Control bytes without a short escape are shown as three octal digits: 0x1B is 033, 0x7F is
  // 177. A backslash is doubled so that a name containing a backslash and an n cannot look like an
  // escaped newline. 0x9B is a control character both alone and as the UTF-8 pair C2 9B, hence
  // escaped in both, whereas 0xE9 is not. The literal with "31m" is split because a hex escape
  // would otherwise take in the digits 3 and 1.
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"esc\x1B[2J.tif", "esc\\033[2J.tif"},
      {"cr\rforged.tif", "cr\\rforged.tif"},
      {"nl\nvalid      forged.tif", "nl\\nvalid      forged.tif"},
      {"tab\tbell\a.tif", "tab\\tbell\\a.tif"},
      {"back\\slash.tif", "back\\\\slash.tif"},
      {"del\x7F.tif", "del\\177.tif"},
      {"csi\xC2\x9B"
       "31m.tif",
       "csi\\302\\23331m.tif"},
      {"lone\x9B.tif", "lone\\233.tif"},
      {"caf\xE9 and caf\xC3\xA9.tif", "caf\xE9 and caf\xC3\xA9.tif"},  // no control characters: as they are
  };
  const TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    // An empty image with nothing beside it is reported as invalid, which puts its name in both
    // the output of check and the error of info.
    const std::filesystem::path image = folder.Write(c.name, "");
    const std::string shown = folder.Path().string() + "/" + c.shown;
    const HostRun check = RunHost({"check", image.string()});
    // The complete output is compared, so a raw newline or carriage return from the name would
    // show up as a difference.
    EXPECT_EQ(check.out, "invalid    " + shown +
                             ": no support file beside it, and no product document of its folder names it\n"
                             "1 scene: 0 loaded, 0 failed, 0 incomplete, 1 invalid, 0 unreadable\n");
    const HostRun info = RunHost({"info", image.string()});
    // Takes the first line with its newline. Without any newline, npos + 1 wraps to 0 and the
    // empty string fails the comparison.
    EXPECT_EQ(info.out.substr(0, info.out.find('\n') + 1), shown + "\n");
    EXPECT_EQ(info.err.substr(0, info.err.find('\n') + 1), "pleiades-host: " + shown + ": " +
                                                               "no support file beside it (the plug-in looks for the "
                                                               "image's name with the extension .xml), and no product "
                                                               "document of its folder names it\n");
    // Leaves the folder empty for the next case, so each image is judged alone.
    std::filesystem::remove(image);
  }

  // A scene that loads, by its own support file: both names escaped in the summary.
  const std::filesystem::path image = folder.Write("scene\x1B]0;title\a.tif", "");
  folder.Copy(SampleDocument("phr"), "scene\x1B]0;title\a.xml");
  const HostRun info = RunHost({"info", image.string()});
  EXPECT_EQ(info.exitStatus, 0) << info.err;
  EXPECT_NE(info.out.find("support file       " + folder.Path().string() + "/scene\\033]0;title\\a.xml\n"),
            std::string::npos)
      << info.out;
  // Searches the whole output, so an escape byte let through on any other line fails as well.
  EXPECT_EQ(info.out.find('\x1B'), std::string::npos);
}

}  // namespace
