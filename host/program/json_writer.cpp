/*
 * Appends JSON to the caller's string piece by piece, keeping two flags instead of a stack: first_
 * means no element stands yet in the open container, afterKey_ that a key's colon was just
 * written. Keys and values pass through Separate, which derives the comma from those flags. The
 * closing calls skip it but clear first_, since a closed container is itself an element of its
 * parent. Balancing the calls is left to the caller.
 */
#include "host/program/json_writer.h"

#include <charconv>
#include <cmath>

JsonWriter::JsonWriter(std::string& out) : out_(out) {}

JsonWriter::~JsonWriter() = default;

void JsonWriter::Separate() {
  // For {"a":1,"b":2}: first_ spares "a" its comma, afterKey_ spares 1, and "b" finds both false
  // and gets one.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!first_) out_ += ',';
  first_ = false;
}

JsonWriter::Serializer& JsonWriter::Escaper() {
  if (serializer_ == nullptr) {
    serializer_ = std::make_unique<Serializer>(nlohmann::detail::output_adapter<char, std::string>(out_), ' ',
                                               nlohmann::ordered_json::error_handler_t::replace);
  }
  return *serializer_;
}

void JsonWriter::BeginObject() {
  Separate();
  out_ += '{';
  first_ = true;
}

void JsonWriter::EndObject() {
  out_ += '}';
  first_ = false;
}

void JsonWriter::BeginArray() {
  Separate();
  out_ += '[';
  first_ = true;
}

void JsonWriter::EndArray() {
  out_ += ']';
  first_ = false;
}

void JsonWriter::Key(std::string_view name) {
  String(name);
  out_ += ':';
  afterKey_ = true;
}

void JsonWriter::Null() {
  Separate();
  out_ += "null";
}

void JsonWriter::Integer(int64_t value) {
  Separate();
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
}

void JsonWriter::Number(double value) {
  // Null calls Separate itself, so this branch must come before the call below, or a second comma
  // could be written.
  if (!std::isfinite(value)) {
    Null();
    return;
  }
  Separate();
  char buffer[64];
  const char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, static_cast<std::size_t>(end - buffer));
}

void JsonWriter::String(std::string_view text) {
  Separate();
  // Printable ASCII but the quote and the backslash stands as it is; anything else takes the
  // library's escaping, which alone knows its rules for controls and bad UTF-8.
  bool plain = true;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7e || c == '"' || c == '\\') {
      plain = false;
      break;
    }
  }
  if (plain) {
    out_ += '"';
    out_ += text;
    out_ += '"';
  } else {
    Escaper().dump(nlohmann::ordered_json(std::string(text)), false, false, 0);
  }
}

void JsonWriter::Text(const ZkChar* text) {
  if (text == nullptr) {
    Null();
    return;
  }
  String(zktxt::ToUtf8(text));
}

void JsonWriter::Value(const nlohmann::ordered_json& value) {
  Separate();
  Escaper().dump(value, false, false, 0);
}
