#include "host/program/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "host/program/delivery_kind.h"
#include "host/program/dimap_head.h"
#include "host/program/interruption.h"
#include "host/program/private_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRoot = "Dimap_Document";
// What the walk reads of a file to know whether it may be a DIMAP document.
constexpr std::size_t kHeadBytes = 65536;
constexpr std::size_t kBlock = 65536;
// A member or a stream is held to the ratio only once it has expanded this far.
constexpr std::uint64_t kRatioFloor = std::uint64_t{1} << 20;

std::string Size(std::uint64_t bytes) {
  constexpr std::uint64_t kMebibyte = std::uint64_t{1} << 20;
  if (bytes >= kMebibyte && bytes % kMebibyte == 0) return std::to_string(bytes / kMebibyte) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// The private folder of the run into which the documents of archives are extracted, made at the first.
class DocumentsFolder {
 public:
  static DocumentsFolder& Run() {
    static DocumentsFolder folder;
    return folder;
  }

  // Out: a new file of the folder open for writing, and its path. Throws std::runtime_error.
  std::pair<int, fs::path> NewFile() {
    const std::lock_guard lock(mutex_);
    if (registered_ == nullptr) Make();
    const std::string name = ExtractedDocumentName(++count_);
    // The watchdog removes the names of this rule whatever their number (interruption.h).
    const std::lock_guard names(registered_->names);
    const int file = openat(descriptor_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) {
      throw std::runtime_error("cannot make a file in " + registered_->path + ": " + std::strerror(errno));
    }
    return {file, fs::path(registered_->path) / name};
  }

  // Removes a file NewFile made.
  void Remove(const fs::path& file) noexcept {
    const std::lock_guard lock(mutex_);
    if (registered_ != nullptr) unlinkat(descriptor_, file.filename().c_str(), 0);
  }

  DocumentsFolder(const DocumentsFolder&) = delete;
  DocumentsFolder& operator=(const DocumentsFolder&) = delete;

 private:
  DocumentsFolder() = default;
  ~DocumentsFolder() {
    if (registered_ != nullptr) TemporaryFolders::Remove(*registered_);
    if (descriptor_ >= 0) close(descriptor_);
  }

  void Make() {
    const TemporaryBase& base = ProgramTemporaryBase();
    RegisteredFolder& made = TemporaryFolders::Make((base.folder / (OwnFolderPrefix() + "XXXXXX")).string(), {}, true);
    descriptor_ = open(made.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    if (descriptor_ < 0 || fstat(descriptor_, &status) != 0 || status.st_uid != geteuid() ||
        (status.st_mode & 07777) != 0700) {
      const int error = errno;
      if (descriptor_ >= 0) close(descriptor_);
      descriptor_ = -1;
      TemporaryFolders::Remove(made);
      throw std::runtime_error("cannot use the temporary folder " + made.path + ": " + std::strerror(error));
    }
    registered_ = &made;
  }

  std::mutex mutex_;
  RegisteredFolder* registered_ = nullptr;
  int descriptor_ = -1;
  std::size_t count_ = 0;
};

// The extracted documents by their canonical paths, and the names they are shown by. Written while
// the operands are read, read by the threads that run the scenes.
struct ShownNames {
  using Member = std::pair<fs::path, fs::path>;  // the archive as named, the member's normalized name
  std::mutex mutex;
  std::map<fs::path, fs::path> names;
  std::map<Member, fs::path> copies;        // -> extracted
  std::map<Member, std::uint64_t> members;  // -> size, of every regular member read
};

ShownNames& Shown() {
  static ShownNames shown;
  return shown;
}

void RememberMember(const fs::path& archive, const fs::path& member, std::uint64_t size) {
  ShownNames& shown = Shown();
  const std::lock_guard lock(shown.mutex);
  shown.members[{archive, member.lexically_normal()}] = size;
}

void Remember(const fs::path& extracted, const fs::path& archive, const fs::path& member) {
  std::error_code error;
  const fs::path resolved = fs::canonical(extracted, error);
  ShownNames& shown = Shown();
  const std::lock_guard lock(shown.mutex);
  shown.names[error ? extracted : resolved] = ArchiveMemberPath(archive, member);
  shown.copies[{archive, member.lexically_normal()}] = extracted;
}

// A file descriptor closed at the end of its scope.
struct ClosedFile {
  int descriptor;
  ~ClosedFile() {
    if (descriptor >= 0) close(descriptor);
  }
};

void WriteAll(int file, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(file, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0)
      throw std::runtime_error(std::string("cannot write an extracted document: ") + std::strerror(errno));
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

// The archive file as libarchive reads it: through user_file.h, in blocks, with seeks for a zip's
// central directory.
struct Source {
  explicit Source(const fs::path& archive) : file(archive) {}
  UserFile file;
  std::string block;
};

// While it lives, the calling thread's characters are UTF-8 (the program's locale is C), so that
// libarchive can give the names a zip stores as UTF-8 as the system's folders name files.
class Utf8Names {
 public:
  Utf8Names() : utf8_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
    if (utf8_ != static_cast<locale_t>(nullptr)) before_ = uselocale(utf8_);
  }
  ~Utf8Names() {
    if (utf8_ == static_cast<locale_t>(nullptr)) return;
    uselocale(before_);
    freelocale(utf8_);
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  locale_t utf8_;
  locale_t before_ = static_cast<locale_t>(nullptr);
};

la_ssize_t ReadBlock(struct archive* reader, void* data, const void** block) {
  Source& source = *static_cast<Source*>(data);
  source.block.clear();
  try {
    source.file.ReadSome(source.block, kBlock);
  } catch (const UnreadableFile& error) {
    archive_set_error(reader, EIO, "%s", error.what());
    return -1;
  }
  *block = source.block.data();
  return static_cast<la_ssize_t>(source.block.size());
}

la_int64_t SeekTo(struct archive* reader, void* data, la_int64_t offset, int whence) {
  Source& source = *static_cast<Source*>(data);
  try {
    return source.file.Seek(static_cast<off_t>(offset), whence);
  } catch (const UnreadableFile& error) {
    archive_set_error(reader, EIO, "%s", error.what());
    return ARCHIVE_FATAL;
  }
}

std::string ErrorOf(struct archive* reader) {
  const char* text = archive_error_string(reader);
  return text != nullptr ? text : "libarchive gave no reason";
}

// One pass over an open archive.
class Pass {
 public:
  Pass(const fs::path& archive, struct archive* reader, ArchiveBudget& budget, ArchiveListing& listing)
      : archive_(archive), reader_(reader), budget_(budget), listing_(listing) {}

  // Reads every member; listing_.unreadable says why the archive stopped before its end, if it did.
  void Run() {
    for (;;) {
      archive_entry* entry = nullptr;
      const int status = archive_read_next_header(reader_, &entry);
      if (status == ARCHIVE_EOF) return;
      if (status < ARCHIVE_WARN) {
        listing_.unreadable = ErrorOf(reader_);
        return;
      }
      if (listing_.members.size() >= budget_.limits.members) {
        listing_.unreadable = "it holds more than " + std::to_string(budget_.limits.members) + " members";
        return;
      }
      if (!Member(entry)) return;
      if (!StreamWithinRatio()) return;
    }
  }

 private:
  // False when the archive cannot be read further.
  bool Member(archive_entry* entry) {
    ArchiveMember member;
    // The name as stored; one that the locale of the program (C) cannot hold, as UTF-8, as a folder
    // of the system would name it.
    const char* stored = archive_entry_pathname(entry);
    if (stored == nullptr) stored = archive_entry_pathname_utf8(entry);
    const std::string name = stored != nullptr ? stored : "";
    member.refused = RefusedMemberName(name);
    // A refused name is shown as it is stored.
    std::string_view relative = name;
    while (member.refused.empty() && relative.starts_with("./")) relative.remove_prefix(2);
    member.name = member.refused.empty() ? fs::path(relative).lexically_normal() : fs::path(name);
    if (!member.name.empty() && !member.name.has_filename()) member.name = member.name.parent_path();
    member.folder = archive_entry_filetype(entry) == AE_IFDIR;
    member.regular = archive_entry_filetype(entry) == AE_IFREG;
    member.size = archive_entry_size_is_set(entry) ? static_cast<std::uint64_t>(archive_entry_size(entry)) : 0;
    bool readable = true;
    if (member.refused.empty() && member.regular && !IsImageName(member.name)) {
      readable = Extract(member);
    } else {
      readable = Skip();
    }
    if (member.refused.empty() && member.regular) RememberMember(archive_, member.name, member.size);
    listing_.members.push_back(std::move(member));
    return readable;
  }

  // Skips the rest of the member's data; a compressed stream is held to the ratio while it is
  // expanded. False when the archive cannot be read further.
  bool Skip() {
    if (archive_filter_count(reader_) <= 1) {
      if (archive_read_data_skip(reader_) == ARCHIVE_OK) return true;
      listing_.unreadable = ErrorOf(reader_);
      return false;
    }
    for (;;) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      const int status = archive_read_data_block(reader_, &block, &size, &offset);
      if (status == ARCHIVE_EOF) return true;
      if (status < ARCHIVE_WARN) {
        listing_.unreadable = ErrorOf(reader_);
        return false;
      }
      if (!StreamWithinRatio()) return false;
    }
  }

  // A compressed tar: what its stream expanded to against what was read of the file.
  bool StreamWithinRatio() {
    if (archive_filter_count(reader_) <= 1) return true;
    const auto expanded = static_cast<std::uint64_t>(std::max<la_int64_t>(archive_filter_bytes(reader_, 0), 0));
    const auto stored = static_cast<std::uint64_t>(std::max<la_int64_t>(archive_filter_bytes(reader_, -1), 1));
    if (expanded <= kRatioFloor || expanded / stored <= budget_.limits.ratio) return true;
    listing_.unreadable = "its compressed stream expands more than " + std::to_string(budget_.limits.ratio) +
                          " times (" + Size(expanded) + " from " + std::to_string(stored) +
                          " bytes): refused as an archive bomb";
    return false;
  }

  // Reads a member's first bytes and extracts it when they may begin a DIMAP document. False when
  // the archive cannot be read further.
  bool Extract(ArchiveMember& member) {
    const la_int64_t storedStart = archive_filter_bytes(reader_, -1);
    std::string head;
    std::vector<char> block(kBlock);
    std::uint64_t produced = 0;
    // Out: bytes read into block (0 at the member's end); -1 on a broken member.
    auto read = [&]() -> la_ssize_t {
      const la_ssize_t got = archive_read_data(reader_, block.data(), block.size());
      if (got > 0) produced += static_cast<std::uint64_t>(got);
      return got;
    };
    // A member that cannot be expanded: the archive goes on after it unless its reader cannot.
    auto broken = [&](la_ssize_t status) {
      member.refused = "cannot read it: " + ErrorOf(reader_);
      if (status == ARCHIVE_FATAL) {
        listing_.unreadable = ErrorOf(reader_);
        return false;
      }
      return true;
    };
    while (head.size() < kHeadBytes) {
      const la_ssize_t got = read();
      if (got < 0) return broken(got);
      if (got == 0) break;
      head.append(block.data(), static_cast<std::size_t>(got));
    }
    if (std::string_view(head).substr(0, kHeadBytes).find(kRoot) == std::string_view::npos) return Skip();

    const std::uint64_t documentBytes = budget_.limits.documentBytes;
    std::optional<std::string> refused;
    auto bounds = [&]() -> bool {
      const auto stored =
          static_cast<std::uint64_t>(std::max<la_int64_t>(archive_filter_bytes(reader_, -1) - storedStart, 1));
      if (produced > documentBytes) {
        refused =
            "it expands to more than the " + Size(documentBytes) + " a document may hold: refused as an archive bomb";
      } else if (produced > kRatioFloor && produced / stored > budget_.limits.ratio) {
        refused = "it expands more than " + std::to_string(budget_.limits.ratio) +
                  " times its stored size: refused as an archive bomb";
      } else if (budget_.extracted + produced > budget_.limits.runBytes) {
        refused = "the documents extracted in this run would pass " + Size(budget_.limits.runBytes) +
                  ": refused as an archive bomb";
      }
      return !refused;
    };
    if (!bounds()) {
      member.refused = *refused;
      return Skip();
    }
    std::pair<int, fs::path> file;
    try {
      file = DocumentsFolder::Run().NewFile();
    } catch (const std::runtime_error& error) {
      member.refused = error.what();
      return Skip();
    }
    const ClosedFile closed{file.first};
    try {
      WriteAll(file.first, head.data(), head.size());
      for (;;) {
        const la_ssize_t got = read();
        if (got < 0) {
          DocumentsFolder::Run().Remove(file.second);
          return broken(got);
        }
        if (got == 0) break;
        if (!bounds()) break;
        WriteAll(file.first, block.data(), static_cast<std::size_t>(got));
      }
    } catch (const std::runtime_error& error) {
      refused = error.what();
    }
    if (refused) {
      DocumentsFolder::Run().Remove(file.second);
      member.refused = *refused;
      return Skip();
    }
    // What the walk needs of every DIMAP document is its head; only the documents read again later
    // keep their copies.
    HeadReading reading = ReadDimapHead(file.second);
    if (!reading.unreadable.empty()) {
      DocumentsFolder::Run().Remove(file.second);
      member.refused = "cannot read its extracted copy: " + reading.unreadable;
      return true;
    }
    const DimapKind kind = ClassifyDocument(reading.head, member.name);
    member.head = std::move(reading.head);
    if (!CopyKept(kind)) {
      DocumentsFolder::Run().Remove(file.second);
      return true;
    }
    budget_.extracted += produced;
    member.extracted = file.second;
    Remember(member.extracted, archive_, member.name);
    return true;
  }

  // The documents read again after the walk has classified them: the product documents (their data
  // files and components; a scene's, by the plug-in), the RPC models (by the geometry check).
  static bool CopyKept(DimapKind kind) { return IsProductKind(kind) || kind == DimapKind::kRpcModel; }

  const fs::path& archive_;
  struct archive* reader_;
  ArchiveBudget& budget_;
  ArchiveListing& listing_;
};

}  // namespace

bool IsArchiveName(const fs::path& file) {
  const std::string name = UpperAscii(file.filename().string());
  for (const char* end : {".ZIP", ".TAR", ".TAR.GZ", ".TGZ"}) {
    if (name.size() > std::strlen(end) && name.ends_with(end)) return true;
  }
  return false;
}

std::string RefusedMemberName(const std::string& stored) {
  if (stored.empty()) return "it has no name";
  if (stored.front() == '/') return "its name is absolute: refused";
  for (const fs::path& part : fs::path(stored)) {
    if (part == "..") return "its name leaves the archive (..): refused";
  }
  return "";
}

fs::path ArchiveMemberPath(const fs::path& archive, const fs::path& member) {
  return fs::path(archive.string() + "!/" + member.string());
}

ArchiveListing ReadArchive(const fs::path& archive, ArchiveBudget& budget) {
  ArchiveListing listing;
  std::optional<Source> source;
  try {
    source.emplace(archive);
  } catch (const UnreadableFile& error) {
    listing.unreadable = error.what();
    return listing;
  }
  const Utf8Names names;
  const std::unique_ptr<struct archive, int (*)(struct archive*)> reader(archive_read_new(), archive_read_free);
  if (reader == nullptr) {
    listing.unreadable = "libarchive could not make a reader";
    return listing;
  }
  archive_read_support_format_zip(reader.get());
  archive_read_support_format_tar(reader.get());
  archive_read_support_format_gnutar(reader.get());
  archive_read_support_filter_gzip(reader.get());
  archive_read_set_read_callback(reader.get(), ReadBlock);
  archive_read_set_seek_callback(reader.get(), SeekTo);
  archive_read_set_callback_data(reader.get(), &*source);
  if (archive_read_open1(reader.get()) != ARCHIVE_OK) {
    listing.unreadable = ErrorOf(reader.get());
    return listing;
  }
  Pass(archive, reader.get(), budget, listing).Run();
  return listing;
}

std::optional<fs::path> ExtractedDocumentShownAs(const fs::path& document) {
  ShownNames& shown = Shown();
  const std::lock_guard lock(shown.mutex);
  const auto found = shown.names.find(document);
  if (found == shown.names.end()) return std::nullopt;
  return found->second;
}

std::optional<fs::path> ExtractedCopyOf(const fs::path& archive, const fs::path& member) {
  ShownNames& names = Shown();
  const std::lock_guard lock(names.mutex);
  const auto found = names.copies.find({archive, member.lexically_normal()});
  if (found == names.copies.end()) return std::nullopt;
  return found->second;
}

std::optional<std::uint64_t> ArchivedMemberSize(const fs::path& archive, const fs::path& member) {
  ShownNames& names = Shown();
  const std::lock_guard lock(names.mutex);
  const auto found = names.members.find({archive, member.lexically_normal()});
  if (found == names.members.end()) return std::nullopt;
  return found->second;
}

ArchiveBudget& RunArchiveBudget() {
  static ArchiveBudget budget;
  return budget;
}
