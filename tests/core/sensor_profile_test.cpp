// The sensor-profile rule: which names name a profile, with case ignored through the global locale
// and with case respected, through the wide and the host-text overloads alike.
#include <gtest/gtest.h>

#include <locale>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/sensor_profile.h"

using namespace pleiades;  // the plug-in's routines under test

namespace {

constexpr std::optional<SensorProfile> kNone = std::nullopt;
constexpr std::optional<SensorProfile> kPhr = SensorProfile::kPleiades;
constexpr std::optional<SensorProfile> kPneo = SensorProfile::kPleiadesNeo;

// The global locale set to the first of names the machine has, for the scope; Name() empty when none.
class GlobalLocale {
 public:
  explicit GlobalLocale(const std::vector<const char*>& names) {
    for (const char* name : names) {
      try {
        previous_ = std::locale::global(std::locale(name));
        name_ = name;
        return;
      } catch (const std::runtime_error&) {
      }
    }
  }
  ~GlobalLocale() {
    if (!name_.empty()) std::locale::global(previous_);
  }
  GlobalLocale(const GlobalLocale&) = delete;
  GlobalLocale& operator=(const GlobalLocale&) = delete;
  const std::string& Name() const { return name_; }

 private:
  std::locale previous_;
  std::string name_;
};

struct ProfileCaseRow {
  std::u16string name;
  std::optional<SensorProfile> ignoringCase;  // in every locale
  std::optional<SensorProfile> respectingCase;
};

// The same answer through both overloads (host text and wide text).
void ExpectParsed(const ProfileCaseRow& row, const std::string& locale) {
  const std::wstring wide(row.name.begin(), row.name.end());
  for (ProfileCase match : {ProfileCase::kIgnored, ProfileCase::kRespected}) {
    const std::optional<SensorProfile> expected =
        match == ProfileCase::kIgnored ? row.ignoringCase : row.respectingCase;
    const char* how = match == ProfileCase::kIgnored ? "ignoring case" : "respecting case";
    EXPECT_EQ(ParseSensorProfile(row.name.c_str(), match), expected) << how << ", host text, locale " << locale;
    EXPECT_EQ(ParseSensorProfile(wide, match), expected) << how << ", wide text, locale " << locale;
  }
}

TEST(ParseSensorProfile, NamesTheTwoProfilesInEveryLocale) {
  const ProfileCaseRow rows[] = {
      {u"PHR_SENSOR", kPhr, kPhr},
      {u"PNEO_SENSOR", kPneo, kPneo},
      {u"phr_sensor", kPhr, kNone},
      {u"Pneo_Sensor", kPneo, kNone},
      {u"pHR_SENSOR", kPhr, kNone},
      {u"PHR_SENSOR ", kNone, kNone},
      {u" PNEO_SENSOR", kNone, kNone},
      {u"PHR_SENSO", kNone, kNone},
      {u"PNEO_SENSORS", kNone, kNone},
      {u"PHR", kNone, kNone},
      {u"S6_SENSOR", kNone, kNone},
      {u"PHR-SENSOR", kNone, kNone},
      {u"", kNone, kNone},
      {u"PHR_SENSOR\u0301", kNone, kNone},
  };
  // The Turkish locale maps "i" onto a dotted capital: no profile name has one, so nothing changes.
  const std::vector<std::vector<const char*>> locales = {
      {"C"}, {"C.UTF-8", "C.utf8", "en_US.UTF-8"}, {"tr_TR.UTF-8", "tr_TR.utf8"}};
  for (const std::vector<const char*>& names : locales) {
    const GlobalLocale locale(names);
    if (locale.Name().empty()) continue;  // the machine lacks it; the "C" locale is always there
    for (const ProfileCaseRow& row : rows) ExpectParsed(row, locale.Name());
  }
  EXPECT_EQ(ParseSensorProfile(static_cast<const ZkChar*>(nullptr), ProfileCase::kIgnored), kNone);
  EXPECT_EQ(ParseSensorProfile(static_cast<const ZkChar*>(nullptr), ProfileCase::kRespected), kNone);
}

// The case-blind test is the global locale's: a UTF-8 locale maps the long s (U+017F) onto "S", the
// "C" locale leaves it alone. Case respected, it is never an "S".
TEST(ParseSensorProfile, IgnoresCaseThroughTheGlobalLocale) {
  const std::u16string longS = u"PHR_\u017FENSOR";
  {
    const GlobalLocale locale({"C"});
    ExpectParsed({longS, kNone, kNone}, locale.Name());
  }
  const GlobalLocale locale({"C.UTF-8", "C.utf8", "en_US.UTF-8", "en_US.utf8"});
  if (locale.Name().empty()) GTEST_SKIP() << "no UTF-8 locale on this machine";
  ExpectParsed({longS, kPhr, kNone}, locale.Name());
  ExpectParsed({u"pneo_\u017Fensor", kPneo, kNone}, locale.Name());
}

TEST(SensorProfileName, IsTheNameATreeHolds) {
  EXPECT_EQ(std::u16string(SensorProfileName(SensorProfile::kPleiades)), u"PHR_SENSOR");
  EXPECT_EQ(std::u16string(SensorProfileName(SensorProfile::kPleiadesNeo)), u"PNEO_SENSOR");
}

TEST(EqualsIgnoringCase, ComparesWholeStringsWithoutCase) {
  struct Case {
    std::wstring a, b;
    bool equal;
  };
  for (const Case& c :
       {Case{L"PHR_SENSOR", L"PHR_SENSOR", true}, Case{L"phr_sensor", L"PHR_SENSOR", true},
        Case{L"Pneo_Sensor", L"PNEO_SENSOR", true}, Case{L"PHR_SENSOR ", L"PHR_SENSOR", false},
        Case{L"PHR_SENSO", L"PHR_SENSOR", false}, Case{L"PHR_SENSOR", L"PNEO_SENSOR", false}, Case{L"", L"", true}}) {
    EXPECT_EQ(EqualsIgnoringCase(c.a, c.b), c.equal);
  }
}

}  // namespace
