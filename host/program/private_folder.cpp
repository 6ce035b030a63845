/*
 * Gives each thread private temporary folders in which a document appears under a fixed name
 * beside an empty image file. ProgramTemporaryBase settles where they are made, and
 * PrepareTemporaryFolders sweeps away those whose makers are gone. Acquire hands out a folder,
 * Present puts a document in it and Release makes it free for reuse. Work inside a folder goes
 * through the descriptor opened when it was made, so it reaches that folder even if its path has
 * come to lead elsewhere; when that happens, GiveUp marks the folder lost and Present refuses it
 * from then on.
 */
#include "host/program/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "host/program/interruption.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "pleiades-host-";
constexpr char kSupportName[] = "scene.xml";
constexpr char kImageName[] = "scene.tif";

std::runtime_error SystemError(const std::string& what, const fs::path& path, int error) {
  return std::runtime_error(what + " " + path.string() + ": " + std::strerror(error));
}

// The mask takes in the setuid, setgid and sticky bits, so the mode must be exactly 0700: 0750
// fails, and so does 02700.
bool IsPrivate(const struct stat& status) {
  return S_ISDIR(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & 07777) == 0700;
}

// In: text. Out: the number it is wholly, or nothing.
template <class Number>
std::optional<Number> NumberOf(std::string_view text) {
  Number number{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return number;
}

// In: a folder's name. Out: the process and start time it names, when it is one of this program's.
std::optional<std::pair<pid_t, long long>> MakerOf(std::string_view name) {
  if (!name.starts_with(kPrefix)) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  const size_t first = name.find('-');
  if (first == std::string_view::npos) return std::nullopt;
  const size_t second = name.find('-', first + 1);
  // The last part must be the six characters that replace XXXXXX. In
  // "pleiades-host-4242-98765-Ab12Cd" the text after the prefix is 17 long with dashes at 4 and
  // 10, which leaves 17 - 10 - 1 = 6, and the result is process 4242 with start time 98765.
  if (second == std::string_view::npos || name.size() - second - 1 != 6) return std::nullopt;
  const auto pid = NumberOf<pid_t>(name.substr(0, first));
  const auto start = NumberOf<long long>(name.substr(first + 1, second - first - 1));
  if (!pid || !start) return std::nullopt;
  return std::pair{*pid, *start};
}

// Removes the two names the program makes in the folder `name` of base, then the folder.
bool RemoveLeftFolder(int base, const char* name, const struct stat& seen) {
  const int folder = openat(base, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return false;
  struct stat status {};
  // The name may have come to mean another folder since the caller examined it; device and inode
  // tell whether this is still the one seen.
  const bool same = fstat(folder, &status) == 0 && status.st_dev == seen.st_dev && status.st_ino == seen.st_ino;
  if (same) {
    unlinkat(folder, kSupportName, 0);
    unlinkat(folder, kImageName, 0);
    // The documents a run extracted from archives.
    const int listed = dup(folder);
    if (DIR* entries = listed >= 0 ? fdopendir(listed) : nullptr) {
      // The names are gathered first and removed after the listing, so that the folder does not
      // change while it is being read.
      std::vector<std::string> extracted;
      while (const dirent* entry = readdir(entries)) {
        if (IsExtractedDocumentName(entry->d_name)) extracted.emplace_back(entry->d_name);
      }
      closedir(entries);
      for (const std::string& document : extracted) unlinkat(folder, document.c_str(), 0);
    } else if (listed >= 0) {
      close(listed);
    }
  }
  close(folder);
  // AT_REMOVEDIR removes only an empty folder: if it holds anything besides the names removed
  // above, it stays and the result is false.
  return same && unlinkat(base, name, AT_REMOVEDIR) == 0;
}

}  // namespace

std::string ExtractedDocumentName(size_t number) { return "member-" + std::to_string(number) + ".xml"; }

// Accepts what ExtractedDocumentName makes: "member-12.xml" leaves "12", which is a number, while
// "member-.xml" leaves nothing and is refused.
bool IsExtractedDocumentName(std::string_view name) {
  constexpr std::string_view kStart = "member-", kEnd = ".xml";
  if (!name.starts_with(kStart) || !name.ends_with(kEnd)) return false;
  return NumberOf<size_t>(name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size())).has_value();
}

