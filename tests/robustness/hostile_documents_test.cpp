// Hostile support files, made at run time from a real PHR document and the PNEO sample: each must
// end in a clear answer through the whole road. Refused ones fail every load with the cause
// printed once per load and one report to the caller; acceptable ones load completely. Every
// block of the host heap comes back either way (checked by the road).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/robustness/road_fixture.h"
#include "tests/support/heap_accounting.h"
#include "tests/support/temp_folder.h"

namespace {

// Throws MissingRealDocument in a clone without the real documents; the cases built on it then skip.
struct MissingRealDocument {};
const std::string& RealPhr() {
  if (!RealDocumentsPresent()) throw MissingRealDocument{};
  static const std::string bytes = ReadBytes(RealPhrDocument());
  return bytes;
}

const std::string& Pneo() {
  static const std::string bytes = ReadBytes(PneoSample());
  return bytes;
}

// The document with the text of the first <element> (attributes kept) after the first occurrence
// of `after` replaced by text.
std::string WithText(const std::string& document, const std::string& element, const std::string& text,
                     const std::string& after = "") {
  const size_t open = document.find("<" + element, document.find(after));
  const size_t start = document.find('>', open) + 1;
  const size_t end = document.find("</" + element + ">", start);
  if (open == std::string::npos || end == std::string::npos) throw std::logic_error("no element " + element);
  return document.substr(0, start) + text + document.substr(end);
}

// The document with content put right after the first occurrence of marker.
std::string WithAfter(const std::string& document, const std::string& marker, const std::string& content) {
  const size_t at = document.find(marker);
  if (at == std::string::npos) throw std::logic_error("no marker " + marker);
  return document.substr(0, at + marker.size()) + content + document.substr(at + marker.size());
}

// The document with the whole first <element>...</element> replaced by content.
std::string WithElement(const std::string& document, const std::string& element, const std::string& content) {
  const size_t open = document.find("<" + element + ">");
  const std::string close = "</" + element + ">";
  const size_t end = document.find(close, open);
  if (open == std::string::npos || end == std::string::npos) throw std::logic_error("no element " + element);
  return document.substr(0, open) + content + document.substr(end + close.size());
}

// The document after its XML declaration: what follows it may carry a document type declaration.
std::string AfterDeclaration(const std::string& document) { return document.substr(document.find("?>") + 2); }

// A PNEO sample whose quaternion list holds `count` quaternions, 10 microseconds apart, around the scene.
std::string WithQuaternions(int count) {
  std::string list = "<Quaternion_List>";
  list.reserve(static_cast<size_t>(count) * 100 + 64);
  char entry[160];
  for (int i = 0; i < count; ++i) {
    const int micro = i * 10;
    std::snprintf(entry, sizeof entry,
                  "<Quaternion><Q0>0.5</Q0><Q1>0.5</Q1><Q2>0.5</Q2><Q3>0.5</Q3>"
                  "<TIME>2023-09-20T10:47:%02d.%06dZ</TIME></Quaternion>",
                  55 + micro / 1000000, micro % 1000000);
    list += entry;
  }
  return WithElement(Pneo(), "Quaternion_List", list + "</Quaternion_List>");
}

std::string Utf16LittleEndianWithBom(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

std::string PseudoRandomBytes(size_t count) {
  std::string out(count, '\0');
  uint32_t state = 12345;
  for (char& c : out) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  return out;
}

std::string BillionLaughs() {
  std::string doctype = "<!DOCTYPE Dimap_Document [\n<!ENTITY lol0 \"lol\">\n";
  for (int i = 1; i <= 9; ++i) {
    doctype += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) doctype += "&lol" + std::to_string(i - 1) + ";";
    doctype += "\">\n";
  }
  doctype += "]>\n";
  return "<?xml version=\"1.0\"?>\n" + doctype + AfterDeclaration(WithText(RealPhr(), "SPECTRAL_PROCESSING", "&lol9;"));
}

std::string DeeplyNested(int depth) {
  std::string nest;
  nest.reserve(static_cast<size_t>(depth) * 7);
  for (int i = 0; i < depth; ++i) nest += "<a>";
  for (int i = 0; i < depth; ++i) nest += "</a>";
  return WithAfter(RealPhr(), "</Metadata_Identification>", nest);
}

std::string OnOneVeryLongLine() {
  std::string line;
  for (char c : RealPhr()) line += (c == '\n' || c == '\r') ? ' ' : c;
  return WithAfter(line, "</Metadata_Identification>", "<Padding>" + std::string(20u << 20, 'x') + "</Padding>");
}

enum class Answer {
  kLoads,              // a tree and a record
  kTreeWithoutRecord,  // a tree, but the record is refused with a report saying why
  kRefused,            // no tree: each load prints its cause
};

struct Hostile {
  const char* name;
  std::function<std::string()> document;
  Answer answer;
  std::vector<std::string> cause;  // what each printed line of a refused document must say
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Hostile& hostile, std::ostream* out) { *out << hostile.name; }

std::string HostileName(const testing::TestParamInfo<Hostile>& hostile) { return hostile.param.name; }

void ExpectAnswer(const RoadOutcome& outcome, Answer answer, const std::vector<std::string>& cause) {
  EXPECT_TRUE(outcome.violations.empty()) << Describe(outcome);
  if (answer == Answer::kLoads) {
    EXPECT_EQ(outcome.valid, 1) << Describe(outcome);
    EXPECT_TRUE(outcome.extracted && outcome.parameters && outcome.parametersFromBareHandle) << Describe(outcome);
    EXPECT_TRUE(outcome.printed.empty()) << Describe(outcome);
    return;
  }
  if (answer == Answer::kTreeWithoutRecord) {
    EXPECT_TRUE(outcome.extracted && !outcome.parameters && !outcome.parametersFromBareHandle) << Describe(outcome);
    ASSERT_FALSE(outcome.parametersReport.empty()) << Describe(outcome);
    for (const std::string& words : cause)
      EXPECT_NE(outcome.parametersReport[0].find(words), std::string::npos) << words;
    return;
  }
  EXPECT_FALSE(outcome.extracted) << Describe(outcome);
  EXPECT_FALSE(outcome.parametersFromBareHandle) << Describe(outcome);
  // One printed cause for each of the two loads (extraction, and the handle without a tree).
  ASSERT_EQ(outcome.printed.size(), 2u) << Describe(outcome);
  for (const std::string& line : outcome.printed) {
    for (const std::string& words : cause) EXPECT_NE(line.find(words), std::string::npos) << words << "\n" << line;
  }
}

class HostileDocument : public testing::TestWithParam<Hostile> {};

TEST_P(HostileDocument, EndsInAClearAnswer) {
  std::string document;
  try {
    document = GetParam().document();
  } catch (const MissingRealDocument&) {
    GTEST_SKIP() << RealDocumentsMissing();
  }
  ExpectAnswer(RunRoadOn(document), GetParam().answer, GetParam().cause);
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, HostileDocument,
    testing::Values(
        Hostile{"Empty", [] { return std::string(); }, Answer::kRefused, {"malformed XML", "at byte 0"}},
        Hostile{"Binary", [] { return PseudoRandomBytes(4096); }, Answer::kRefused, {"malformed XML"}},
        Hostile{"NotDimap",
                [] { return std::string("<html><body>hello</body></html>"); },
                Answer::kRefused,
                {"not a DIMAP document", "<html>"}},
        Hostile{"Utf8WithBom", [] { return "\xEF\xBB\xBF" + RealPhr(); }, Answer::kLoads, {}},
        Hostile{"Utf16WithBom", [] { return Utf16LittleEndianWithBom(RealPhr()); }, Answer::kLoads, {}},
        Hostile{"MismatchedTag",
                [] { return WithAfter(RealPhr(), "<NCOLS>", "9299</NCOL><NCOLS>"); },
                Answer::kRefused,
                {"malformed XML", "at byte", "line"}},
        // Entities are never expanded: the reference stays as written, a mode no sensor has.
        Hostile{"BillionLaughs", BillionLaughs, Answer::kLoads, {}},
        Hostile{"NestedAMillionDeep", [] { return DeeplyNested(1000000); }, Answer::kLoads, {}},
        Hostile{"OneVeryLongLine", OnOneVeryLongLine, Answer::kLoads, {}},
        // Found by the fuzz target of the whole road: a footprint of fewer than four corners.
        Hostile{"TwoFootprintVertices",
                [] { return WithElement(WithElement(RealPhr(), "Vertex", ""), "Vertex", ""); },
                Answer::kTreeWithoutRecord,
                {"fewer than four vertices"}},
        // Empty lists load as a count of 0; the generic parameters refuse them.
        Hostile{"NoFootprintVertices",
                [] { return WithElement(Pneo(), "Dataset_Extent", ""); },
                Answer::kTreeWithoutRecord,
                {"fewer than four vertices"}},
        Hostile{"NoEphemerisPoints",
                [] { return WithText(Pneo(), "Point_List", ""); },
                Answer::kTreeWithoutRecord,
                {"Ephemeris has no points"}},
        Hostile{"ProfileWithTrailingBlanks",
                [] { return WithText(RealPhr(), "METADATA_PROFILE", "PHR_SENSOR  "); },
                Answer::kRefused,
                {"DimapDocument cannot be read"}},
        Hostile{"ColumnsNotANumber",
                [] { return WithText(RealPhr(), "NCOLS", "9299x"); },
                Answer::kRefused,
                {"NCOLS", "9299x"}},
        Hostile{"LinePeriodNotANumber",
                [] { return WithText(RealPhr(), "LINE_PERIOD", "fast"); },
                Answer::kRefused,
                {"LINE_PERIOD", "fast"}},
        Hostile{"PositionWithAWord",
                [] { return WithText(RealPhr(), "LOCATION_XYZ", "203767.77 5565030.57 three"); },
                Answer::kRefused,
                {"LOCATION_XYZ", "three"}},
        Hostile{"CoefficientsWithAWord",
                [] { return WithText(RealPhr(), "COEFFICIENTS", "-0.35 0.0008 zz 2.7e-06"); },
                Answer::kRefused,
                {"COEFFICIENTS", "zz"}},
        Hostile{"EmptyLongitude", [] { return WithText(RealPhr(), "LON", ""); }, Answer::kRefused, {"LON"}},
        Hostile{"LinePeriodNaN",
                [] { return WithText(RealPhr(), "LINE_PERIOD", "nan"); },
                Answer::kRefused,
                {"LINE_PERIOD", "nan"}},
        Hostile{"FocalLengthInfinite",
                [] { return WithText(RealPhr(), "FOCAL_LENGTH", "inf"); },
                Answer::kRefused,
                {"FOCAL_LENGTH", "inf"}},
        Hostile{"OffsetMinusInfinity",
                [] { return WithText(RealPhr(), "OFFSET", "-infinity"); },
                Answer::kRefused,
                {"OFFSET", "-infinity"}},
        Hostile{"LatitudeNaN", [] { return WithText(RealPhr(), "LAT", "NaN"); }, Answer::kRefused, {"LAT", "NaN"}},
        Hostile{"LinePeriodOverflowing",
                [] { return WithText(RealPhr(), "LINE_PERIOD", "1e999"); },
                Answer::kRefused,
                {"LINE_PERIOD", "1e999"}},
        Hostile{"RowsBeyondInt32",
                [] { return WithText(RealPhr(), "NROWS", "2147483648"); },
                Answer::kRefused,
                {"NROWS", "2147483648"}},
        Hostile{"PixelOriginBelowInt32",
                [] { return WithText(RealPhr(), "PIXEL_ORIGIN", "-2147483649"); },
                Answer::kRefused,
                {"PIXEL_ORIGIN", "-2147483649"}},
        Hostile{"BitsWithTwentyDigits",
                [] { return WithText(RealPhr(), "NBITS", "99999999999999999999"); },
                Answer::kRefused,
                {"NBITS", "99999999999999999999"}},
        Hostile{"ReferenceTimeWithoutSeconds",
                [] { return WithText(RealPhr(), "START", "2025-01-19T05:07"); },
                Answer::kRefused,
                {"2025-01-19T05:07"}},
        Hostile{"EphemerisTimeWithoutTime",
                [] { return WithAfter(RealPhr(), "<Point>", "<TIME>2025-01-19</TIME>"); },
                Answer::kRefused,
                {"2025-01-19"}},
        Hostile{"QuaternionTimeWithoutDate",
                [] { return WithText(Pneo(), "TIME", "10:47:56.0", "<Quaternion>"); },
                Answer::kRefused,
                {"10:47:56.0"}},
        // Found by the fuzz target of the whole road: day numbers and hour differences beyond 32 bits.
        Hostile{"ReferenceYearBeyondTheCalendar",
                [] { return WithText(RealPhr(), "START", "20246813-01-19T05:07:24.7242105Z"); },
                Answer::kRefused,
                {"20246813-01-19T05:07:24.7242105Z", "out of range"}},
        Hostile{"QuaternionHourAtTheInt32Minimum",
                [] { return WithText(Pneo(), "TIME", "2023-09-20T-2147483648:47:56.0Z", "<Quaternion>"); },
                Answer::kRefused,
                {"2023-09-20T-2147483648:47:56.0Z", "out of range"}},
        Hostile{"AMillionQuaternions", [] { return WithQuaternions(1000000); }, Answer::kRefused, {"limit"}},
        Hostile{"HalfAMillionQuaternions", [] { return WithQuaternions(500000); }, Answer::kLoads, {}}),
    HostileName);

// A host heap may give null for zero bytes, which an empty list's array then holds: the whole road
// answers as it does with a block of its own.
TEST(HostileDocument, AHeapGivingNullForZeroBytesChangesNoAnswer) {
  const Hostile cases[] = {
      {"sample", Pneo, Answer::kLoads, {}},
      {"no footprint vertices",
       [] { return WithElement(Pneo(), "Dataset_Extent", ""); },
       Answer::kTreeWithoutRecord,
       {"fewer than four vertices"}},
      {"no ephemeris points",
       [] { return WithText(Pneo(), "Point_List", ""); },
       Answer::kTreeWithoutRecord,
       {"Ephemeris has no points"}},
      {"neither",
       [] { return WithText(WithElement(Pneo(), "Dataset_Extent", ""), "Point_List", ""); },
       Answer::kTreeWithoutRecord,
       {"fewer than four vertices"}},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string document = c.document();
    const NullForZeroBytes nullForZeroBytes;
    ExpectAnswer(RunRoadOn(document), c.answer, c.cause);
  }
}

// Every 1 KiB of a real document: each cut is refused as a document cut short.
TEST(HostileDocument, EveryTruncationOfARealDocumentIsRefused) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const std::string& whole = RealPhr();
  for (size_t size = 1024; size < whole.size(); size += 1024) {
    SCOPED_TRACE("cut after " + std::to_string(size) + " bytes");
    ExpectAnswer(RunRoadOn(std::string_view(whole).substr(0, size)), Answer::kRefused, {"malformed XML"});
  }
}

// An external entity would read another file: the reference is never resolved.
TEST(HostileDocument, ExternalEntityIsNeverRead) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const TempFolder folder;
  folder.Write("profile.txt", "PHR_SENSOR");
  folder.Write("scene.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE Dimap_Document [<!ENTITY xxe SYSTEM \"" +
                                (folder.Path() / "profile.txt").string() + "\">]>" +
                                AfterDeclaration(WithText(RealPhr(), "METADATA_PROFILE", "&xxe;")));
  ExpectAnswer(RunWholeRoad(BuildPlugin().Exports(), (folder.Path() / "scene.tif").string()), Answer::kRefused,
               {"DimapDocument cannot be read"});
}

// A file beyond the size limit (sparse, so the test costs no disk) is refused before it is read.
TEST(HostileDocument, FileOverTheSizeLimitIsRefused) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const TempFolder folder;
  const std::filesystem::path support = folder.Write("scene.xml", RealPhr());
  std::filesystem::resize_file(support, (64u << 20) + 1);
  ExpectAnswer(RunWholeRoad(BuildPlugin().Exports(), (folder.Path() / "scene.tif").string()), Answer::kRefused,
               {"limit"});
}

}  // namespace
