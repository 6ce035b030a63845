#include "host/program/archive_delivery.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "host/program/delivery_kind.h"
#include "host/program/dimap_head.h"

namespace fs = std::filesystem;

namespace {

bool NamesFile(const std::vector<fs::path>& named, const fs::path& file) {
  return std::any_of(named.begin(), named.end(), [&](const fs::path& name) {
    return name == file || EqualsIgnoringAsciiCase(name.string(), file.string());
  });
}

// What an archive is by its name (a member is not read to tell).
FileType ArchiveTypeByName(const fs::path& file) {
  const std::string name = UpperAscii(file.filename().string());
  if (name.ends_with(".ZIP")) return FileType::kZipArchive;
  if (name.ends_with(".TAR")) return FileType::kTarArchive;
  return FileType::kCompressedTarArchive;
}

// The members of an archive as the folders of its tree.
class ArchiveTree {
 public:
  // In: the archive, its members; whether it could be read to its end.
  ArchiveTree(const fs::path& archive, std::vector<ArchiveMember> members, bool whole)
      : archive_(archive), whole_(whole) {
    // In the order a walk of the tree unpacked meets them; of a name stored twice, the last (what an
    // extraction would leave).
    std::stable_sort(members.begin(), members.end(),
                     [](const ArchiveMember& a, const ArchiveMember& b) { return a.name < b.name; });
    for (size_t i = 0; i < members.size(); ++i) {
      if (i + 1 < members.size() && members[i + 1].name == members[i].name) continue;
      members_.push_back(std::move(members[i]));
    }
    for (const ArchiveMember& member : members_) {
      if (!member.refused.empty() && !member.folder) {
        unreadable_[member.name.parent_path()].emplace(member.name, member.refused);
      }
      if (!member.head) continue;
      const DimapKind kind = ClassifyDocument(*member.head, member.name);
      if (kind == DimapKind::kNone) continue;
      documents_[member.name.parent_path()].emplace(
          member.name, Document{kind, member.head->profile, member.extracted, std::nullopt});
    }
  }

  // In: a member the user named (a folder, a document, an image), or nothing for the whole archive.
  std::vector<DeliveryItem> Items(const std::optional<fs::path>& named) {
    std::vector<DeliveryItem> items;
    if (named) {
      const auto found = std::find_if(members_.begin(), members_.end(),
                                      [&](const ArchiveMember& member) { return member.name == *named; });
      // An image named: the scene of its document, as a named tile is.
      if (found != members_.end() && found->refused.empty() && found->regular && IsImageName(found->name)) {
        AddNamedImage(items, found->name);
        return items;
      }
    }
    for (const ArchiveMember& member : members_) {
      if (named && !Within(member.name, *named)) continue;
      const fs::path shown = ArchiveMemberPath(archive_, member.name);
      if (!member.refused.empty()) {
        items.push_back(Of(DeliveryItem::Unreadable(shown, member.refused), member.name));
      } else if (member.folder || !member.regular) {
        continue;
      } else if (IsImageName(member.name)) {
        AddImage(items, member.name, /*walked=*/true);
      } else if (IsArchiveName(member.name)) {
        items.push_back(Of(DeliveryItem::ArchiveInArchive(shown, ArchiveTypeByName(member.name)), member.name));
      } else if (const Document* document = Find(member.name)) {
        AddDocument(items, member.name, *document);
      }
    }
    return items;
  }

  // The item of a member (and of the member that is its document), said to be of this archive.
  DeliveryItem Of(DeliveryItem item, const fs::path& member, const fs::path& document = {}) const {
    item.archived = DeliveryItem::Archived{archive_, member, document};
    return item;
  }

  // In: a member's name that the archive does not hold. Out: the archive inside this one that it
  // would lie in ("inner.zip" of "inner.zip!/DIM_1.XML"), if any.
  std::optional<fs::path> ArchiveHolding(const fs::path& named) const {
    const std::string text = named.string();
    for (const ArchiveMember& member : members_) {
      if (member.regular && member.refused.empty() && IsArchiveName(member.name) &&
          text.starts_with(member.name.string() + "!/")) {
        return member.name;
      }
    }
    return std::nullopt;
  }

