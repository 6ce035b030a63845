// The items of a delivery that arrives as an archive (archive_reader.h): what a walk of the same
// tree unpacked would give (delivery.h), by the same rules, with every member named
// "order.zip!/IMG_1/DIM_1.XML".
//
// Its DIMAP documents are classified as a folder's are (delivery_kind.h): a product document of the
// PHR_SENSOR or PNEO_SENSOR profile is a scene, presented to the plug-in through its extracted copy;
// the other DIMAP documents are skipped with what they are. An image belongs to the document of its
// own name, or to the product document of its folder whose data files name it; an image that belongs
// to no document is a scene of its own, handed by its member name, which the plug-in finds no
// support file for. A refused member, one that could not be read and an archive that could not be
// read (with libarchive's words) are unreadable.
#ifndef PLEIADES_HOST_PROGRAM_ARCHIVE_DELIVERY_H
#define PLEIADES_HOST_PROGRAM_ARCHIVE_DELIVERY_H

#include <filesystem>
#include <optional>
#include <vector>

#include "host/program/archive_reader.h"
#include "host/program/delivery.h"

// In: an archive, the run's budget. Out: its items in the order of its member names, as a folder's
// walk orders them.
std::vector<DeliveryItem> FindArchiveItems(const std::filesystem::path& archive,
                                           ArchiveBudget& budget = RunArchiveBudget());

// A member of an archive as the user names it, the way every output shows it: ARCHIVE!/MEMBER.
struct ArchiveMemberName {
  std::filesystem::path archive;  // an archive's name and a regular file
  std::filesystem::path member;   // relative, normalized
};

// In: a path that names no file. Out: the archive and member it names ("order.zip!/IMG_1"), when
// the part before a "!/" is an archive; nothing otherwise.
std::optional<ArchiveMemberName> SplitArchiveMemberPath(const std::filesystem::path& path);

// In: an archive, a member of it the user named (or nothing: all), the run's budget. Out: the items
// of the member: of a folder, those within it; of a document, its own; of an image, the scene of the
// document it belongs to, as for a named tile. "no such member in the archive" when none.
std::vector<DeliveryItem> FindArchiveMemberItems(const std::filesystem::path& archive,
                                                 const std::optional<std::filesystem::path>& member,
                                                 ArchiveBudget& budget = RunArchiveBudget());

#endif  // PLEIADES_HOST_PROGRAM_ARCHIVE_DELIVERY_H
