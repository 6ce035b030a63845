// The case-blind comparison of a document's root profile with the two sensor profiles.
#include <gtest/gtest.h>

#include <string>

#include "import/open_document.h"

using namespace pleiades;  // the plug-in's routines under test

namespace {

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
