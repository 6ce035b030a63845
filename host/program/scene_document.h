// What a scene's worker reads of its product document: the fields the catalog shows
// (document_fields.h) and the files it names (named_files.h), from one reading and one parse when
// both come from the same file. The walk reads only the heads of the documents; this is read when
// the scene's turn comes, through user_file.h.
#ifndef PLEIADES_HOST_PROGRAM_SCENE_DOCUMENT_H
#define PLEIADES_HOST_PROGRAM_SCENE_DOCUMENT_H

#include <filesystem>
#include <optional>

#include "host/program/document_fields.h"
#include "host/program/named_files.h"

struct SceneDocument {
  // What the document holds of the fields; nothing when none were asked for, or it is no DIMAP
  // document that can be read.
  std::optional<DocumentFields> fields;
  NamedFiles files;  // not read (read false) when none were asked for
};

// In: the file the scene's fields are read from (DeliveryItem::fieldsFrom; empty: none wanted), the
// document whose named files are wanted (an archive's member is read from its extracted copy; empty:
// none wanted). Out: both, as ReadDimapHead(fieldsFrom, true) and ReadNamedFiles(namedOf) give them,
// with the same errors; the file is read once and parsed once when both name it.
SceneDocument ReadSceneDocument(const std::filesystem::path& fieldsFrom, const DeliveryFile& namedOf);

#endif  // PLEIADES_HOST_PROGRAM_SCENE_DOCUMENT_H
