// The DIMAP documents of one folder, as the walk needs them: each file's head read once
// (dimap_head.h), the files a product document names read only when an image or a component of the
// folder asks.
#ifndef PLEIADES_HOST_PROGRAM_FOLDER_DOCUMENTS_H
#define PLEIADES_HOST_PROGRAM_FOLDER_DOCUMENTS_H

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/program/delivery_kind.h"
#include "host/program/dimap_head.h"

class FolderDocuments {
 public:
  // In: a folder. Reads the head of every regular file in it that is not named as an image. Folders
  // may be read so on several threads at once; what is asked of one afterwards, on one thread.
  explicit FolderDocuments(const std::filesystem::path& folder);

  // The folder's entries in name order, as its heads were read (each path the folder as given, then
  // the name); null when the folder could not be listed to its end.
  const std::vector<std::filesystem::directory_entry>* Listing() const { return listed_ ? &listing_ : nullptr; }

  // Why a file of the folder could not be read; "" for one that could.
  std::string FindUnreadable(const std::filesystem::path& file) const;

  // A file of the folder that might name an image but could not be read, and why ("Permission
  // denied").
  struct UnreadFile {
    std::filesystem::path file;
    std::string why;
  };
  // For an image that no product document names: the files of the folder that might name it but
  // could not be read (whose heads could not be read, then the product documents that could not be
  // read whole), each in name order; found once for the folder, however many images ask.
  const std::vector<UnreadFile>& UnreadCandidates();

  // What DIMAP document a file of the folder is; kNone for another file.
  DimapKind FindKind(const std::filesystem::path& file) const;

  // The METADATA_PROFILE of a DIMAP document of the folder; "" for another file.
  std::string FindProfile(const std::filesystem::path& file) const;

  // The product document whose data files name image, if any; of two that name it, the original
  // (FindOriginalOf).
  std::optional<std::filesystem::path> FindProductOfImage(const std::filesystem::path& image);

  // The scene whose components name the file, or (an RPC model) the DIM_ document of the same name;
  // never a duplicate.
  std::optional<std::filesystem::path> FindSceneOfComponent(const std::filesystem::path& file, DimapKind fileKind);

  // In: a scene document of the folder. Out: the scene document of the folder it duplicates, or
  // nothing. Two scene documents that name a tile in common, one that is there, are one scene twice
  // (a copy such as "DIM_X (1).XML" beside DIM_X.XML); the original is the one whose name its tiles carry
  // (DIM_X.XML for IMG_X_R1C1.JP2), else the shorter name, else the first by name. The data files
  // of the folder's scene documents are read for it only when the folder holds more than one, and
  // an image or a folder.
  std::optional<std::filesystem::path> FindOriginalOf(const std::filesystem::path& document);

 private:
  const ProductFiles& ReadFilesOf(const std::filesystem::path& document);
  void PairDuplicates();

  struct Entry {
    DimapKind kind;
    std::string profile;
  };
  std::vector<std::filesystem::directory_entry> listing_;
  bool listed_ = false;  // listing_ holds every entry
  std::map<std::filesystem::path, Entry> documents_;
  std::map<std::filesystem::path, std::string> unreadable_;  // file -> why it could not be read
  std::map<std::filesystem::path, ProductFiles> files_;
  bool mayHoldTiles_ = false;  // it holds an image or a folder
  bool paired_ = false;
  std::optional<std::vector<UnreadFile>> unreadCandidates_;
  std::map<std::filesystem::path, std::filesystem::path> originals_;  // duplicate -> the document it duplicates
};

#endif  // PLEIADES_HOST_PROGRAM_FOLDER_DOCUMENTS_H
