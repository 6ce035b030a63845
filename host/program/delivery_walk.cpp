// The walk of the operands: each named file classified, each folder walked in name order, and
// each image given to the document it belongs to.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "host/program/archive_delivery.h"
#include "host/program/delivery.h"
#include "host/program/delivery_kind.h"
#include "host/program/dimap_head.h"
#include "host/program/folder_documents.h"
#include "host/program/user_file.h"

namespace fs = std::filesystem;

namespace {

// In: a path. Out: it absolute with links resolved, as far as it exists; a name for it otherwise.
fs::path RealPathOf(const fs::path& path) {
  std::error_code error;
  fs::path real = fs::weakly_canonical(path, error);
  if (error) real = fs::absolute(path, error).lexically_normal();
  return real;
}

// In: a file named on the command line. Out: what its first bytes and its name say it is.
FileType IdentifyNamedFile(const fs::path& file, bool regular) {
  if (!regular) return FileType::kNotRegular;
  std::string bytes;
  try {
    UserFile opened(file);
    while (bytes.size() < kFileTypeBytes && opened.ReadSome(bytes, kFileTypeBytes - bytes.size()) > 0) {
    }
  } catch (const UnreadableFile&) {
    return FileType::kUnknown;  // it was read for its head a moment ago: say only what the name says
  }
  return ClassifyFileBytes(bytes, file);
}

using FolderId = std::pair<dev_t, ino_t>;

// The heads of folders' files read ahead of the walk, on threads of their own: the walk asks for
// the folders it will enter as soon as it has listed their parent, and takes each when it enters it
// (reading it itself when no thread has begun it yet). With one thread, nothing is read ahead.
class FolderReader {
 public:
  explicit FolderReader(unsigned threads) : threads_(threads) {}
  ~FolderReader() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    asked_.notify_all();
    for (std::thread& thread : running_) thread.join();
  }
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;

  // In: folders the walk will enter, as their keys. Their heads are read on other threads, in
  // this order.
  void Ask(const std::vector<fs::path>& folders) {
    if (threads_ <= 1 || folders.empty()) return;
    std::size_t waiting = 0;
    {
      const std::lock_guard lock(mutex_);
      for (const fs::path& folder : folders) {
        const auto [state, added] = states_.try_emplace(folder);
        if (added) queue_.push_back(&*state);
      }
      waiting = queue_.size() - next_;
    }
    while (running_.size() < threads_ && running_.size() < waiting) running_.emplace_back([this] { Serve(); });
    asked_.notify_all();
  }

  // In: a folder. Out: its heads, as read ahead, or read now on this thread.
  FolderDocuments Take(const fs::path& folder) {
    std::unique_lock lock(mutex_);
    const auto found = states_.find(folder);
    if (found == states_.end() || found->second.phase == Phase::kAsked) {
      // Not begun: read here rather than wait for a thread to come to it.
      if (found != states_.end()) found->second.phase = Phase::kTaken;
      lock.unlock();
      return FolderDocuments(folder);
    }
    waiting_ = &found->second;
    read_.wait(lock, [&] { return found->second.phase == Phase::kRead; });
    waiting_ = nullptr;
    found->second.phase = Phase::kTaken;
    std::optional<FolderDocuments> read = std::move(found->second.read);
    found->second.read.reset();
    const std::exception_ptr error = found->second.error;
    lock.unlock();
    if (error) std::rethrow_exception(error);
    return std::move(*read);
  }

 private:
  enum class Phase { kAsked, kBegun, kRead, kTaken };
  struct State {
    Phase phase = Phase::kAsked;
    std::optional<FolderDocuments> read;
    std::exception_ptr error;
  };
  using Entry = std::pair<const fs::path, State>;

  void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      asked_.wait(lock, [&] { return stopping_ || next_ < queue_.size(); });
      if (stopping_) return;
      Entry& entry = *queue_[next_++];
      if (entry.second.phase != Phase::kAsked) continue;  // taken before any thread came to it
      entry.second.phase = Phase::kBegun;
      lock.unlock();
      std::optional<FolderDocuments> read;
      std::exception_ptr error;
      try {
        read.emplace(entry.first);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      entry.second.read = std::move(read);
      entry.second.error = error;
      entry.second.phase = Phase::kRead;
      if (waiting_ == &entry.second) read_.notify_one();
    }
  }

  const unsigned threads_;
  std::mutex mutex_;
  std::condition_variable asked_;  // a folder was asked for, or the reader stops
  std::condition_variable read_;   // the folder the walk waits for was read
  std::map<fs::path, State> states_;
  std::vector<Entry*> queue_;  // in the order asked; those below next_ were handed out
  std::size_t next_ = 0;
  const State* waiting_ = nullptr;  // what Take waits for
  std::vector<std::thread> running_;
  bool stopping_ = false;
};

