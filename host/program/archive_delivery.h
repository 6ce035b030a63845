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
#include <vector>

#include "host/program/archive_reader.h"
#include "host/program/delivery.h"

// In: an archive, the run's budget. Out: its items in the order of its member names, as a folder's
// walk orders them.
std::vector<DeliveryItem> FindArchiveItems(const std::filesystem::path& archive,
                                           ArchiveBudget& budget = RunArchiveBudget());

#endif  // PLEIADES_HOST_PROGRAM_ARCHIVE_DELIVERY_H