// Checks the folder and each folder above it up to the root, because whoever can rename an upper
// folder can replace everything below it. Links are resolved first, so the folders checked are the
// real ones. An empty result means no objection.
std::string UnsafeFolderReason(const fs::path& folder) {
  std::error_code error;
  const fs::path resolved = fs::canonical(folder, error);
  if (error) return "cannot examine " + folder.string() + ": " + error.message();
  for (fs::path at = resolved;; at = at.parent_path()) {
    struct stat status {};
    if (stat(at.c_str(), &status) != 0) return "cannot examine " + at.string() + ": " + std::strerror(errno);
    if (!S_ISDIR(status.st_mode)) return at.string() + " is not a folder";
    if (status.st_uid != geteuid() && status.st_uid != 0) return at.string() + " belongs to another user";
    // In a sticky folder, users cannot rename or remove entries that belong to others, so a /tmp
    // owned by root with mode 1777 passes, while the same folder with mode 0777 does not.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0) {
      return at.string() + " is writable by others and not sticky";
    }
    // The root is its own parent, which ends the climb.
    if (at == at.parent_path()) return "";
  }
}

// An empty candidate is passed over without a reason. When a candidate is refused, the fallback is
// returned with that reason, and when the fallback is refused as well, the error gives both.
TemporaryBase ChooseTemporaryBase(const fs::path& candidate, const fs::path& fallback) {
  std::string refused;
  if (!candidate.empty()) {
    refused = UnsafeFolderReason(candidate);
    if (refused.empty()) return {candidate, ""};
  }
  const std::string unsafe = UnsafeFolderReason(fallback);
  if (!unsafe.empty()) {
    throw std::runtime_error("no safe temporary folder: " + (refused.empty() ? "" : refused + ", and ") + unsafe);
  }
  return {fallback, refused};
}

const TemporaryBase& ProgramTemporaryBase() {
  // Settled at the first call and kept, so a later change of TMPDIR has no effect. If the choice
  // throws, nothing is kept and the next call tries again.
  static const TemporaryBase base = [] {
    const char* asked = std::getenv("TMPDIR");
    return ChooseTemporaryBase(asked != nullptr ? fs::path(asked) : fs::path(), "/tmp");
  }();
  return base;
}

// Returns -1 when the process is gone or its line cannot be read. Process ids are reused, so the
// id and start time together identify a maker.
long long ProcessStartTime(pid_t process) {
  std::ifstream file("/proc/" + std::to_string(process) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return -1;
  // The command name, in parentheses, may hold blanks and parentheses: the fields follow the last ')'.
  const size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) return -1;
  std::istringstream fields(line.substr(nameEnd + 1));
  std::string field;
  // The start time is field 22; fields 3 to 21 come first.
  for (int i = 3; i <= 22 && fields >> field; ++i) {
    if (i == 22) return NumberOf<long long>(field).value_or(-1);
  }
  return -1;
}

std::string OwnFolderPrefix() {
  static const std::string prefix = [] {
    const pid_t self = getpid();
    // A start time that cannot be read is written as 0; -1 would bring in another dash, and
    // MakerOf could not split the name.
    return std::string(kPrefix) + std::to_string(self) + "-" + std::to_string(std::max(ProcessStartTime(self), 0LL)) +
           "-";
  }();
  return prefix;
}

size_t SweepLeftFolders(const fs::path& base) {
  // Without /proc no maker can be known to be gone: nothing is swept.
  if (ProcessStartTime(getpid()) < 0) return 0;
  DIR* folder = opendir(base.c_str());
  if (folder == nullptr) return 0;
  const std::unique_ptr<DIR, int (*)(DIR*)> closer(folder, closedir);
  const int descriptor = dirfd(folder);
  size_t removed = 0;
  while (const dirent* entry = readdir(folder)) {
    const auto maker = MakerOf(entry->d_name);
    if (!maker) continue;
    struct stat status {};
    // The entry itself is examined, not what a link leads to, so a link bearing such a name is
    // passed over.
    if (fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !IsPrivate(status)) continue;
    // A maker that has ended gives -1, and a new process with the same id gives another start
    // time; both differ from the time in the name. This program's own folders match and are kept.
    if (ProcessStartTime(maker->first) == maker->second) continue;  // its maker still runs
    if (RemoveLeftFolder(descriptor, entry->d_name, status)) ++removed;
  }
  return removed;
}