// While it lives, the entry named is the one being walked; the one before it is again after.
class WalkingEntry {
 public:
  WalkingEntry(const fs::directory_entry*& walking, const fs::directory_entry& entry)
      : walking_(walking), before_(walking) {
    walking_ = &entry;
  }
  ~WalkingEntry() { walking_ = before_; }
  WalkingEntry(const WalkingEntry&) = delete;
  WalkingEntry& operator=(const WalkingEntry&) = delete;

 private:
  const fs::directory_entry*& walking_;
  const fs::directory_entry* before_;
};

class DeliveryWalk {
 public:
  explicit DeliveryWalk(const DeliveryOptions& options)
      : dimapDocuments_(options.dimapDocuments),
        followLinks_(options.followLinks),
        withFields_(options.withFields),
        reader_(options.jobs) {}

  void AddOperand(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) {
      // The plug-in does not need the image itself, only its support file.
      if (const std::optional<ArchiveMemberName> member = SplitArchiveMemberPath(path)) {
        AddArchiveItems(FindArchiveMemberItems(member->archive, member->member));
      } else if (!dimapDocuments_ && fs::exists(fs::symlink_status(SupportFileNameOf(path), error))) {
        AddImage(path);
      } else {
        AddUnreadable(path, "no such file or folder");
      }
    } else if (error) {
      AddUnreadable(path, "cannot examine it: " + error.message());
    } else if (fs::is_directory(status)) {
      WalkFolder(path);
    } else if (dimapDocuments_) {
      AddScene(DeliveryItem::PresentedScene(path, path), FieldsOf(path));
    } else if (fs::is_regular_file(status) && IsArchiveName(path)) {
      AddArchive(path);
    } else {
      HeadReading reading = fs::is_regular_file(status) ? ReadDimapHead(path) : HeadReading{};
      // The plug-in does not read an image, only its support file.
      if (!reading.unreadable.empty() && !IsImageName(path)) {
        AddUnreadable(path, "cannot read it: " + reading.unreadable);
        return;
      }
      const DimapKind kind = ClassifyDocument(reading.head, path);
      if (kind == DimapKind::kNone) {
        AddNamedFile(path, fs::is_regular_file(status));
      } else {
        AddDocument(path, kind, reading.head.profile, FieldsOf(path));
      }
    }
  }

  std::vector<DeliveryItem> TakeItems() { return std::move(items_); }

 private:
  FolderDocuments& DocumentsOf(const fs::path& folder) {
    const fs::path key = folder.empty() ? fs::path(".") : folder.lexically_normal();
    auto found = folders_.find(key);
    if (found == folders_.end()) found = folders_.emplace(key, reader_.Take(key)).first;
    return found->second;
  }

  // In: a file; whether a link in its own name is to be resolved. Out: its real path: its folder's
  // (resolved once for all the files of the folder), then its name or what its link names.
  std::string RealPathOfFile(const fs::path& file, bool resolveLink) {
    const fs::path inFolder = RealFolder(file.parent_path()) / file.filename();
    // The entry of the folder being walked says already whether it is a link.
    const bool knownNoLink = walking_ != nullptr && !walking_->is_symlink() && walking_->path() == file;
    std::error_code error;
    if (resolveLink && !knownNoLink && fs::is_symlink(fs::symlink_status(inFolder, error))) {
      return RealPathOf(inFolder).string();
    }
    return inFolder.string();
  }

  // In: a folder as named. Out: its real path, resolved once.
  const fs::path& RealFolder(const fs::path& named) {
    const fs::path folder = named.empty() ? fs::path(".") : named;
    auto found = realFolders_.find(folder);
    if (found == realFolders_.end()) found = realFolders_.emplace(folder, RealPathOf(folder)).first;
    return found->second;
  }

  void AddArchive(const fs::path& archive) { AddArchiveItems(FindArchiveItems(archive)); }

  void AddArchiveItems(std::vector<DeliveryItem> found) {
    for (DeliveryItem& item : found) {
      // Each member once, as each file (Add): by the archive's real path and the member's name.
      if (item.archived) {
        const bool byDocument = item.role == DeliveryItem::Role::kScene && !item.archived->documentMember.empty();
        const fs::path& member = byDocument ? item.archived->documentMember : item.archived->pathMember;
        if (!seenMembers_.emplace(RealArchive(item.archived->archive), member).second) continue;
      }
      // The fields of an archived scene come from the extracted copy of its document.
      if (withFields_ && item.role == DeliveryItem::Role::kScene && !item.extracted.empty()) {
        item.fieldsFrom = item.extracted;
      }
      items_.push_back(std::move(item));
    }
  }

  // In: an archive as named. Out: its real path, resolved once.
  const fs::path& RealArchive(const fs::path& archive) {
    auto found = realArchives_.find(archive);
    if (found == realArchives_.end()) found = realArchives_.emplace(archive, RealPathOf(archive)).first;
    return found->second;
  }

  // Keeps an item unless one for the same file (the scene's document, else the path) came first. A
  // link to a folder is the link itself.
  void Add(DeliveryItem item) {
    const bool byDocument = item.role == DeliveryItem::Role::kScene && !item.document.empty();
    const std::string key =
        RealPathOfFile(byDocument ? item.document : item.path, item.fileType != FileType::kFolderLink);
    if (!seen_.insert(key).second) return;
    items_.push_back(std::move(item));
  }

  void AddUnreadable(const fs::path& path, std::string why) { Add(DeliveryItem::Unreadable(path, std::move(why))); }

  // Where the fields of a scene's document are read, when they are wanted: the document itself (its
  // worker reads them, when it is a DIMAP document by then).
  fs::path FieldsOf(const fs::path& document) const { return withFields_ ? document : fs::path(); }

  // The same of a file of a folder whose heads were read: only of a DIMAP document.
  fs::path FieldsIn(const FolderDocuments& folder, const fs::path& file) const {
    return folder.FindKind(file) != DimapKind::kNone ? FieldsOf(file) : fs::path();
  }

  // Keeps a scene with where its fields are read (see Add).
  void AddScene(DeliveryItem item, fs::path fieldsFrom) {
    item.fieldsFrom = std::move(fieldsFrom);
    Add(std::move(item));
  }

  void AddDocument(const fs::path& path, DimapKind kind, const std::string& profile, fs::path fields) {
    if (kind == DimapKind::kScene) {
      if (const std::optional<fs::path> original = DocumentsOf(path.parent_path()).FindOriginalOf(path)) {
        Add(DeliveryItem::Duplicate(path, path.parent_path() / original->filename()));
      } else {
        AddScene(DeliveryItem::PresentedScene(path, path), std::move(fields));
      }
      return;
    }
    std::string description = DescribeKind(kind, profile);
    if (kind == DimapKind::kRpcModel || kind == DimapKind::kLookUpTable) {
      const std::optional<fs::path> scene = DocumentsOf(path.parent_path()).FindSceneOfComponent(path, kind);
      description += scene ? " of " + scene->filename().string() : " (no product document beside it names it)";
    }
    Add(DeliveryItem::Skipped(path, path, kind, std::move(description)));
  }

  // When the support file the plug-in's rule names for image is there: the image is a scene handed
  // as it is, or unreadable when that file cannot be read as a document. False when it is not there.
  bool AddWithOwnSupportFile(const fs::path& image) {
    const fs::path supportFile = SupportFileNameOf(image);
    std::error_code error;
    if (!fs::exists(fs::symlink_status(supportFile, error))) return false;
    const std::string unreadable = UnreadableSupportFile(supportFile);
    if (!unreadable.empty()) {
      AddUnreadable(image, unreadable);
    } else {
      // The head of a support file in a folder already read was read there; else it is read now.
      const fs::path folder = image.parent_path().empty() ? fs::path(".") : image.parent_path().lexically_normal();
      const auto read = folders_.find(folder);
      AddScene(DeliveryItem::ImageWithSupportFile(image, supportFile),
               read != folders_.end() ? FieldsIn(read->second, supportFile) : FieldsOf(supportFile));
    }
    return true;
  }

  // A file the user named that is no DIMAP document: an image when it is named as one, when the
  // plug-in's rule finds a support file for it, when a product document of its folder names it or
  // when its bytes say so; else not a scene, with what it is. Never an image without a support file
  // because it is none of those.
  void AddNamedFile(const fs::path& file, bool regular) {
    const fs::path supportFile = SupportFileNameOf(file);
    std::error_code error;
    const bool hasSupportFile = supportFile != file && fs::exists(fs::symlink_status(supportFile, error));
    if (IsImageName(file) || hasSupportFile || DocumentsOf(file.parent_path()).FindProductOfImage(file)) {
      AddImage(file);
      return;
    }
    const FileType type = IdentifyNamedFile(file, regular);
    if (type == FileType::kImage) {
      AddImage(file);
    } else if (type == FileType::kNotRegular) {
      AddUnreadable(file, "cannot read it: not a regular file");
    } else {
      Add(DeliveryItem::NotAScene(file, type));
    }
  }

  // An image the user named: its own support file, else the product document of its folder that
  // names it, else a scene that has no document.
  void AddImage(const fs::path& image) {
    if (AddWithOwnSupportFile(image)) return;
    FolderDocuments& folder = DocumentsOf(image.parent_path());
    const std::optional<fs::path> product = folder.FindProductOfImage(image);
    if (!product) {
      AddLoneImage(folder, image, /*walked=*/false);
    } else if (folder.FindKind(*product) == DimapKind::kScene) {
      AddScene(DeliveryItem::PresentedScene(image, *product), FieldsIn(folder, *product));
    } else {
      const DimapKind kind = folder.FindKind(*product);
      Add(DeliveryItem::Skipped(
          image, *product, kind,
          "an image of " + product->filename().string() + ", " + DescribeKind(kind, folder.FindProfile(*product))));
    }
  }

  // A folder: its entries in name order, folders depth first. An image that belongs to a document of
  // its folder is part of that document's entry.
  void WalkFolder(const fs::path& path) {
    // A folder met again (named twice, or inside one named before) gives nothing new.
    struct stat folderStatus {};
    const bool identified = stat(path.c_str(), &folderStatus) == 0;
    const FolderId id{folderStatus.st_dev, folderStatus.st_ino};
    if (identified && !walked_.insert(id).second) return;
    if (identified) onPath_.push_back(id);
    WalkEntries(path);
    if (identified) onPath_.pop_back();
  }

  // A link to a folder met in a walk: named, or walked with followLinks unless that folder holds
  // the link (a loop) or was walked already.
  void MeetFolderLink(const fs::path& link) {
    if (!followLinks_) {
      Add(DeliveryItem::FolderLink(link, "a link to a folder, not followed (--follow-links follows it)"));
      return;
    }
    struct stat target {};
    if (stat(link.c_str(), &target) != 0) {
      AddUnreadable(link, std::strerror(errno));
      return;
    }
    const FolderId id{target.st_dev, target.st_ino};
    if (std::find(onPath_.begin(), onPath_.end(), id) != onPath_.end()) {
      Add(DeliveryItem::FolderLink(link, "a link to a folder that holds it, not followed: a loop"));
    } else if (walked_.count(id) != 0) {
      Add(DeliveryItem::FolderLink(link, "a link to a folder walked already, not followed again"));
    } else {
      WalkFolder(link);
    }
  }

  // In: a folder as named, room for its entries. Out: its entries in name order (the listing its
  // heads were read from, when its entries carry the folder as named, else listed into own); null
  // when it cannot be listed, which is said.
  const std::vector<fs::directory_entry>* ListFolder(const fs::path& path, std::vector<fs::directory_entry>& own) {
    if (path.native() == path.lexically_normal().native()) {  // as spelled: "a//b" names its entries so
      if (const std::vector<fs::directory_entry>* listed = DocumentsOf(path).Listing()) return listed;
    }
    std::error_code error;
    for (fs::directory_iterator entry(path, error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
      own.push_back(*entry);
    }
    if (error) {
      AddUnreadable(path, "cannot read the folder: " + error.message());
      return nullptr;
    }
    std::sort(own.begin(), own.end(), [](const auto& a, const auto& b) { return a.path() < b.path(); });
    return &own;
  }

  void WalkEntries(const fs::path& path) {
    std::vector<fs::directory_entry> own;
    const std::vector<fs::directory_entry>* listed = ListFolder(path, own);
    if (listed == nullptr) return;
    const std::vector<fs::directory_entry>& entries = *listed;
    // The folders below are read ahead while this one is walked. A folder that is no link lies in
    // this one's real path.
    std::vector<fs::path> below;
    for (const fs::directory_entry& entry : entries) {
      std::error_code kindError;
      if (entry.is_directory(kindError) && !entry.is_symlink(kindError)) {
        fs::path key = entry.path().lexically_normal();
        if (folders_.count(key) == 0) below.push_back(std::move(key));
        realFolders_.try_emplace(entry.path(), RealFolder(entry.path().parent_path()) / entry.path().filename());
      }
    }
    reader_.Ask(below);
    FolderDocuments& folder = DocumentsOf(path);
    // An odd support file is reported with its image, not again by itself.
    std::vector<fs::path> supportFiles;
    for (const fs::directory_entry& entry : entries) {
      if (IsImageName(entry.path())) supportFiles.push_back(SupportFileNameOf(entry.path()));
    }
    for (const fs::directory_entry& entry : entries) {
      std::error_code kindError;
      const WalkingEntry walking(walking_, entry);
      if (entry.is_symlink(kindError) && entry.is_directory(kindError)) {
        MeetFolderLink(entry.path());
      } else if (entry.is_directory(kindError)) {
        WalkFolder(entry.path());
      } else if (IsImageName(entry.path())) {
        AddWalkedImage(folder, entry.path());
      } else if (IsArchiveName(entry.path()) && entry.is_regular_file(kindError)) {
        AddArchive(entry.path());
      } else if (const DimapKind kind = folder.FindKind(entry.path()); kind != DimapKind::kNone) {
        AddDocument(entry.path(), kind, folder.FindProfile(entry.path()), FieldsIn(folder, entry.path()));
      } else if (const std::string why = folder.FindUnreadable(entry.path());
                 !why.empty() &&
                 std::find(supportFiles.begin(), supportFiles.end(), entry.path()) == supportFiles.end()) {
        AddUnreadable(entry.path(), "cannot read it: " + why);
      } else if (EqualsIgnoringAsciiCase(entry.path().extension().string(), ".xml") &&
                 !entry.is_regular_file(kindError) &&
                 std::find(supportFiles.begin(), supportFiles.end(), entry.path()) == supportFiles.end()) {
        struct stat status {};
        AddUnreadable(entry.path(),
                      stat(entry.path().c_str(), &status) != 0 ? std::strerror(errno) : "it is not a regular file");
      }
    }
  }

  void AddWalkedImage(FolderDocuments& folder, const fs::path& image) {
    const fs::path supportFile = SupportFileNameOf(image);
    if (folder.FindKind(supportFile) != DimapKind::kNone) return;  // part of that document's entry
    if (AddWithOwnSupportFile(image)) return;
    if (folder.FindProductOfImage(image)) return;  // a tile of a product document found in this walk
    AddLoneImage(folder, image, /*walked=*/true);
  }

  // An image that no product document of its folder names: a scene of its own, or unreadable when
  // a file of its folder that might name it could not be read. Each such file is reported once, by
  // itself (walked: where the walk of the folder meets it; else here, before the image), and the
  // image's line only counts them: a folder of many images and many unreadable files gives a line
  // a file.
  void AddLoneImage(FolderDocuments& folder, const fs::path& image, bool walked) {
    const std::vector<FolderDocuments::UnreadFile>& unread = folder.UnreadCandidates();
    if (!unread.empty()) {
      if (!walked) {
        for (const FolderDocuments::UnreadFile& file : unread) AddUnreadable(file.file, "cannot read it: " + file.why);
      }
      AddUnreadable(image, UnreadCandidatesText(unread.size()));
      return;
    }
    Add(DeliveryItem::LoneImage(image));
  }

  bool dimapDocuments_;
  bool followLinks_;
  bool withFields_;
  std::vector<DeliveryItem> items_;
  std::set<std::string> seen_;                           // the real paths of the items kept
  std::set<std::pair<fs::path, fs::path>> seenMembers_;  // of the archives' items kept: real archive, member
  std::map<fs::path, fs::path> realArchives_;            // an archive as named -> its real path
  std::set<FolderId> walked_;                            // the folders walked or being walked
  std::vector<FolderId> onPath_;                         // the folders being walked, outermost first
  std::map<fs::path, FolderDocuments> folders_;
  std::map<fs::path, fs::path> realFolders_;      // a folder as named -> its real path
  const fs::directory_entry* walking_ = nullptr;  // the entry of a folder being walked, when one is
  FolderReader reader_;                           // last: its threads end before the rest goes
};

}  // namespace

std::vector<DeliveryItem> FindDeliveryItems(const std::vector<fs::path>& operands, const DeliveryOptions& options) {
  DeliveryWalk walk(options);
  for (const fs::path& operand : operands) walk.AddOperand(operand);
  return walk.TakeItems();
}
