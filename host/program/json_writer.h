// JSON text written straight into a string, as one dump of the same values would write it:
// nlohmann's dump(-1) with error_handler_t::replace. Numbers go through nlohmann's own shortest
// round-trip formatting (NaN and infinities as null, an integral double with ".0"), strings through
// its escaping (each byte of a bad UTF-8 sequence a U+FFFD). No tree of values is built on the way.
//
// The caller names the structure: Key before each member of an object, a value (or Begin...End)
// after it; the commas are the writer's.
#ifndef PLEIADES_HOST_PROGRAM_JSON_WRITER_H
#define PLEIADES_HOST_PROGRAM_JSON_WRITER_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/toolkit/host_extras.h"

class JsonWriter {
 public:
  // Appends to out, which outlives the writer.
  explicit JsonWriter(std::string& out);
  ~JsonWriter();
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The name of the next member of the open object.
  void Key(std::string_view name);

  void Null();
  void Integer(int64_t value);
  // A double; null when NaN or infinite.
  void Number(double value);
  // UTF-8 (or not quite: bad sequences are replaced).
  void String(std::string_view text);
  // A host string as UTF-8; null for null.
  void Text(const ZkChar* text);
  // Any value, as nlohmann dumps it.
  void Value(const nlohmann::ordered_json& value);

 private:
  using Serializer = nlohmann::detail::serializer<nlohmann::ordered_json>;

  // The comma before a value or a key, unless it opens its container or follows its key.
  void Separate();
  Serializer& Escaper();

  std::string& out_;
  bool first_ = true;
  bool afterKey_ = false;
  std::unique_ptr<Serializer> serializer_;  // made on first need
};

#endif  // PLEIADES_HOST_PROGRAM_JSON_WRITER_H
