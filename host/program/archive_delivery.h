// The items of a delivery that arrives as an archive (archive_reader.h): what a walk of the same
// tree unpacked would give (delivery.h), by the same rules, with every member named
// "order.zip!/IMG_1/DIM_1.XML".
//
// Its DIMAP documents are classified as a folder's are (delivery_kind.h): a product document of the
// PHR_SENSOR or PNEO_SENSOR profile is a scene, presented to the plug-in through its extracted copy;
// the other DIMAP documents are skipped with what they are. An image belongs to the document of its
// own name, or to the product document of its folder whose data files name it; an image that belongs
// to no document is a scene of its own, handed by a name beneath the archive, beside which the
// plug-in finds no support file. An archive inside the archive is named and skipped, never read. A
// refused member, one that could not be read and an archive that could not be read (with
// libarchive's words) are unreadable.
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

// In: a path that names no file (the user's operand, written as every output shows a member:
// ARCHIVE!/MEMBER). Out: the archive and member it names ("order.zip!/IMG_1"), when the part before
// a "!/" is an archive; nothing otherwise.
std::optional<ArchiveMemberName> SplitArchiveMemberPath(const std::filesystem::path& path);

// In: an archive, a member of it the user named (or nothing: all), the run's budget. Out: the items
// of the member: of a folder, those within it; of a document, its own; of an image, the scene of the
// document it belongs to, as for a named tile; of an archive inside it, that it is not read. "no such
// member in the archive" when none.
std::vector<DeliveryItem> FindArchiveMemberItems(const std::filesystem::path& archive,
                                                 const std::optional<std::filesystem::path>& member,
                                                 ArchiveBudget& budget = RunArchiveBudget());

#endif  // PLEIADES_HOST_PROGRAM_ARCHIVE_DELIVERY_H
