// The private folders of presented documents: which base folders another user could change, a base
// led elsewhere once examined, the sweep of folders that runs now gone left behind, and a folder
// found replaced between two scenes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "host/program/interruption.h"
#include "host/program/private_folder.h"
#include "host/program/scene_target.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

fs::path Folder(const TempFolder& base, const std::string& name, mode_t mode) {
  fs::path folder = base.Path() / name;
  fs::create_directories(folder);
  EXPECT_EQ(chmod(folder.c_str(), mode), 0);
  return folder;
}

TEST(HostPrivateFolder, BaseFoldersOthersCouldChangeAreRefused) {
  const TempFolder base;
  const struct {
    fs::path folder;
    std::string reason;  // "" for a safe folder
  } cases[] = {
      {Folder(base, "private", 0700), ""},
      {Folder(base, "shared-read", 0755), ""},
      {Folder(base, "sticky", 01777), ""},
      {Folder(base, "open", 0777), " is writable by others and not sticky"},
      {Folder(base, "group", 0770), " is writable by others and not sticky"},
      {Folder(base, "open-parent", 0777) / "inside", " is writable by others and not sticky"},
      {base.Path() / "missing", "cannot examine "},
      {base.Write("file", ""), " is not a folder"},
  };
  Folder(base, "open-parent/inside", 0700);
  chmod((base.Path() / "open-parent").c_str(), 0777);
  // Links of this user are followed, and what they lead to is looked at.
  const struct {
    const char* link;
    const char* target;
    std::string reason;
  } links[] = {
      {"to-private", "private", ""},
      {"to-open", "open", " is writable by others and not sticky"},
      {"to-inside", "open-parent/inside", " is writable by others and not sticky"},
      {"through", "to-private/../sticky", ""},
      {"loop-a", "loop-b", "Too many levels of symbolic links"},
      {"loop-b", "loop-a", "Too many levels of symbolic links"},
  };
  for (const auto& l : links) fs::create_directory_symlink(l.target, base.Path() / l.link);
  for (const auto& l : links) {
    SCOPED_TRACE(l.link);
    const std::string reason = UnsafeFolderReason(base.Path() / l.link);
    if (l.reason.empty()) {
      EXPECT_EQ(reason, "");
    } else {
      EXPECT_NE(reason.find(l.reason), std::string::npos) << reason;
    }
  }
  EXPECT_EQ(UnsafeFolderReason(base.Path() / "to-open"),
            (base.Path() / "open").string() + " is writable by others and not sticky");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.string());
    const std::string reason = UnsafeFolderReason(c.folder);
    if (c.reason.empty()) {
      EXPECT_EQ(reason, "");
    } else {
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
  }
  EXPECT_EQ(UnsafeFolderReason("/tmp"), "");
  if (geteuid() == 0) {
    const fs::path theirs = Folder(base, "theirs", 0755);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_EQ(UnsafeFolderReason(theirs), theirs.string() + " belongs to another user");
    // A link of another user could lead elsewhere at any time, wherever it leads now.
    for (const char* name : {"their-link", "their-link-inside"}) {
      const fs::path link = base.Path() / name;
      fs::create_directory_symlink(base.Path() / "private", link);
      ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
    }
    EXPECT_EQ(UnsafeFolderReason(base.Path() / "their-link"),
              (base.Path() / "their-link").string() + " is a link of another user");
    fs::create_directory_symlink("their-link-inside", base.Path() / "own-link-to-theirs");
    EXPECT_EQ(UnsafeFolderReason(base.Path() / "own-link-to-theirs" / "."),
              (base.Path() / "their-link-inside").string() + " is a link of another user");
    const TemporaryBase refused = ChooseTemporaryBase(base.Path() / "their-link", base.Path() / "private");
    EXPECT_EQ(refused.folder, fs::canonical(base.Path() / "private"));
    EXPECT_EQ(refused.refused, (base.Path() / "their-link").string() + " is a link of another user");
  }

  // The candidate when safe, else the fallback; never two unsafe folders.
  EXPECT_EQ(ChooseTemporaryBase(base.Path() / "sticky", "/tmp").folder, base.Path() / "sticky");
  // Resolved once, and open.
  const TemporaryBase throughLink = ChooseTemporaryBase(base.Path() / "through", "/tmp");
  EXPECT_EQ(throughLink.folder, fs::canonical(base.Path() / "sticky"));
  struct stat opened {};
  struct stat sticky {};
  ASSERT_EQ(fstat(throughLink.opened.Descriptor(), &opened), 0);
  ASSERT_EQ(stat((base.Path() / "sticky").c_str(), &sticky), 0);
  EXPECT_EQ(opened.st_ino, sticky.st_ino);
  const TemporaryBase fallback = ChooseTemporaryBase(base.Path() / "open", base.Path() / "private");
  EXPECT_EQ(fallback.folder, base.Path() / "private");
  EXPECT_EQ(fallback.refused, (base.Path() / "open").string() + " is writable by others and not sticky");
  EXPECT_EQ(ChooseTemporaryBase("", "/tmp").folder, "/tmp");
  try {
    ChooseTemporaryBase(base.Path() / "open", base.Path() / "group");
    ADD_FAILURE() << "two unsafe folders were taken";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find((base.Path() / "group").string()), std::string::npos) << error.what();
  }
}