 private:
  struct Document {
    DimapKind kind;
    std::string profile;
    fs::path extracted;
    std::optional<ProductFiles> files;  // as members of the archive, read when first asked
  };

  Document* Find(const fs::path& member) {
    const auto folder = documents_.find(member.parent_path());
    if (folder == documents_.end()) return nullptr;
    const auto found = folder->second.find(member);
    return found == folder->second.end() ? nullptr : &found->second;
  }

  // The files a product document names, as members: the paths beside its extracted copy, put beside
  // its member.
  const ProductFiles& FilesOf(const fs::path& member, Document& document) {
    if (document.files) return *document.files;
    if (document.extracted.empty()) return *(document.files = ProductFiles{});
    ProductFiles files = ReadProductFiles(document.extracted);
    const fs::path extractedFolder = document.extracted.parent_path();
    for (auto* list : {&files.dataFiles, &files.components}) {
      for (fs::path& file : *list) {
        file = (member.parent_path() / file.lexically_relative(extractedFolder)).lexically_normal();
      }
    }
    return *(document.files = std::move(files));
  }

  std::optional<fs::path> ProductOfImage(const fs::path& image) {
    const auto folder = documents_.find(image.parent_path());
    if (folder == documents_.end()) return std::nullopt;
    for (auto& [member, document] : folder->second) {
      if (IsProductKind(document.kind) && NamesFile(FilesOf(member, document).dataFiles, image)) return member;
    }
    return std::nullopt;
  }

  // The scene whose components name the member, or (an RPC model) the DIM_ document of the same name.
  std::optional<fs::path> SceneOfComponent(const fs::path& file, DimapKind fileKind) {
    const auto folder = documents_.find(file.parent_path());
    if (folder != documents_.end()) {
      for (auto& [member, document] : folder->second) {
        if (document.kind == DimapKind::kScene && NamesFile(FilesOf(member, document).components, file)) return member;
      }
    }
    if (fileKind != DimapKind::kRpcModel) return std::nullopt;
    std::optional<fs::path> product = ProductNamedLikeRpcModel(file);
    if (!product) return std::nullopt;
    const Document* found = Find(*product);
    if (found != nullptr && found->kind == DimapKind::kScene) return product;
    return std::nullopt;
  }

  // True when member is the named one or lies in the named folder.
  static bool Within(const fs::path& member, const fs::path& named) {
    auto m = member.begin();
    for (auto n = named.begin(); n != named.end(); ++n, ++m) {
      if (n->empty()) continue;  // a trailing separator
      if (m == member.end() || *m != *n) return false;
    }
    return true;
  }

  // An image the user named: the scene of the document of its own name, or of the product document of
  // its folder that names it, else a scene of its own.
  void AddNamedImage(std::vector<DeliveryItem>& items, const fs::path& image) {
    const fs::path shown = ArchiveMemberPath(archive_, image);
    fs::path product = SupportFileNameOf(image);
    if (Find(product) == nullptr) product = ProductOfImage(image).value_or(fs::path());
    const Document* document = product.empty() ? nullptr : Find(product);
    if (document == nullptr) {
      AddImage(items, image, /*walked=*/false);
    } else if (document->kind == DimapKind::kScene) {
      items.push_back(DeliveryItem::ExtractedScene(archive_, image, product, document->extracted));
    } else {
      items.push_back(Of(DeliveryItem::Skipped(shown, ArchiveMemberPath(archive_, product), document->kind,
                                               "an image of " + product.filename().string() + ", " +
                                                   DescribeKind(document->kind, document->profile)),
                         image, product));
    }
  }

