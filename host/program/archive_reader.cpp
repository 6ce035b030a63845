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
    const int file =
        openat(registered_->descriptor, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) {
      throw std::runtime_error("cannot make a file in " + registered_->path + ": " + std::strerror(errno));
    }
    return {file, fs::path(registered_->path) / name};
  }

  // Removes a file NewFile made.
  void Remove(const fs::path& file) noexcept {
    const std::lock_guard lock(mutex_);
    if (registered_ != nullptr) unlinkat(registered_->descriptor, file.filename().c_str(), 0);
  }

  DocumentsFolder(const DocumentsFolder&) = delete;
  DocumentsFolder& operator=(const DocumentsFolder&) = delete;

 private:
  DocumentsFolder() = default;
  ~DocumentsFolder() {
    if (registered_ != nullptr) TemporaryFolders::Remove(*registered_);
  }

  // Made, filled and removed through the descriptors of the base folder and of itself; its path (the
  // base's, links resolved) is what the readers of the copies are given.
  void Make() {
    const TemporaryBase& base = ProgramTemporaryBase();
    registered_ = &TemporaryFolders::Make(base.opened.Descriptor(), base.folder, OwnFolderPrefix(), {}, true);
  }

  std::mutex mutex_;
  RegisteredFolder* registered_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace

// The extracted documents by their canonical paths, and the names they are shown by, of one budget;
// a member is known by its archive (as named when it was read) and its normalized name, never by the
// text it is shown by: a real folder may be called "order.zip!". Written while the operands are read,
// read by the threads that run the scenes.
struct ArchiveNameMaps {
  using Member = std::pair<fs::path, fs::path>;
  std::map<fs::path, fs::path> names;
  std::map<Member, fs::path> copies;        // -> extracted
  std::map<Member, std::uint64_t> members;  // -> size, of every regular member read
};