// What a test's hook leads the link to, between the examination of a base and its use.
struct LinkLed {
  fs::path link, to;
};
const LinkLed* linkLed = nullptr;

void LeadTheLinkElsewhere() {
  fs::remove(linkLed->link);
  fs::create_directory_symlink(linkLed->to, linkLed->link);
}

// Another user's link to a folder of ours, which they lead to a folder of theirs once it has been
// examined: what the program makes, writes, reads and removes stays in the folder examined.
TEST(HostPrivateFolder, ABaseLedElsewhereOnceExaminedIsNeverUsed) {
  const TempFolder base;
  const fs::path safe = Folder(base, "safe", 0700);
  const fs::path planted = Folder(base, "planted", 0700);
  const fs::path link = base.Path() / "tmpdir";
  fs::create_directory_symlink(safe, link);
  const LinkLed toPlanted{link, planted};
  linkLed = &toPlanted;
  SetTemporaryBaseExaminedHook(LeadTheLinkElsewhere);
  const TemporaryBase chosen = ChooseTemporaryBase(link, "/tmp");
  SetTemporaryBaseExaminedHook(nullptr);
  ASSERT_EQ(chosen.refused, "");
  ASSERT_EQ(fs::read_symlink(link), planted);  // led elsewhere before any use

  RegisteredFolder& made =
      TemporaryFolders::Make(chosen.opened.Descriptor(), chosen.folder, OwnFolderPrefix(), {"scene.xml"}, true);
  const std::string name = fs::path(made.path).filename().string();
  // Made where the folder examined is, and named by that folder's path (what the plug-in and the
  // readers of extracted documents are given).
  EXPECT_EQ(fs::path(made.path), fs::canonical(safe) / name);
  EXPECT_TRUE(fs::is_directory(safe / name));
  EXPECT_TRUE(fs::is_empty(planted));
  // Their folder of the same name, with the names the program makes and removes.
  fs::create_directory(planted / name);
  for (const char* plantedName : {"scene.xml", "member-1.xml"}) {
    base.Write("planted/" + name + "/" + plantedName, "<Dimap_Document>theirs</Dimap_Document>");
  }
  for (const std::string& file : {std::string("scene.xml"), ExtractedDocumentName(1)}) {
    const int written = openat(made.descriptor, file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(written, 0) << file;
    ASSERT_EQ(write(written, "ours", 4), 4);
    close(written);
    EXPECT_EQ(ReadBytes(fs::path(made.path) / file), "ours") << file;
  }
  TemporaryFolders::Remove(made);
  EXPECT_FALSE(fs::exists(safe / name));
  for (const char* plantedName : {"scene.xml", "member-1.xml"}) {
    EXPECT_EQ(ReadBytes(planted / name / plantedName), "<Dimap_Document>theirs</Dimap_Document>") << plantedName;
  }
}

// A process that has ended: a child, reaped.
pid_t GonePid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

TEST(HostPrivateFolder, SweepRemovesOnlyTheFoldersOfGoneRuns) {
  const TempFolder base;
  const std::string self = std::to_string(getpid());
  const std::string start = std::to_string(ProcessStartTime(getpid()));
  ASSERT_GT(ProcessStartTime(getpid()), 0);
  const std::string gone = "pleiades-host-" + std::to_string(GonePid()) + "-" + start + "-";
  const struct {
    std::string name;
    mode_t mode;
    bool removed;
  } cases[] = {
      {gone + "aB3xYz", 0700, true},                                     // its process is gone
      {"pleiades-host-" + self + "-" + start + "-aB3xYz", 0700, false},  // it runs: this process
      {"pleiades-host-" + self + "-1-aB3xYz", 0700, true},               // the pid was taken again since
      {gone + "open01", 0755, false},                                    // not a private folder
      {gone + "toolong", 0700, false},                                   // not a name the program makes
      {"pleiades-host-aB3xYz", 0700, false},                             // no maker named
      {"other-" + self + "-1-aB3xYz", 0700, false},
  };
  for (const auto& c : cases) {
    const fs::path folder = Folder(base, c.name, c.mode);
    base.Write(c.name + "/scene.tif", "");
    fs::create_symlink("/nonexistent/document.xml", folder / "scene.xml");
  }
  // A folder that holds more than the program makes is not emptied of it.
  const fs::path holding = Folder(base, gone + "holdin", 0700);
  base.Write(gone + "holdin/notes.txt", "kept");
  // The documents a run extracted from archives go with their folder; a name like theirs stays.
  const fs::path extracted = Folder(base, gone + "archiv", 0700);
  for (const char* name : {"member-1.xml", "member-22.xml"}) base.Write(gone + "archiv/" + name, "<Dimap_Document/>");
  const fs::path alike = Folder(base, gone + "alike1", 0700);
  for (const char* name : {"member-1.xml", "member-x.xml", "member-.xml", "member-1.xml.bak"}) {
    base.Write(gone + "alike1/" + name, "");
  }
  // A link named as a folder is not followed.
  const fs::path target = Folder(base, "target", 0700);
  fs::create_directory_symlink(target, base.Path() / (gone + "linked"));

  EXPECT_EQ(SweepLeftFolders(base.Path()), 3u);
  EXPECT_FALSE(fs::exists(extracted));
  EXPECT_FALSE(fs::exists(alike / "member-1.xml"));
  for (const char* name : {"member-x.xml", "member-.xml", "member-1.xml.bak"}) {
    EXPECT_TRUE(fs::exists(alike / name)) << name;
  }
  for (const auto& c : cases) {
    EXPECT_EQ(fs::exists(base.Path() / c.name), !c.removed) << c.name;
  }
  EXPECT_TRUE(fs::exists(holding / "notes.txt"));
  EXPECT_TRUE(fs::exists(target));
  EXPECT_TRUE(fs::is_symlink(base.Path() / (gone + "linked")));
  EXPECT_EQ(OwnFolderPrefix(), "pleiades-host-" + self + "-" + start + "-");
}

TEST(HostPrivateFolder, FolderOfAThreadIsKeptAndAReplacedOneIsGivenUp) {
  const fs::path document = fs::canonical(SampleDocument("phr"));
  fs::path folder;
  {
    const PresentedDocument first(document);
    folder = first.SupportFile().parent_path();
    EXPECT_TRUE(fs::equivalent(first.SupportFile(), document));
    // Short enough to lie in the link's inode: a longer one takes a block that every scene would
    // give back to the file system.
    EXPECT_LT(fs::read_symlink(first.SupportFile()).native().size(), 60u);
    EXPECT_EQ(fs::file_size(first.Image()), 0u);
    EXPECT_EQ(folder.filename().string().rfind(OwnFolderPrefix(), 0), 0u) << folder;
  }
  // After its scene the name no longer leads to the document.
  std::error_code error;
  EXPECT_FALSE(fs::equivalent(folder / "scene.xml", document, error));
  {
    const PresentedDocument again(document);
    EXPECT_EQ(again.SupportFile().parent_path(), folder);  // the same folder, scene after scene
    // Two at once on one thread: two folders.
    const PresentedDocument beside(document);
    EXPECT_NE(beside.SupportFile().parent_path(), folder);
  }

  // Another moves the folder away and puts one of its own in its place, with its own document.
  const TempFolder theirs;
  const fs::path planted = theirs.Write("planted.xml", "<Dimap_Document/>");
  const fs::path moved = theirs.Path() / "moved";
  fs::rename(folder, moved);
  fs::create_directory(folder);
  chmod(folder.c_str(), 0700);
  fs::create_symlink(planted, folder / "scene.xml");
  {
    const PresentedDocument next(document);
    EXPECT_NE(next.SupportFile().parent_path(), folder);
    EXPECT_TRUE(fs::equivalent(next.SupportFile(), document));
  }
  // What lies at the old name is theirs and stays; the moved folder was emptied.
  EXPECT_EQ(fs::read_symlink(folder / "scene.xml"), planted);
  EXPECT_TRUE(fs::is_empty(moved));
  fs::remove_all(folder);
}

// The plug-in reads the file the host opened: one renamed over the document's name after it was
// presented is not what the support file gives.
TEST(HostPrivateFolder, PresentedDocumentIsTheFileOpened) {
  const TempFolder folder;
  const fs::path document = fs::canonical(folder.Write("DIM_A.XML", "<Dimap_Document>first</Dimap_Document>"));
  const fs::path other = folder.Write("other.xml", "<Dimap_Document>second</Dimap_Document>");
  const PresentedDocument presented(document);
  fs::rename(other, document);
  std::ifstream in(presented.SupportFile());
  const std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(read, "<Dimap_Document>first</Dimap_Document>");
}

}  // namespace
