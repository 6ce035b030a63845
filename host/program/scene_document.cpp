#include "host/program/scene_document.h"

#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "host/program/dimap_head.h"
#include "host/program/user_file.h"

namespace fs = std::filesystem;

SceneDocument ReadSceneDocument(const fs::path& fieldsFrom, const DeliveryFile& namedOf) {
  SceneDocument read;
  const fs::path readable = namedOf.Empty() ? fs::path() : namedOf.Readable();
  if (fieldsFrom.empty() || namedOf.Empty() || readable != fieldsFrom) {
    if (!fieldsFrom.empty()) read.fields = ReadDimapHead(fieldsFrom, true).fields;
    if (!namedOf.Empty()) read.files = ReadNamedFiles(namedOf);
    return read;
  }
  std::string bytes;
  try {
    bytes = ReadUserFile(readable);
  } catch (const UnreadableFile& error) {
    read.files.unreadable = error.what();
    // A document too large to be read whole still gives its fields as far as the cap.
    read.fields = ReadDimapHead(fieldsFrom, true).fields;
    return read;
  }
  // Asked before the parse, which changes the bytes in place.
  const bool dimap = MayBeDimapDocument(bytes);
  pugi::xml_document xml;
  const bool parsed =
      static_cast<bool>(xml.load_buffer_inplace(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_pi));
  const pugi::xml_node root = xml.document_element();
  if (dimap && std::string_view(root.name()) == kDimapRoot) read.fields = ReadDocumentFields(root);
  read.files = NamedFilesOf(xml, parsed, namedOf);
  return read;
}