  void AddDocument(std::vector<DeliveryItem>& items, const fs::path& member, const Document& document) {
    const fs::path shown = ArchiveMemberPath(archive_, member);
    if (document.kind == DimapKind::kScene) {
      items.push_back(DeliveryItem::ExtractedScene(archive_, member, member, document.extracted));
      return;
    }
    std::string description = DescribeKind(document.kind, document.profile);
    if (document.kind == DimapKind::kRpcModel || document.kind == DimapKind::kLookUpTable) {
      const std::optional<fs::path> scene = SceneOfComponent(member, document.kind);
      description += scene ? " of " + scene->filename().string() : " (no product document beside it names it)";
    }
    items.push_back(Of(DeliveryItem::Skipped(shown, shown, document.kind, std::move(description)), member, member));
  }

  // An image is part of the entry of the document of its own name, or of the product document of its
  // folder that names it; else a scene of its own. walked: the whole archive or a folder of it is
  // read, whose members that could not be read are each reported by themselves.
  void AddImage(std::vector<DeliveryItem>& items, const fs::path& image, bool walked) {
    if (Find(SupportFileNameOf(image)) != nullptr) return;
    if (ProductOfImage(image)) return;
    const fs::path shown = ArchiveMemberPath(archive_, image);
    if (const auto folder = unreadable_.find(image.parent_path()); folder != unreadable_.end()) {
      // Each once, by itself: the image's own line only counts them, however many there are.
      if (!walked) {
        for (const auto& [member, why] : folder->second) {
          items.push_back(Of(DeliveryItem::Unreadable(ArchiveMemberPath(archive_, member), why), member));
        }
      }
      items.push_back(Of(DeliveryItem::Unreadable(shown, UnreadCandidatesText(folder->second.size())), image));
      return;
    }
    // Its document may lie in the part of the archive that could not be read.
    if (!whole_) {
      items.push_back(
          Of(DeliveryItem::Unreadable(shown,
                                      "no product document of its folder names it in the part of the archive that "
                                      "could be read"),
             image));
      return;
    }
    items.push_back(DeliveryItem::LoneArchivedImage(archive_, image));
  }

  fs::path archive_;
  bool whole_;
  std::vector<ArchiveMember> members_;
  std::map<fs::path, std::map<fs::path, Document>> documents_;      // folder -> member -> document
  std::map<fs::path, std::map<fs::path, std::string>> unreadable_;  // folder -> member -> why
};

}  // namespace

std::optional<ArchiveMemberName> SplitArchiveMemberPath(const fs::path& path) {
  const std::string text = path.string();
  for (size_t at = text.find("!/"); at != std::string::npos; at = text.find("!/", at + 2)) {
    const fs::path archive = text.substr(0, at);
    std::error_code error;
    if (!IsArchiveName(archive) || !fs::is_regular_file(archive, error)) continue;
    const fs::path member = fs::path(text.substr(at + 2)).lexically_normal();
    return ArchiveMemberName{archive, member};
  }
  return std::nullopt;
}

std::vector<DeliveryItem> FindArchiveItems(const fs::path& archive, ArchiveBudget& budget) {
  return FindArchiveMemberItems(archive, std::nullopt, budget);
}

std::vector<DeliveryItem> FindArchiveMemberItems(const fs::path& archive, const std::optional<fs::path>& member,
                                                 ArchiveBudget& budget) {
  ArchiveListing listing = ReadArchive(archive, budget);
  ArchiveTree tree(archive, std::move(listing.members), listing.unreadable.empty());
  std::vector<DeliveryItem> items = tree.Items(member);
  if (member && items.empty() && listing.unreadable.empty()) {
    const std::optional<fs::path> inner = tree.ArchiveHolding(*member);
    const std::string why = inner ? "it lies in " + ArchiveMemberPath(archive, *inner).string() +
                                        ", an archive inside the archive, which is not read"
                                  : "no such member in the archive";
    items.push_back(tree.Of(DeliveryItem::Unreadable(ArchiveMemberPath(archive, *member), why), *member));
  }
  if (!listing.unreadable.empty()) {
    items.push_back(DeliveryItem::Unreadable(archive, "cannot read the archive: " + listing.unreadable));
  }
  return items;
}