std::vector<std::string> PrepareTemporaryFolders() {
  const TemporaryBase& base = ProgramTemporaryBase();
  std::vector<std::string> notes;
  if (!base.refused.empty()) notes.push_back("not using TMPDIR: " + base.refused + "; using " + base.folder.string());
  SweepLeftFolders(base.folder);
  return notes;
}

namespace {

// The folders of one thread, removed when it ends.
struct ThreadFolders {
  std::vector<std::unique_ptr<PresentationFolder>> folders;
};

// Each thread has its own list, so Acquire needs no lock for it.
thread_local ThreadFolders threadFolders;

}  // namespace

// Returns a free folder of this thread or makes a new one, so a second Acquire before Release gets
// a different folder. The list holds pointers, so references handed out earlier stay valid as it
// grows.
PresentationFolder& PresentationFolder::Acquire() {
  std::vector<std::unique_ptr<PresentationFolder>>& folders = threadFolders.folders;
  // Lost folders are dropped here, once released; one still held is kept because its user has a
  // reference to it.
  std::erase_if(folders, [](const auto& folder) { return folder->lost_ && !folder->held_; });
  for (const auto& folder : folders) {
    if (!folder->held_) {
      folder->held_ = true;
      return *folder;
    }
  }
  folders.push_back(std::unique_ptr<PresentationFolder>(new PresentationFolder));
  folders.back()->held_ = true;
  return *folders.back();
}

PresentationFolder::PresentationFolder() {
  const TemporaryBase& base = ProgramTemporaryBase();
  registered_ =
      &TemporaryFolders::Make((base.folder / (OwnFolderPrefix() + "XXXXXX")).string(), {kSupportName, kImageName});
  folder_ = registered_->path;
  supportFile_ = folder_ / kSupportName;
  image_ = folder_ / kImageName;
  try {
    descriptor_ = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor_ < 0) throw SystemError("cannot open the temporary folder", folder_, errno);
    struct stat status {};
    if (fstat(descriptor_, &status) != 0 || !IsPrivate(status)) {
      throw std::runtime_error("the temporary folder " + folder_.string() + " is not the private folder made");
    }
    // Remembered so that Ours can later tell this folder from another put at the same path.
    device_ = status.st_dev;
    inode_ = status.st_ino;
    MakeImage();
    LeadThroughDescriptor();
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the descriptor and
    // the registered folder are given up here.
    if (descriptor_ >= 0) close(descriptor_);
    TemporaryFolders::Remove(*registered_);
    throw;
  }
}

PresentationFolder::~PresentationFolder() {
  // After GiveUp there is no registration left, and nothing is removed by path.
  if (registered_ != nullptr) TemporaryFolders::Remove(*registered_);
  close(descriptor_);
  if (presented_ >= 0) close(presented_);
  if (null_ >= 0) close(null_);
}

// Makes scene.xml a lasting link to /proc/self/fd/N, where N is presented_, so that changing the
// document means only changing what descriptor N holds. If a step fails, linkTarget_ stays empty
// and Present links to the document's path instead.
void PresentationFolder::LeadThroughDescriptor() noexcept {
  null_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null_ < 0) return;
  // A second descriptor is needed: presented_ is replaced for each document, while null_ keeps
  // /dev/null at hand for Release.
  presented_ = fcntl(null_, F_DUPFD_CLOEXEC, 0);
  struct stat held {};
  struct stat seen {};
  const std::string target = "/proc/self/fd/" + std::to_string(presented_);
  // /proc must be there and lead this process's descriptors to their files.
  if (presented_ >= 0 && fstat(presented_, &held) == 0 && stat(target.c_str(), &seen) == 0 &&
      held.st_dev == seen.st_dev && held.st_ino == seen.st_ino &&
      symlinkat(target.c_str(), descriptor_, kSupportName) == 0) {
    linkTarget_ = target;
    return;
  }
  if (presented_ >= 0) close(presented_);
  close(null_);
  presented_ = null_ = -1;
}

