#include "core/sensor_profile.h"

#include <locale>
#include <string_view>

namespace pleiades {

namespace {

struct ProfileNames {
  SensorProfile profile;
  std::u16string_view name;
};
// In the order they are tried.
constexpr ProfileNames kProfiles[] = {
    {SensorProfile::kPleiades, u"PHR_SENSOR"},
    {SensorProfile::kPleiadesNeo, u"PNEO_SENSOR"},
};

// The upper-case mapping of the wide ctype facet of a copy of the global locale, for wide and UTF-16
// text alike (a UTF-16 unit of a character outside the basic plane is a surrogate: it maps to itself).
template <typename A, typename B>
bool SameIgnoringCase(std::basic_string_view<A> a, std::basic_string_view<B> b) noexcept {
  if (a.size() != b.size()) return false;
  const std::locale locale;  // a copy of the global locale; every locale has the wide ctype facet
  const auto& ctype = std::use_facet<std::ctype<wchar_t>>(locale);
  for (size_t i = 0; i < a.size(); ++i) {
    if (ctype.toupper(static_cast<wchar_t>(a[i])) != ctype.toupper(static_cast<wchar_t>(b[i]))) return false;
  }
  return true;
}

template <typename A, typename B>
bool Same(std::basic_string_view<A> a, std::basic_string_view<B> b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (static_cast<char32_t>(a[i]) != static_cast<char32_t>(b[i])) return false;
  }
  return true;
}

template <typename Char>
std::optional<SensorProfile> Parse(std::basic_string_view<Char> name, ProfileCase match) noexcept {
  for (const ProfileNames& known : kProfiles) {
    const bool matches = match == ProfileCase::kIgnored ? SameIgnoringCase(name, known.name) : Same(name, known.name);
    if (matches) return known.profile;
  }
  return std::nullopt;
}

}  // namespace

std::optional<SensorProfile> ParseSensorProfile(const std::wstring& name, ProfileCase match) noexcept {
  return Parse(std::wstring_view(name), match);
}

std::optional<SensorProfile> ParseSensorProfile(const ZkChar* name, ProfileCase match) noexcept {
  if (name == nullptr) return std::nullopt;
  return Parse(std::u16string_view(name), match);
}

const ZkChar* SensorProfileName(SensorProfile profile) noexcept {
  for (const ProfileNames& known : kProfiles) {
    if (known.profile == profile) return known.name.data();
  }
  return nullptr;
}

bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b) noexcept {
  return SameIgnoringCase(std::wstring_view(a), std::wstring_view(b));
}

}  // namespace pleiades