namespace {

// The maps of the budgets alive, the newest first; one lock for all.
struct LiveNames {
  std::mutex mutex;
  std::vector<ArchiveNameMaps*> maps;
};

// Never destroyed: budgets that static destructors end still find it.
LiveNames& Live() {
  static auto* live = new LiveNames;
  return *live;
}

// In: what to find in one budget's maps. Out: what the newest budget alive that knows it says.
template <class Found, class Lookup>
std::optional<Found> FindInLive(Lookup lookup) {
  LiveNames& live = Live();
  const std::lock_guard lock(live.mutex);
  for (const ArchiveNameMaps* maps : live.maps) {
    if (std::optional<Found> found = lookup(*maps)) return found;
  }
  return std::nullopt;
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

  // Reads every member; listing_.unreadable says why the archive stopped before its end, if it did,
  // and what it skipped.
  void Run() {
    for (;;) {
      archive_entry* entry = nullptr;
      const int status = archive_read_next_header(reader_, &entry);
      if (status == ARCHIVE_RETRY) {
        // A damaged header: the reader has passed its block and tries the next one when asked again.
        if (!Damaged()) return;
        if (!StreamWithinRatio()) return;
        continue;
      }
      if (status == ARCHIVE_EOF) {
        EndDamage(std::nullopt);
        return;
      }
      if (status < ARCHIVE_WARN) {
        EndDamage(std::nullopt);
        Unreadable(ErrorOf(reader_));
        return;
      }
      if (damage_) EndDamage(ShownName(StoredName(entry), budget_.limits.nameBytes));
      if (listing_.members.size() >= budget_.limits.members) {
        Unreadable("it holds more than " + std::to_string(budget_.limits.members) + " members");
        return;
      }
      if (!Member(entry)) return;
      if (!StreamWithinRatio()) return;
    }
  }

 private:
  // A part of the archive skipped from a damaged header on.
  struct Damage {
    la_int64_t start = 0, last = 0;  // where its first and its last header were looked for
    std::string after;               // the member before it; "" at the start
    std::string reason;              // libarchive's words
  };

  void Unreadable(const std::string& why) { listing_.unreadable += (listing_.unreadable.empty() ? "" : "; ") + why; }

  // Out: false when the reader makes no progress (it would be asked again and again).
  bool Damaged() {
    const la_int64_t at = archive_read_header_position(reader_);
    if (!damage_) {
      damage_ = Damage{at, at, listing_.members.empty() ? "" : listing_.members.back().name.string(), ErrorOf(reader_)};
      return true;
    }
    if (at <= damage_->last) {
      EndDamage(std::nullopt);
      Unreadable(ErrorOf(reader_));
      return false;
    }
    damage_->last = at;
    return true;
  }

  // In: the member read next after the damaged part; nothing when the archive ends. Names the part.
  void EndDamage(const std::optional<std::string>& next) {
    if (!damage_) return;
    std::string part = "a damaged header at byte " + std::to_string(damage_->start);
    if (!damage_->after.empty()) part += ", after " + damage_->after;
    if (next) {
      const la_int64_t end = archive_read_header_position(reader_);
      part += ": " + std::to_string(end - damage_->start) + " bytes skipped up to " + *next;
    } else {
      part += ": the rest of the archive skipped";
    }
    Unreadable(part + " (" + damage_->reason + ")");
    damage_.reset();
  }

  // The name as stored; one that the locale of the program (C) cannot hold, as UTF-8, as a folder
  // of the system would name it.
  static std::string_view StoredName(archive_entry* entry) {
    const char* stored = archive_entry_pathname(entry);
    if (stored == nullptr) stored = archive_entry_pathname_utf8(entry);
    return stored != nullptr ? std::string_view(stored) : std::string_view();
  }

  // In: a name, the most bytes of it that may be kept. Out: the name, or its start (whole
  // characters) and "..." when it is longer.
  static std::string ShownName(std::string_view name, std::size_t most) {
    if (name.size() <= most) return std::string(name);
    std::size_t end = most;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return std::string(name.substr(0, end)) + "...";
  }

  // False when the archive cannot be read further.
  bool Member(archive_entry* entry) {
    ArchiveMember member;
    const std::string_view stored = StoredName(entry);
    // What the names of an archive hold is bounded before any is kept.
    namesBytes_ += stored.size();
    if (namesBytes_ > budget_.limits.namesBytes) {
      Unreadable("the names of its members pass " + Size(budget_.limits.namesBytes) + ": refused as an archive bomb");
      return false;
    }
    if (stored.size() > budget_.limits.nameBytes) {
      member.refused = "its name is longer than the " + Size(budget_.limits.nameBytes) +
                       " a name may hold: refused as an archive bomb";
      member.name = ShownName(stored, budget_.limits.nameBytes);
    } else {
      const std::string name(stored);
      member.refused = RefusedMemberName(name);
      // A refused name is shown as it is stored.
      std::string_view relative = name;
      while (member.refused.empty() && relative.starts_with("./")) relative.remove_prefix(2);
      member.name = member.refused.empty() ? fs::path(relative).lexically_normal() : fs::path(name);
      if (!member.name.empty() && !member.name.has_filename()) member.name = member.name.parent_path();
    }
    member.folder = archive_entry_filetype(entry) == AE_IFDIR;
    member.regular = archive_entry_filetype(entry) == AE_IFREG;
    member.size = archive_entry_size_is_set(entry) ? static_cast<std::uint64_t>(archive_entry_size(entry)) : 0;
    bool readable = true;
    if (member.refused.empty() && member.regular && !IsImageName(member.name)) {
      readable = Extract(member);
    } else {
      readable = Skip();
    }
    if (member.refused.empty() && member.regular) budget_.names.AddMember(archive_, member.name, member.size);
    listing_.members.push_back(std::move(member));
    return readable;
  }

  // Skips the rest of the member's data; a compressed stream is held to the ratio while it is
  // expanded. False when the archive cannot be read further.
  bool Skip() {
    if (archive_filter_count(reader_) <= 1) {
      if (archive_read_data_skip(reader_) == ARCHIVE_OK) return true;
      Unreadable(ErrorOf(reader_));
      return false;
    }
    for (;;) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      const int status = archive_read_data_block(reader_, &block, &size, &offset);
      if (status == ARCHIVE_EOF) return true;
      if (status < ARCHIVE_WARN) {
        Unreadable(ErrorOf(reader_));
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
    EndDamage(std::nullopt);
    Unreadable("its compressed stream expands more than " + std::to_string(budget_.limits.ratio) + " times (" +
               Size(expanded) + " from " + std::to_string(stored) + " bytes): refused as an archive bomb");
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
        Unreadable(ErrorOf(reader_));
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
    budget_.names.AddCopy(member.extracted, archive_, member.name);
    return true;
  }

  // The documents read again after the walk has classified them: the product documents (their data
  // files and components; a scene's, by the plug-in), the RPC models (by the geometry check).
  static bool CopyKept(DimapKind kind) { return IsProductKind(kind) || kind == DimapKind::kRpcModel; }

  const fs::path& archive_;
  struct archive* reader_;
  ArchiveBudget& budget_;
  ArchiveListing& listing_;
  std::uint64_t namesBytes_ = 0;  // of the names stored so far
  std::optional<Damage> damage_;  // the part being skipped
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

ArchiveNames::ArchiveNames() : maps_(std::make_unique<ArchiveNameMaps>()) {
  LiveNames& live = Live();
  const std::lock_guard lock(live.mutex);
  live.maps.insert(live.maps.begin(), maps_.get());
}

ArchiveNames::ArchiveNames(ArchiveNames&& other) noexcept : maps_(std::move(other.maps_)) {}

ArchiveNames& ArchiveNames::operator=(ArchiveNames&& other) noexcept {
  if (this != &other) {
    Forget();
    maps_ = std::move(other.maps_);
  }
  return *this;
}

ArchiveNames::~ArchiveNames() { Forget(); }

void ArchiveNames::Forget() noexcept {
  if (!maps_) return;
  LiveNames& live = Live();
  const std::lock_guard lock(live.mutex);
  std::erase(live.maps, maps_.get());
  maps_.reset();
}

void ArchiveNames::AddMember(const fs::path& archive, const fs::path& member, std::uint64_t size) {
  const std::lock_guard lock(Live().mutex);
  maps_->members[{archive, member.lexically_normal()}] = size;
}

void ArchiveNames::AddCopy(const fs::path& extracted, const fs::path& archive, const fs::path& member) {
  std::error_code error;
  const fs::path resolved = fs::canonical(extracted, error);
  const std::lock_guard lock(Live().mutex);
  maps_->names[error ? extracted : resolved] = ArchiveMemberPath(archive, member);
  maps_->copies[{archive, member.lexically_normal()}] = extracted;
}

std::size_t ArchiveNames::Held() {
  LiveNames& live = Live();
  const std::lock_guard lock(live.mutex);
  std::size_t held = 0;
  for (const ArchiveNameMaps* maps : live.maps) held += maps->names.size() + maps->copies.size() + maps->members.size();
  return held;
}

namespace {

// In: one of a budget's maps (pointer to member), its key. Out: what the newest budget alive that
// knows the key holds for it.
template <class Key, class Value>
std::optional<Value> FindInLive(std::map<Key, Value> ArchiveNameMaps::*map, const Key& key) {
  return FindInLive<Value>([&](const ArchiveNameMaps& maps) -> std::optional<Value> {
    const auto found = (maps.*map).find(key);
    if (found == (maps.*map).end()) return std::nullopt;
    return found->second;
  });
}

}  // namespace

std::optional<fs::path> ExtractedDocumentShownAs(const fs::path& document) {
  return FindInLive(&ArchiveNameMaps::names, document);
}

std::optional<fs::path> ExtractedCopyOf(const fs::path& archive, const fs::path& member) {
  return FindInLive(&ArchiveNameMaps::copies, ArchiveNameMaps::Member{archive, member.lexically_normal()});
}

std::optional<std::uint64_t> ArchivedMemberSize(const fs::path& archive, const fs::path& member) {
  return FindInLive(&ArchiveNameMaps::members, ArchiveNameMaps::Member{archive, member.lexically_normal()});
}

ArchiveBudget& RunArchiveBudget() {
  static ArchiveBudget budget;
  return budget;
}
