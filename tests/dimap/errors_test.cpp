// Every failure is a std::runtime_error that says what is wrong and where.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "host/toolkit/host_extras.h"
#include "tests/dimap/library_calls.h"
#include "tests/support/fixture_documents.h"

namespace {

using Getter = std::function<void(const PleiadesDimapDocument&)>;

// Feeds the DIMAP reader edited documents and checks the text of the error it throws, or that it
// opens nothing. Most tests take a valid fixture text, change one piece, write it to the temporary
// folder and open it with OpenAs. A missing or bad value that a getter reads surfaces only in that
// getter, so GetterError opens the document first and then runs one getter. Faults of the file,
// its XML or its root element surface on opening. A null from OpenAs means that the type, profile
// or sub-profile does not fit, which is not reported as an error.
class DimapErrors : public ::testing::Test {
 protected:
  // The message of the error that getter throws on the PHR fixture with `from` replaced by `to`.
  std::string GetterError(std::string_view from, std::string_view to, const Getter& getter,
                          const std::wstring& type = L"PHR_SENSOR", const std::string& fixture = PhrFixture()) {
    const std::filesystem::path path = folder_.Write("doc.xml", Replaced(fixture, from, to));
    // Opened outside RuntimeErrorOf, so an error thrown while opening escapes to the test and
    // cannot pass for the getter's own.
    const auto document = OpenAs(path, type);
    if (!document) {
      // ADD_FAILURE rather than an ASSERT macro, because ASSERT returns without a value and cannot
      // stand in a function that returns a string.
      ADD_FAILURE() << "the fixture did not open";
      return {};
    }
    std::string message = RuntimeErrorOf([&] { getter(*document); });
    // Checked here so that every getter error of these tests must name its file. EXPECT lets the
    // message go back to the caller for its own checks.
    EXPECT_NE(message.find(path.string()), std::string::npos) << "no file name in: " << message;
    return message;
  }
  TempFolder folder_;
};

// Prints both strings on failure, since a bare position from find would not show how the wording
// differs.
void Contains(const std::string& message, const std::string& part) {
  EXPECT_NE(message.find(part), std::string::npos) << "'" << part << "' not in: " << message;
}

// Each case cuts one whole element out of the fixture and calls a getter that needs it. The path
// runs from the root element down, and a repeated element carries its index, as in Vertex[2].
// PIXEL_ORIGIN appears twice because two getters depend on it.
TEST_F(DimapErrors, MissingMandatoryElementIsNamedByItsPath) {
  struct Case {
    std::string remove;
    Getter getter;
    std::string path;
  };
  const Case cases[] = {
      {"<NCOLS>640</NCOLS>", [](const auto& d) { d.RasterDimensionsGet(); },
       "Dimap_Document/Raster_Data/Raster_Dimensions/NCOLS"},
      {"<NBITS>12</NBITS>", [](const auto& d) { d.RasterEncodingGet(); },
       "Dimap_Document/Raster_Data/Raster_Encoding/NBITS"},
      {"<PIXEL_ORIGIN>1</PIXEL_ORIGIN>", [](const auto& d) { d.RasterCSGet(); },
       "Dimap_Document/Geoposition/Raster_CRS/PIXEL_ORIGIN"},
      {"<PIXEL_ORIGIN>1</PIXEL_ORIGIN>", [](const auto& d) { d.TimeStampGet(); },  // the reference line
       "Dimap_Document/Geoposition/Raster_CRS/PIXEL_ORIGIN"},
      {"<LINE_PERIOD>0.0735</LINE_PERIOD>", [](const auto& d) { d.TimeStampGet(); },
       "Dimap_Document/Geometric_Data/Refined_Model/Time/Time_Stamp/LINE_PERIOD"},
      {"<START>2020-02-03T04:05:06.5Z</START>", [](const auto& d) { d.TimeStampGet(); },
       "Dimap_Document/Geometric_Data/Refined_Model/Time/Time_Range/START"},
      {"<LAT>45.125</LAT>", [](const auto& d) { d.FrameVerticesGet(); },
       "Dimap_Document/Dataset_Content/Dataset_Extent/Vertex[2]/LAT"},
      {"<GEODETIC_CRS_CODE>urn:ogc:def:crs:EPSG::4326</GEODETIC_CRS_CODE>", [](const auto& d) { d.CoordRefSysGet(); },
       "Dimap_Document/Coordinate_Reference_System/Geodetic_CRS/GEODETIC_CRS_CODE"},
      {"<FIRST_COL>1</FIRST_COL>", [](const auto& d) { d.PolynomialLookAnglesGet(); },
       "Dimap_Document/Geometric_Data/Refined_Model/Geometric_Calibration/Instrument_Calibration/Swath_Range/"
       "FIRST_COL"},
      {"<Q2><DEGREE>0</DEGREE><COEFFICIENTS>0.25</COEFFICIENTS></Q2>",
       [](const auto& d) { d.QuaternionPolynomialsGet(); },
       "Dimap_Document/Geometric_Data/Refined_Model/Attitudes/Polynomial_Quaternions/Q2"},
      {"<TIME>2020-02-03T04:05:00.000000Z</TIME>", [](const auto& d) { d.EphemerisPointsGet(); },
       "Dimap_Document/Geometric_Data/Refined_Model/Ephemeris/Point_List/Point/TIME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remove);
    // The path follows the fixed words directly, so it must match from the root on; only what
    // comes after it is left open.
    Contains(GetterError(c.remove, "", c.getter), "missing mandatory element " + c.path);
  }
}

// The element and the complaint are looked for separately, as the message puts words between them.
// The integer cases sit one step outside the 32-bit range of -2147483648 to 2147483647. The whole
// text must be a number, so '7e-07 rad' fails for its tail. 'inf' is no number at all, while
// '1e999' is well formed but beyond a double, and gets another complaint. A polynomial of degree n
// needs n + 1 coefficients, so degree 1 with a single one is refused.
TEST_F(DimapErrors, BadNumberNamesTheElementAndItsText) {
  struct Case {
    std::string from, to;
    Getter getter;
    std::string element, text;
  };
  const Case cases[] = {
      {"<NCOLS>640<", "<NCOLS>64O<", [](const auto& d) { d.RasterDimensionsGet(); }, "Raster_Dimensions/NCOLS",
       "'64O', not a decimal integer"},
      {"<NCOLS>640<", "<NCOLS>2147483648<", [](const auto& d) { d.RasterDimensionsGet(); }, "Raster_Dimensions/NCOLS",
       "'2147483648', a 32-bit integer out of range"},
      {"<NROWS>480<", "<NROWS>-2147483649<", [](const auto& d) { d.RasterDimensionsGet(); }, "Raster_Dimensions/NROWS",
       "'-2147483649', a 32-bit integer out of range"},
      {"<NBITS>12<", "<NBITS>12.0<", [](const auto& d) { d.RasterEncodingGet(); }, "Raster_Encoding/NBITS",
       "'12.0', not a decimal integer"},
      {"<LON>10.75<", "<LON>10,75<", [](const auto& d) { d.FrameVerticesGet(); }, "Vertex[2]/LON",
       "'10,75', not a number"},
      {"<LINE_PERIOD>0.0735<", "<LINE_PERIOD><", [](const auto& d) { d.TimeStampGet(); }, "Time_Stamp/LINE_PERIOD",
       "'', not a number"},
      {"<FOCAL_LENGTH>12.9<", "<FOCAL_LENGTH>inf<", [](const auto& d) { d.InstrumentConfigurationGet(); },
       "Instrument_Configuration/FOCAL_LENGTH", "'inf', not a number"},
      {"<FOCAL_LENGTH>12.9<", "<FOCAL_LENGTH>1e999<", [](const auto& d) { d.InstrumentConfigurationGet(); },
       "Instrument_Configuration/FOCAL_LENGTH", "'1e999', a number out of range"},
      {"<XLOS_1>7e-07<", "<XLOS_1>7e-07 rad<", [](const auto& d) { d.PolynomialLookAnglesGet(); },
       "Polynomial_Look_Angles/XLOS_1", "'7e-07 rad', not a number"},
      {"1000.5 -2000.25 3000", "1000.5 - 3000", [](const auto& d) { d.EphemerisPointsGet(); }, "Point/LOCATION_XYZ",
       "'1000.5 - 3000', not a list of numbers"},
      {"1000.5 -2000.25 3000", "1000.5 -2000.25", [](const auto& d) { d.EphemerisPointsGet(); }, "Point/LOCATION_XYZ",
       "holds 2 numbers, not the three of a vector"},
      {"<COEFFICIENTS>0.5 0.25<", "<COEFFICIENTS>0.5<", [](const auto& d) { d.QuaternionPolynomialsGet(); },
       "Q0/COEFFICIENTS", "holds 1 coefficients for the degree 1"},
      {"<Q0><DEGREE>1<", "<Q0><DEGREE>6<", [](const auto& d) { d.QuaternionPolynomialsGet(); }, "Q0/DEGREE",
       "holds the degree 6, outside 0 to 5"},
      {"<INCIDENCE_ANGLE>23.25<", "<INCIDENCE_ANGLE>++23.25<", [](const auto& d) { d.SceneSourceGet(); },
       "Located_Geometric_Values[2]/Acquisition_Angles/INCIDENCE_ANGLE", "'++23.25', not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    const std::string message = GetterError(c.from, c.to, c.getter);
    Contains(message, c.element);
    Contains(message, c.text);
  }
}

// A PHR value may stand without a unit attribute, but one that is written must be known for the
// quantity the element holds.
TEST_F(DimapErrors, UnknownOrMissingUnitIsNamed) {
  Contains(GetterError("<LINE_PERIOD>", R"(<LINE_PERIOD unit="fortnight">)", [](const auto& d) { d.TimeStampGet(); }),
           "Time_Stamp/LINE_PERIOD has the unit 'fortnight', which is not a known time unit");
  // The symbol s is that of the second, yet a focal length admits length units only: the unit is
  // judged by its element's quantity.
  Contains(GetterError("<FOCAL_LENGTH>", R"(<FOCAL_LENGTH unit="s">)",
                       [](const auto& d) { d.InstrumentConfigurationGet(); }),
           "FOCAL_LENGTH has the unit 's', which is not a known length unit");
  Contains(GetterError(R"(unit="m/s")", R"(unit="m/h")", [](const auto& d) { d.EphemerisPointsGet(); }),
           "VELOCITY_XYZ has the unit 'm/h', which is not a known speed unit");
  Contains(GetterError("<INCIDENCE_ANGLE>23.25", R"(<INCIDENCE_ANGLE unit="rad">23.25)",
                       [](const auto& d) { d.SceneSourceGet(); }),
           "INCIDENCE_ANGLE has the unit 'rad', which is not a known angle unit");
  // PNEO names its units; a bare value there is not taken for a PHR unit.
  Contains(GetterError(R"(<LINE_PERIOD unit="microsecond">)", "<LINE_PERIOD>", [](const auto& d) { d.TimeStampGet(); },
                       L"PNEO_SENSOR", PneoFixture()),
           "Time_Stamp/LINE_PERIOD has no unit attribute");
}

// A value quoted into a message is cut after 64 characters (a UTF-8 sequence is one) with an ellipsis
// and its full length: a document may hold megabytes in one element.
TEST_F(DimapErrors, LongValuesAreQuotedInPartWithTheirLength) {
  // A run of z fails as an integer, as a list of numbers and as a unit, so one string serves
  // several cases.
  const std::string digits(100000, 'z');
  const std::string euros = "\xE2\x82\xAC";  // one character of three bytes
  std::string manyEuros;
  // Seventy signs take 210 bytes and the 64 that are quoted take 192. A cut after 64 bytes would
  // fall inside the 22nd sign, as 21 signs end at byte 63, and leave broken UTF-8.
  for (int i = 0; i < 70; ++i) manyEuros += euros;
  std::string firstEuros;
  for (int i = 0; i < 64; ++i) firstEuros += euros;
  struct Case {
    std::string from, to;
    Getter getter;
    std::string quoted;
  };
  // The length in brackets is that of the whole value: 100000 letters and an x make 100001, and
  // with a space before the x 100002. The last case has 63 letters and an x, exactly 64
  // characters, so it shows neither ellipsis nor length.
  const Case cases[] = {
      {"<NCOLS>640<", "<NCOLS>" + digits + "x<", [](const auto& d) { d.RasterDimensionsGet(); },
       "holds '" + digits.substr(0, 64) + "...' (100001 characters), not a decimal integer"},
      {"<LON>10.75<", "<LON>" + manyEuros + "<", [](const auto& d) { d.FrameVerticesGet(); },
       "holds '" + firstEuros + "...' (70 characters), not a number"},
      {"1000.5 -2000.25 3000", digits + " x", [](const auto& d) { d.EphemerisPointsGet(); },
       "holds '" + digits.substr(0, 64) + "...' (100002 characters), not a list of numbers"},
      {"<LINE_PERIOD>", "<LINE_PERIOD unit=\"" + digits + "\">", [](const auto& d) { d.TimeStampGet(); },
       "has the unit '" + digits.substr(0, 64) + "...' (100000 characters), which is not a known time unit"},
      {"<INCIDENCE_ANGLE>23.25", "<INCIDENCE_ANGLE unit=\"" + digits + "\">23.25",
       [](const auto& d) { d.SceneSourceGet(); },
       "has the unit '" + digits.substr(0, 64) + "...' (100000 characters), which is not a known angle unit"},
      // Exactly 64 characters are quoted whole.
      {"<NCOLS>640<", "<NCOLS>" + digits.substr(0, 63) + "x<", [](const auto& d) { d.RasterDimensionsGet(); },
       "holds '" + digits.substr(0, 63) + "x', not a decimal integer"},
  };
  for (const Case& c : cases) {
    // Forty bytes keep the trace short. In the euro case they are the 7 bytes before the value and
    // 33 bytes of it, eleven whole signs.
    SCOPED_TRACE(c.quoted.substr(0, 40));
    const std::string message = GetterError(c.from, c.to, c.getter);
    Contains(message, c.quoted);
    // Bounds the whole message, so that a long value cannot slip in uncut at some other place in
    // it.
    EXPECT_LT(message.size(), 600u);
  }
}

// The root name comes from the document as well, so the same limit holds for it: R and 63 of the
// letters o are quoted, with the ellipsis inside the angle brackets.
TEST_F(DimapErrors, ALongRootNameIsQuotedInPart) {
  const std::string name = "R" + std::string(100000, 'o');
  const std::filesystem::path path = folder_.Write("root.xml", "<" + name + "/>");
  const std::string message = RuntimeErrorOf([&] { OpenAs(path, L"PHR_SENSOR"); });
  Contains(message, "has the root element <" + name.substr(0, 64) + "...> (100001 characters), not <Dimap_Document>");
  EXPECT_LT(message.size(), 600u);
}

TEST_F(DimapErrors, MalformedXmlGivesTheParserDescriptionAndOffset) {
  // The new closing tag differs from its opening tag by one letter, and the text before it is
  // unchanged.
  const std::string document = Replaced(PhrFixture(), "<NBANDS>4</NBANDS>", "<NBANDS>4</NBAND>");
  // The search cannot stop at an intact </NBANDS>, because there an S stands before the angle
  // bracket.
  const std::size_t offset = document.find("</NBAND>");
  // Lines count from one: the line feeds before the error, plus one.
  const auto line = std::count(document.begin(), document.begin() + static_cast<std::ptrdiff_t>(offset), '\n') + 1;
  // Columns count from one too, from the byte after the last line feed. With the line feed at 10
  // and the tag at 15, the name starts at 17, which is column 7.
  const std::size_t column = offset + 2 - document.rfind('\n', offset);
  const std::filesystem::path path = folder_.Write("bad.xml", document);
  const std::string message = RuntimeErrorOf([&] { OpenAs(path, L"PHR_SENSOR"); });
  Contains(message, "malformed XML in DIMAP document " + path.string());
  Contains(message, "Start-end tags mismatch");
  // pugixml points at the name inside the closing tag
  Contains(message, "at byte " + std::to_string(offset + 2) + " (line " + std::to_string(line) + ", column " +
                        std::to_string(column) + ")");
}

// The document's text in another encoding, as a file holds it.
using Encoder = std::function<std::string(const std::string& utf8)>;

// Holds only for text up to U+00FF, where the code point is the Latin-1 byte: é is the unit 00E9
// and becomes E9. A euro sign, 20AC, would lose its upper byte, which is why the Latin-1 case
// below has a decoration of its own.
std::string Latin1(const std::string& utf8) {
  std::string bytes;
  for (const char16_t unit : zktxt::Utf8ToUtf16(utf8)) bytes += static_cast<char>(unit);
  return bytes;
}

// Line and column count the document's characters, whatever its encoding: every line before the
// error and the error's own line hold characters of several bytes (and in UTF-16 the parser's offset
// counts the UTF-8 text it made of the file).
TEST_F(DimapErrors, ErrorPositionCountsTheDocumentsCharacters) {
  struct Case {
    // The encoding is the name written in the XML declaration, the same for both byte orders of
    // UTF-16; encode decides the bytes that are written.
    std::string label, encoding, lineEnd, decoration;
    Encoder encode;
  };
  // These characters take two, three and four bytes in UTF-8, and the satellite takes two units in
  // UTF-16, so offsets in the two encodings do not differ by a fixed factor.
  const std::string unicode = "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9B\xB0";  // été € and a satellite
  const std::string latin1 = "\xC3\xA9t\xC3\xA9 \xC3\xBC";                        // été ü
  const Case cases[] = {
      {"UTF-8", "UTF-8", "\n", unicode, [](const std::string& text) { return text; }},
      {"UTF-8, CR LF", "UTF-8", "\r\n", unicode, [](const std::string& text) { return text; }},
      {"UTF-8, CR", "UTF-8", "\r", unicode, [](const std::string& text) { return text; }},
      {"UTF-16LE", "UTF-16", "\n", unicode, [](const std::string& text) { return Utf16Bytes(text, false); }},
      {"UTF-16BE, CR LF", "UTF-16", "\r\n", unicode, [](const std::string& text) { return Utf16Bytes(text, true); }},
      {"Latin-1", "ISO-8859-1", "\n", latin1, Latin1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string text = "<?xml version=\"1.0\" encoding=\"" + c.encoding + "\"?>" + c.lineEnd + "<Dimap_Document>";
    for (int line = 3; line < 300; ++line) text += c.lineEnd + "<!-- " + c.decoration + " -->";
    // Three characters of the tag, three é and the two of "</" make eight, so the name stands at
    // column 9. Counted in UTF-8 bytes it would be column 12.
    text += c.lineEnd + "<A>\xC3\xA9\xC3\xA9\xC3\xA9</";  // line 300; the parser points at the name after "</"
    // The text up to the error is encoded by itself, so its size is the offset of the name in the
    // file as written, whatever the encoding.
    const std::string before = c.encode(text);
    // The tag B closes an open A, which is the mismatch. It is added only after the offset is
    // taken.
    text += "B>" + c.lineEnd + "</Dimap_Document>" + c.lineEnd;
    const std::filesystem::path path = folder_.Write("encoded.xml", c.encode(text));
    const std::string message = RuntimeErrorOf([&] { OpenAs(path, L"PHR_SENSOR"); });
    // The byte offset counts from zero, while line and column count from one. CR LF must count as
    // one line end and a lone CR as one too, or the line would not be 300.
    Contains(message, "Start-end tags mismatch at byte " + std::to_string(before.size()) + " (line 300, column 9)");
  }
}

TEST_F(DimapErrors, TruncatedXmlSaysTheDocumentIsCutShort) {
  const std::string whole = PhrFixture();
  // The cuts fall in the middle of the text, inside an opening tag after "<NC", and just before
  // the last closing tag, where only the root is still open.
  for (const std::size_t size : {whole.size() / 2, whole.find("<NCOLS>") + 3, whole.rfind("</Dimap_Document>")}) {
    SCOPED_TRACE(size);
    const std::filesystem::path path = folder_.Write("cut.xml", whole.substr(0, size));
    const std::string message = RuntimeErrorOf([&] { OpenAs(path, L"PHR_SENSOR"); });
    Contains(message, "malformed XML in DIMAP document " + path.string());
    Contains(message, "the document is cut short");
  }
  // In UTF-16 the parser's offsets count the UTF-8 text it made of the file, half the file's size.
  const std::string utf16 = Utf16Bytes(Replaced(whole, "encoding=\"UTF-8\"", "encoding=\"UTF-16\""), false);
  // Dividing by two and multiplying again rounds down to an even size, so that no 16-bit unit is
  // split: of 1006 bytes, half is 503 and 502 are kept.
  const std::filesystem::path cut16 = folder_.Write("cut16.xml", utf16.substr(0, utf16.size() / 2 / 2 * 2));
  Contains(RuntimeErrorOf([&] { OpenAs(cut16, L"PHR_SENSOR"); }), "the document is cut short");
  // Cut inside the last closing tag, the parser sees a wrong name rather than an early end.
  const std::filesystem::path path = folder_.Write("cut.xml", whole.substr(0, whole.size() - 4));
  Contains(RuntimeErrorOf([&] { OpenAs(path, L"PHR_SENSOR"); }), "Start-end tags mismatch");
  // An empty file and one without any markup have no element that could have been cut, so they
  // must not be reported as cut short.
  for (const std::string& bytes : {std::string(), std::string("\x01\x02 no XML here \xff")}) {
    const std::filesystem::path none = folder_.Write("none.xml", bytes);
    const std::string message = RuntimeErrorOf([&] { OpenAs(none, L"PHR_SENSOR"); });
    Contains(message, "No document element found");
    EXPECT_EQ(message.find("cut short"), std::string::npos) << message;
  }
}

TEST_F(DimapErrors, UnreadableFileNamesTheFileAndWhatTheSystemSaid) {
  const std::filesystem::path missing = folder_.Path() / "missing.xml";
  // The factory and a root node used directly must give the same message, so both ways of opening
  // are run.
  for (const std::string& message : {RuntimeErrorOf([&] { OpenAs(missing, L"PHR_SENSOR"); }),
                                     RuntimeErrorOf([&] { DimapRootNode().Initialize(missing.wstring()); })}) {
    Contains(message, "cannot open DIMAP document " + missing.string() + ": No such file or directory");
  }
  // On POSIX systems a directory can be opened for reading, so a failed open alone would not catch
  // it; the message names its kind instead.
  Contains(RuntimeErrorOf([&] { OpenAs(folder_.Path(), L"PHR_SENSOR"); }),
           folder_.Path().string() + " is not a regular file");
  if (::geteuid() != 0) {  // the superuser reads whatever the permissions say
    const std::filesystem::path locked = folder_.Write("locked.xml", PhrFixture());
    // Removing a file depends on the permissions of its folder, not on its own, so the locked file
    // does not get in the way of a cleanup.
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    Contains(RuntimeErrorOf([&] { OpenAs(locked, L"PHR_SENSOR"); }), locked.string() + ": Permission denied");
  }
}

TEST_F(DimapErrors, DocumentOverTheSizeLimitIsRefusedUnread) {
  const std::filesystem::path large = folder_.Write("large.xml", PhrFixture());
  // The added bytes are zeros behind a valid document, so only the size can cause the refusal: 65
  // times 1048576 is the 68157440 of the message.
  std::filesystem::resize_file(large, std::uintmax_t{65} << 20);  // sparse: the profile is still at its start
  for (const std::string& message : {RuntimeErrorOf([&] { OpenAs(large, L"PHR_SENSOR"); }),
                                     RuntimeErrorOf([&] { DimapRootNode().Initialize(large.wstring()); })}) {
    Contains(message, "DIMAP document " + large.string() +
                          " is refused: 68157440 bytes is more than the limit of "
                          "67108864 bytes");
  }
  // Right at the limit the document is read; pugixml ends the text at the first zero byte.
  std::filesystem::resize_file(large, std::uintmax_t{64} << 20);
  // 64 times 1048576 is 67108864, the limit itself, so the limit is inclusive. Passing it shows as
  // a document here, and a refusal would throw.
  EXPECT_NE(OpenAs(large, L"PHR_SENSOR"), nullptr);
}

TEST_F(DimapErrors, RootThatIsNotADimapDocumentIsRefused) {
  // Well-formed XML, so the parser accepts it and only the check of the root name can refuse it.
  const std::filesystem::path path = folder_.Write("other.xml", "<?xml version=\"1.0\"?><kml><Document/></kml>");
  Contains(RuntimeErrorOf([&] { OpenAs(path, L"PHR_SENSOR"); }), "has the root element <kml>, not <Dimap_Document>");
  Contains(RuntimeErrorOf([&] { DimapRootNode().Initialize(path.wstring()); }), "has the root element <kml>");
}

// Declared entities are never expanded: a reference to one stays as written, however many levels of
// entities the declaration would unfold into.
TEST_F(DimapErrors, DocumentTypeDeclarationIsSkippedAndItsEntitiesAreNotExpanded) {
  // The declaration has to stand before the root element, so the replacement ends with the root
  // tag it took away. Each level holds ten of the one below: lol3 would unfold into 1000 copies of
  // lol, and lol9 into 10000.
  const std::string declaration = R"(<!DOCTYPE Dimap_Document [
  <!ENTITY profile "PHR_SENSOR">
  <!ENTITY lol "lol">
  <!ENTITY lol1 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
  <!ENTITY lol2 "&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;">
  <!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">
  <!ENTITY lol9 "&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;">
  <!ENTITY secret SYSTEM "file:///etc/passwd">
]>
<Dimap_Document>)";
  std::string text = Replaced(PhrFixture(), "<Dimap_Document>", declaration);
  text = Replaced(text, "<SPECTRAL_PROCESSING>P<", "<SPECTRAL_PROCESSING>&lol9;&secret;<");
  const std::filesystem::path plain = folder_.Write("doctype.xml", text);
  const auto document = OpenAs(plain, L"PHR_SENSOR");
  ASSERT_NE(document, nullptr);
  // The references come back letter for letter, so neither the nested entity nor the one that
  // names an external file was resolved.
  EXPECT_EQ(document->SceneSourceGet().ImagingModeGet(), L"&lol9;&secret;");

  const std::filesystem::path byEntity =
      folder_.Write("profile.xml", Replaced(text, "<METADATA_PROFILE>PHR_SENSOR<", "<METADATA_PROFILE>&profile;<"));
  DimapRootNode root;
  // The root node takes any profile name without judging it; comparing it with the requested type
  // is left to the factory.
  root.Initialize(byEntity.wstring());
  EXPECT_EQ(root.GetProfileName(), L"&profile;");
  EXPECT_EQ(OpenAs(byEntity, L"PHR_SENSOR"), nullptr);  // its profile is not PHR_SENSOR
}

// Upper and lower case do not matter in the requested type, but all else must match, so a trailing
// space gives null. The type has to be a Pleiades one and also the one the file states.
TEST_F(DimapErrors, FactoryOpensOnlyPleiadesTypesOfTheFilesOwnProfile) {
  const std::filesystem::path phr = folder_.Write("phr.xml", PhrFixture());
  EXPECT_NE(OpenAs(phr, L"PHR_SENSOR"), nullptr);
  EXPECT_NE(OpenAs(phr, L"phr_sensor"), nullptr);
  EXPECT_NE(OpenAs(phr, L"Phr_Sensor"), nullptr);
  EXPECT_EQ(OpenAs(phr, L"PNEO_SENSOR"), nullptr);  // not the file's profile
  EXPECT_EQ(OpenAs(phr, L"PHR_SENSOR "), nullptr);
  EXPECT_EQ(OpenAs(phr, L"SPOT_SCENE"), nullptr);
  // A missing file throws when its type is a Pleiades one, so the null here shows that the type is
  // checked first.
  EXPECT_EQ(OpenAs(folder_.Path() / "missing.xml", L"SPOT_SCENE"), nullptr);  // another type: the file is not read
  // Case is ignored on the file's side as well, and only for the comparison: the getter still
  // returns the lower-case text.
  const std::filesystem::path lower = folder_.Write(
      "lower.xml", Replaced(PhrFixture(), "<METADATA_PROFILE>PHR_SENSOR<", "<METADATA_PROFILE>phr_sensor<"));
  const auto document = OpenAs(lower, L"PHR_SENSOR");
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->MetadataIdGet().ProfileGet(), L"phr_sensor");  // as written
  const std::filesystem::path noProfile =
      folder_.Write("none.xml", Replaced(PhrFixture(), "<METADATA_PROFILE>PHR_SENSOR</METADATA_PROFILE>", ""));
  // Without a profile there is nothing to compare with the type, so this is an error and not a
  // null.
  Contains(RuntimeErrorOf([&] { OpenAs(noProfile, L"PHR_SENSOR"); }),
           "missing mandatory element Dimap_Document/Metadata_Identification/METADATA_PROFILE");
}

// A document of the profile that is not the product's own (an RPC document) is refused by its
// sub-profile; a document without one is a product's, as before sub-profiles were written.
TEST_F(DimapErrors, FactoryOpensOnlyProductDocumentsByTheirSubProfile) {
  struct Case {
    std::string subProfile;  // the element written after METADATA_PROFILE, or nothing
    bool opens;
  };
  // Surrounding white space and case are ignored, and then the whole text must be PRODUCT: neither
  // a longer word nor a second word passes. An element that is present but empty is refused,
  // unlike one that is absent.
  const Case cases[] = {
      {"", true},
      {"<METADATA_SUBPROFILE>PRODUCT</METADATA_SUBPROFILE>", true},
      {"<METADATA_SUBPROFILE>product</METADATA_SUBPROFILE>", true},
      {"<METADATA_SUBPROFILE>\n      PRODUCT\n    </METADATA_SUBPROFILE>", true},
      {"<METADATA_SUBPROFILE>RPC</METADATA_SUBPROFILE>", false},
      {"<METADATA_SUBPROFILE>PRODUCT RPC</METADATA_SUBPROFILE>", false},
      {"<METADATA_SUBPROFILE>PRODUCTS</METADATA_SUBPROFILE>", false},
      {"<METADATA_SUBPROFILE></METADATA_SUBPROFILE>", false},
      {"<METADATA_SUBPROFILE/>", false},
  };
  const std::pair<std::wstring, std::string> profiles[] = {{L"PHR_SENSOR", PhrFixture()},
                                                           {L"PNEO_SENSOR", PneoFixture()}};
  for (const auto& [type, fixture] : profiles) {
    // Copies each wide character into a char, which is right only because the profile names are
    // plain ASCII.
    const std::string profileElement =
        "<METADATA_PROFILE>" + std::string(type.begin(), type.end()) + "</METADATA_PROFILE>";
    for (const Case& c : cases) {
      SCOPED_TRACE(c.subProfile);
      // The profile element is put back with the sub-profile right behind it; for the first case
      // the fixture stays as it was.
      const std::filesystem::path path =
          folder_.Write("sub.xml", Replaced(fixture, profileElement, profileElement + c.subProfile));
      DimapRootNode root;
      root.Initialize(path.wstring());
      EXPECT_EQ(root.GetProfileName(), type);  // the root names the profile either way
      // A sub-profile that does not fit gives null, like a wrong type; an exception here would
      // fail the test.
      EXPECT_EQ(OpenAs(path, type) != nullptr, c.opens);
    }
  }
}

}  // namespace
