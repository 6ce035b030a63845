// The private temporary folders in which documents are shown to the plug-in under the names it
// expects (scene_target.h).
//
// Each worker thread makes one folder, the first time it presents a document, and keeps it for every
// later scene: scene.xml beside the empty scene.tif; the folder goes when the thread ends, or when the
// program is interrupted (interruption.h).
//
// scene.xml is made once, a link to /proc/self/fd/<n>, where n is a descriptor the folder keeps; each
// scene puts the document, opened by the host, on that descriptor, so that the plug-in reads the very
// file the host checked, and no name is made or removed per scene. A link whose target is that short
// lies in its inode; a link to a long document path takes a block of the file system, which removing
// it gives back (on a file system mounted with discard, a synchronous discard of the disk per scene).
// Without /proc the link is made per scene to the document's path.
//
// The folders lie in $TMPDIR when that is safe, else in /tmp: a folder that another user may write
// in without the sticky bit (or that such a folder holds, or that belongs to another user) lets
// that user rename our folder away and put a document of theirs in its place; a link of another
// user on the way to it lets that user lead the path elsewhere whenever they like. The base folder
// is resolved and opened once, and every folder is made, filled and removed through that
// descriptor (interruption.h), never through the path asked for. Before names are handed to the
// plug-in, owner, mode and inode of the folder and its two entries are checked.
//
// A folder is named pleiades-host-<pid>-<start time>-XXXXXX (the process's start time in clock
// ticks since boot, as /proc gives it), so that the folders a killed or crashed run left can be
// known and swept at the next start.
#ifndef PLEIADES_HOST_PROGRAM_PRIVATE_FOLDER_H
#define PLEIADES_HOST_PROGRAM_PRIVATE_FOLDER_H

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct RegisteredFolder;

// A folder opened, closed when it goes.
class OpenFolder {
 public:
  OpenFolder() = default;
  explicit OpenFolder(int descriptor) noexcept : descriptor_(descriptor) {}
  OpenFolder(OpenFolder&& other) noexcept : descriptor_(other.Release()) {}
  OpenFolder& operator=(OpenFolder&& other) noexcept;
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  ~OpenFolder();

  int Descriptor() const noexcept { return descriptor_; }

 private:
  int Release() noexcept;
  int descriptor_ = -1;
};

// In: a folder. Out: why another user could change what lies in it ("/x is writable by others and
// not sticky", "/x belongs to another user", "/x is a link of another user", ...), or "" when only
// this user and the superuser can. Every link on the way to it and every folder of its resolved path
// up to the root is looked at.
std::string UnsafeFolderReason(const std::filesystem::path& folder);

struct TemporaryBase {
  std::filesystem::path folder;  // resolved: absolute, no link on its way
  OpenFolder opened;             // the folder examined, which every folder of the program is made in
  std::string refused;           // why the candidate was not taken; "" when it was
};

// In: the folder asked for ($TMPDIR; empty when none is set), the one to use instead. Out: the
// candidate when it is safe, else the fallback with the reason; resolved once and open. Throws
// std::runtime_error naming the fallback when that is not safe either.
TemporaryBase ChooseTemporaryBase(const std::filesystem::path& candidate, const std::filesystem::path& fallback);

// For tests: called once a candidate has been examined and found safe, before anything is made in
// it, so that a test can lead the path asked for elsewhere at that very moment, as another user
// could. Null for none.
void SetTemporaryBaseExaminedHook(void (*hook)());

// The base of this program's folders: ChooseTemporaryBase($TMPDIR, /tmp), chosen once and kept
// open to the end (the folders removed as the program ends are removed through it).
const TemporaryBase& ProgramTemporaryBase();

// In: a process. Out: its start time in clock ticks since boot; -1 when it does not run (or /proc
// cannot say).
long long ProcessStartTime(pid_t process);

// The start of the name of every folder this process makes: "pleiades-host-<pid>-<start time>-".
std::string OwnFolderPrefix();

// The names of the documents that the program extracts from archives into a folder of its own
// (archive_reader.h): "member-<n>.xml".
std::string ExtractedDocumentName(std::size_t number);
bool IsExtractedDocumentName(std::string_view name);

// In: a base folder (or its descriptor). Removes the folders of this program that processes now gone
// left there: named as above, directories of this user with mode 0700; only the names the program
// makes in them (the two of a presentation folder, the extracted documents), then the folder (a
// folder holding anything else stays). Out: how many were removed.
size_t SweepLeftFolders(const std::filesystem::path& base);
size_t SweepLeftFolders(int base);

// What the program does before its first scene: chooses the base and sweeps it. Out: notes for the
// user (a refused $TMPDIR). Throws std::runtime_error when no safe base folder is there.
std::vector<std::string> PrepareTemporaryFolders();

// One private folder of the calling thread, held while a document is presented in it.
class PresentationFolder {
 public:
  // Out: a folder of this thread that is not held, made when there is none. Throws
  // std::runtime_error when no folder can be made.
  static PresentationFolder& Acquire();

  // In: the document (absolute, links resolved) and a descriptor open on it for reading. Makes
  // scene.xml lead to it beside an empty scene.tif and checks both and the folder. The descriptor
  // stays the caller's. Throws std::runtime_error when that fails or the folder is no longer ours (it
  // is then given up; a new one is made next time).
  void Present(const std::filesystem::path& document, int documentDescriptor);
  // Lets go of the document; the folder is free for the next scene of its thread.
  void Release() noexcept;
  // True once the folder was found replaced and given up.
  bool Lost() const noexcept;

  const std::filesystem::path& Folder() const noexcept { return folder_; }
  const std::filesystem::path& Image() const noexcept { return image_; }
  const std::filesystem::path& SupportFile() const noexcept { return supportFile_; }

  PresentationFolder(const PresentationFolder&) = delete;
  PresentationFolder& operator=(const PresentationFolder&) = delete;
  ~PresentationFolder();

 private:
  PresentationFolder();
  bool Ours() const noexcept;
  void MakeImage();
  bool ImageIsOurs() const noexcept;
  bool LinkIsOurs(std::string_view target) const noexcept;
  void LeadThroughDescriptor() noexcept;
  void GiveUp() noexcept;

  RegisteredFolder* registered_ = nullptr;  // null once given up
  int descriptor_ = -1;
  // With /proc: the descriptor scene.xml leads to (/dev/null between scenes), a descriptor of
  // /dev/null, and the link's target; -1 and "" without.
  int presented_ = -1;
  int null_ = -1;
  std::string linkTarget_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool held_ = false;
  bool lost_ = false;  // its path no longer leads to it
  std::filesystem::path folder_, image_, supportFile_;
};

#endif  // PLEIADES_HOST_PROGRAM_PRIVATE_FOLDER_H
