// The support file rule: directory part + root part + ".xml".
#include <array>
#include <optional>
#include <vector>

#include "plugin/support_file.h"

namespace {

using PathPartFunction = int32_t (*)(const ZkChar*, ZkChar*, int32_t, ErrorReport**);

// In: a toolkit path-part function, a name. Out: the whole part, or nothing when the toolkit
// cannot give it. A part too long for the 256-character buffer is fetched again with room for it,
// since the toolkit returns the full length of the part whether or not it fitted.
std::optional<std::u16string> PathPart(PathPartFunction part, const ZkChar* name, ErrorReport** err) {
  std::array<ZkChar, 256> buffer{};
  constexpr int32_t kSize = 255;
  const int32_t length = part(name, buffer.data(), kSize, err);
  if (length < 0) return std::nullopt;
  if (length < kSize) return std::u16string(buffer.data());
  std::vector<ZkChar> larger(static_cast<size_t>(length) + 1);
  if (part(name, larger.data(), length + 1, err) != length) return std::nullopt;
  return std::u16string(larger.data(), static_cast<size_t>(length));
}

}  // namespace

ZkChar* SupportFileName(const ZkChar* imageFileName, ErrorReport** err) {
  const std::optional<std::u16string> directory = PathPart(zkstr_GetPathPart, imageFileName, err);
  const std::optional<std::u16string> root = PathPart(zkstr_GetRootPart, imageFileName, err);
  if (!directory || !root) return nullptr;
  return zkstr_Sprintf(nullptr, u"%s%s.xml", err, directory->c_str(), root->c_str());
}