void PresentationFolder::GiveUp() noexcept {
  // Its path leads elsewhere now: what lies there is not ours to remove. What it holds is removed
  // through its descriptor, and it is forgotten.
  {
    const std::lock_guard names(registered_->names);
    unlinkat(descriptor_, kSupportName, 0);
    unlinkat(descriptor_, kImageName, 0);
  }
  TemporaryFolders::Forget(*registered_);
  registered_ = nullptr;
  lost_ = true;
}

void PresentationFolder::MakeImage() {
  // Made through the folder's descriptor: it is in the folder made, wherever the folder is now.
  const int image = openat(descriptor_, kImageName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (image < 0) throw SystemError("cannot make a file in", folder_, errno);
  close(image);
}

// lstat does not follow a link put in the folder's place, so such a link fails IsPrivate.
bool PresentationFolder::Ours() const noexcept {
  struct stat status {};
  return lstat(folder_.c_str(), &status) == 0 && IsPrivate(status) && status.st_dev == device_ &&
         status.st_ino == inode_;
}

// A link count other than 1 would mean that the file also has a name elsewhere, and a size other
// than 0 that it has been written to.
bool PresentationFolder::ImageIsOurs() const noexcept {
  struct stat status {};
  return fstatat(descriptor_, kImageName, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
         status.st_uid == geteuid() && status.st_size == 0 && status.st_nlink == 1;
}

bool PresentationFolder::LinkIsOurs(std::string_view target) const noexcept {
  struct stat link {};
  // One byte longer than the target, because readlinkat cuts a long link without saying so. With
  // target "/a" and a link to "/ab", three bytes are read instead of two and the lengths differ;
  // with a two-byte buffer they would look equal.
  std::string read(target.size() + 1, '\0');
  const ssize_t length = readlinkat(descriptor_, kSupportName, read.data(), read.size());
  return fstatat(descriptor_, kSupportName, &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode) &&
         link.st_uid == geteuid() && length == static_cast<ssize_t>(target.size()) &&
         std::string_view(read.data(), target.size()) == target;
}

void PresentationFolder::Present(const fs::path& document, int documentDescriptor) {
  // Must come first: GiveUp has cleared registered_, which the next line uses.
  if (lost_) throw std::runtime_error("the temporary folder " + folder_.string() + " was replaced by another");
  std::unique_lock names(registered_->names);
  if (!linkTarget_.empty()) {
    // The link stays; the descriptor it leads to now holds the document.
    if (dup3(documentDescriptor, presented_, O_CLOEXEC) < 0) {
      throw SystemError("cannot present the document in", folder_, errno);
    }
  } else {
    if (unlinkat(descriptor_, kSupportName, 0) != 0 && errno != ENOENT) {
      throw SystemError("cannot replace a link in", folder_, errno);
    }
    if (symlinkat(document.c_str(), descriptor_, kSupportName) != 0)
      throw SystemError("cannot make a link in", folder_, errno);
  }
  if (!ImageIsOurs()) {
    unlinkat(descriptor_, kImageName, 0);
    MakeImage();
  }
  // What the names lead to is what was made: the link to the document, the empty image, in the
  // folder of this thread, which lies where it was made.
  const bool linkIsOurs = LinkIsOurs(linkTarget_.empty() ? std::string_view(document.native()) : linkTarget_);
  if (!Ours()) {
    // GiveUp takes this lock itself, so it must be free by then.
    names.unlock();
    GiveUp();
    throw std::runtime_error("the temporary folder " + folder_.string() + " was replaced by another");
  }
  if (!linkIsOurs || !ImageIsOurs()) {
    throw std::runtime_error("the names made in the temporary folder " + folder_.string() + " were changed");
  }
}

// Frees the folder for the next Acquire on this thread. With the lasting link, /dev/null takes the
// document's place; otherwise the link is removed, unless GiveUp has already done so.
void PresentationFolder::Release() noexcept {
  if (!linkTarget_.empty()) {
    // The document is not held open past its scene.
    dup3(null_, presented_, O_CLOEXEC);
  } else if (registered_ != nullptr) {
    const std::lock_guard names(registered_->names);
    unlinkat(descriptor_, kSupportName, 0);
  }
  held_ = false;
}

bool PresentationFolder::Lost() const noexcept { return lost_; }
