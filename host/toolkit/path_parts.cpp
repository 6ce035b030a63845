// Parts of a file name: directory (with its trailing separator), root and extension.
// Both '/' and '\' separate directories. A dot that starts the file name (".hidden") belongs
// to the root, so such a name has no extension; "name." has an empty extension.
#include <algorithm>
#include <string_view>

#include "host/toolkit/toolkit_report.h"

namespace {

struct NameParts {
  std::u16string_view path;
  std::u16string_view root;
  std::u16string_view ext;
};

// In: a file name. Out: its three parts, views into name.
NameParts SplitName(std::u16string_view name) {
  const size_t separator = name.find_last_of(u"/\\");
  const size_t fileStart = separator == std::u16string_view::npos ? 0 : separator + 1;
  const std::u16string_view file = name.substr(fileStart);
  const size_t dot = file.rfind(u'.');
  if (dot == std::u16string_view::npos || dot == 0) return {name.substr(0, fileStart), file, {}};
  return {name.substr(0, fileStart), file.substr(0, dot), file.substr(dot + 1)};
}

// In: a part, the caller's buffer of size characters. Out: the part (or, when it does not fit,
// an empty string and a report) in buffer; the result is the part's length either way.
int32_t WritePart(std::u16string_view part, ZkChar* buffer, int32_t size, ErrorReport** err, const ZkChar* function) {
  const auto length = static_cast<int32_t>(part.size());
  if (buffer == nullptr || size <= length) {
    if (buffer != nullptr && size > 0) buffer[0] = 0;
    zktoolkit::Report(err, function, __LINE__, u"Buffer too small for the part of the file name.");
    return length;
  }
  std::copy(part.begin(), part.end(), buffer);
  buffer[length] = 0;
  return length;
}

std::u16string_view NameOrEmpty(const ZkChar* name) { return name == nullptr ? std::u16string_view() : name; }

}  // namespace

extern "C" int32_t zkstr_GetPathPart(const ZkChar* name, ZkChar* buffer, int32_t size, ErrorReport** err) {
  return WritePart(SplitName(NameOrEmpty(name)).path, buffer, size, err, u"GetPathPart");
}

extern "C" int32_t zkstr_GetRootPart(const ZkChar* name, ZkChar* buffer, int32_t size, ErrorReport** err) {
  return WritePart(SplitName(NameOrEmpty(name)).root, buffer, size, err, u"GetRootPart");
}

extern "C" int32_t zkstr_GetExtPart(const ZkChar* name, ZkChar* buffer, int32_t size, ErrorReport** err) {
  return WritePart(SplitName(NameOrEmpty(name)).ext, buffer, size, err, u"GetExtPart");
}
