/*
 * Makes DIMAP documents as text for tests, in two ways: DimapDocumentText generates one from the
 * fields of a DimapFixture, and PhrFixture and PneoFixture return fixed documents with hand-picked
 * values. Generated numbers follow from the index of their entry, so a test can compute what a
 * reader should find. Replaced, WithQuaternionsKept and WithPneoLookAngles then derive variants
 * from such text; they work on strings, not on parsed XML, and throw std::invalid_argument when
 * the text lacks what they look for.
 */
#include "tests/support/fixture_documents.h"

#include <charconv>
#include <sstream>
#include <stdexcept>

namespace {

// Writes count polynomials whose constant terms grow with the index, so that a reader's choice of
// entry shows in the result: the first has XLOS_0 -0.01 and YLOS_0 8e-05, the second -0.02 and
// 0.00016. The linear terms are the same in each.
void WriteLookAngles(std::ostringstream& out, int count) {
  for (int i = 0; i < count; ++i) {
    out << "<Polynomial_Look_Angles><XLOS_0>" << -0.01 * (i + 1) << "</XLOS_0><XLOS_1>7e-07</XLOS_1>"
        << "<YLOS_0>" << 8e-05 * (i + 1) << "</YLOS_0><YLOS_1>1e-08</YLOS_1></Polynomial_Look_Angles>\n";
  }
}

// A polynomial of degree order has order + 1 coefficients, hence the <= in the inner loop. For
// order 2, Q1 gets 0.2, 0.21 and 0.22: the tenths tell the component, the hundredths the power.
void WriteQuaternionPolynomials(std::ostringstream& out, int order) {
  out << "<Polynomial_Quaternions><OFFSET unit=\"s\">38877.25</OFFSET><SCALE unit=\"s\">1.125</SCALE>\n";
  for (int component = 0; component < 4; ++component) {
    out << "<Q" << component << "><DEGREE>" << order << "</DEGREE><COEFFICIENTS>";
    for (int k = 0; k <= order; ++k) out << (k == 0 ? "" : " ") << 0.1 * (component + 1) + 0.01 * k;
    out << "</COEFFICIENTS></Q" << component << ">\n";
  }
  out << "</Polynomial_Quaternions>\n";
}

}  // namespace

// Times one second apart from 10:47:50, with the carry into the minutes done by hand: index 10
// gives second 60, written as 10:48:00. Up to 730 times stay within the hour, the last being
// 10:59:59.
std::vector<std::string> QuaternionTimes(int count) {
  std::vector<std::string> times;
  for (int i = 0; i < count; ++i) {
    const int seconds = 50 + i;
    std::ostringstream time;
    time << "2012-01-21T10:" << 47 + seconds / 60 << ":" << (seconds % 60 < 10 ? "0" : "") << seconds % 60 << "Z";
    times.push_back(time.str());
  }
  return times;
}

// Writes the sections in a fixed order with the field values streamed as they stand, without XML
// escaping. Empty time lists and zero counts leave their enclosing elements in place but empty, so
// a test can tell an empty list from an absent one.
std::string DimapDocumentText(const DimapFixture& f) {
  // Decides nothing but the layout of the look angles further down.
  const bool pneo = f.profile.find("PNEO") != std::string::npos;
  std::ostringstream out;
  // 17 significant digits bring a double back unchanged when it is parsed, so tests may compare
  // exactly.
  out.precision(17);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Dimap_Document>\n"
      << "<Metadata_Identification><METADATA_FORMAT version=\"2.15\">DIMAP</METADATA_FORMAT>"
      << "<METADATA_PROFILE>" << f.profile << "</METADATA_PROFILE></Metadata_Identification>\n"
      << "<Dataset_Content><Dataset_Extent>\n";
  // Columns and rows count from 1: vertex 0 is at column 1, row 1, and vertex 2 at column 201, row
  // 401.
  for (int i = 0; i < f.vertices; ++i) {
    out << "<Vertex><LON>" << 84.25 + 0.01 * i << "</LON><LAT>" << 28.25 + 0.01 * i << "</LAT><COL>" << 1 + 100 * i
        << "</COL><ROW>" << 1 + 200 * i << "</ROW></Vertex>\n";
  }
  out << "</Dataset_Extent></Dataset_Content>\n<Coordinate_Reference_System>";
  // crsType has no place in a projected system and is ignored there.
  if (f.projected) {
    out << "<Projected_CRS><PROJECTED_CRS_CODE>" << f.crsCode << "</PROJECTED_CRS_CODE></Projected_CRS>";
  } else {
    out << "<Geodetic_CRS><GEODETIC_CRS_TYPE>" << f.crsType << "</GEODETIC_CRS_TYPE><GEODETIC_CRS_CODE>" << f.crsCode
        << "</GEODETIC_CRS_CODE></Geodetic_CRS>";
  }
  out << "</Coordinate_Reference_System>\n"
      << "<Geoposition><Raster_CRS><PIXEL_ORIGIN>" << f.pixelOrigin << "</PIXEL_ORIGIN></Raster_CRS></Geoposition>\n"
      << "<Processing_Information><Product_Settings><SPECTRAL_PROCESSING>" << f.imagingMode
      << "</SPECTRAL_PROCESSING></Product_Settings></Processing_Information>\n"
      << "<Raster_Data><Raster_Dimensions><NROWS>" << f.nRows << "</NROWS><NCOLS>" << f.nCols << "</NCOLS><NBANDS>"
      << f.nBands << "</NBANDS></Raster_Dimensions>\n"
      << "<Raster_Encoding><DATA_TYPE>" << f.dataType << "</DATA_TYPE><NBITS>" << f.nBits << "</NBITS><BYTEORDER>"
      << f.byteOrder << "</BYTEORDER><BANDS_LAYOUT>" << f.bandsLayout << "</BANDS_LAYOUT><SKIPBYTES>" << f.skipBytes
      << "</SKIPBYTES></Raster_Encoding></Raster_Data>\n"
      << "<Geometric_Data><Refined_Model>\n<Time><Time_Range><START>" << f.referenceTime
      << "</START></Time_Range><Time_Stamp><LINE_PERIOD unit=\"ms\">" << f.linePeriodMs << "</LINE_PERIOD>"
      << "<REFERENCE_LINE>" << f.referenceLine << "</REFERENCE_LINE><REFERENCE_COLUMN>" << f.referenceColumn
      << "</REFERENCE_COLUMN></Time_Stamp></Time>\n<Ephemeris><Point_List>\n";
  // Each coordinate has its own step, so swapped axes or points show up. Point 2 lies at 7002000
  // 201 -500.5 with velocity 21 7500.5 -2.5.
  for (int i = 0; i < static_cast<int>(f.ephemerisTimes.size()); ++i) {
    out << "<Point><TIME>" << f.ephemerisTimes[static_cast<size_t>(i)] << "</TIME><LOCATION_XYZ unit=\"m\">"
        << 7000000.0 + 1000.0 * i << " " << 100.5 * i << " " << -250.25 * i
        << "</LOCATION_XYZ><VELOCITY_XYZ unit=\"m/s\">" << 10.5 * i << " 7500.5 " << -1.25 * i
        << "</VELOCITY_XYZ></Point>\n";
  }
  out << "</Point_List></Ephemeris>\n<Attitudes>\n";
  // Order 0 means no polynomials, not constant ones. The quaternion list follows in either case,
  // so a document can carry both forms.
  if (f.polynomialOrder > 0) WriteQuaternionPolynomials(out, f.polynomialOrder);
  out << "<Quaternion_List>\n";
  // The quaternions are not of unit length: the squares of the first add up to 0.625. A test that
  // expects normalised values has to scale them itself.
  for (int i = 0; i < static_cast<int>(f.quaternionTimes.size()); ++i) {
    out << "<Quaternion><TIME>" << f.quaternionTimes[static_cast<size_t>(i)] << "</TIME><Q0>" << 0.5 + 0.001 * i
        << "</Q0><Q1>" << -0.5 + 0.001 * i << "</Q1><Q2>" << 0.25 << "</Q2><Q3>" << -0.25 - 0.001 * i
        << "</Q3></Quaternion>\n";
  }
  out << "</Quaternion_List>\n</Attitudes>\n"
      << "<Instrument_Configuration><FOCAL_LENGTH unit=\"m\">" << f.focalLength
      << "</FOCAL_LENGTH><DETECTOR_SIZE_COL unit=\"m\">" << f.detectorSize
      << "</DETECTOR_SIZE_COL><DETECTOR_SIZE_ROW unit=\"m\">" << f.detectorSize
      << "</DETECTOR_SIZE_ROW></Instrument_Configuration>\n"
      << "<Geometric_Calibration><Instrument_Calibration><Swath_Range><FIRST_COL>1</FIRST_COL></Swath_Range>\n";
  // Here lookAngles counts bands, each with a single polynomial. Every band gets the values of
  // index 0, so the bands cannot be told apart by them; in the other layout the polynomials stand
  // side by side and differ.
  if (pneo) {
    out << "<Band_Calibration_List>";
    for (int i = 0; i < f.lookAngles; ++i) {
      out << "<Band_Calibration>";
      WriteLookAngles(out, 1);
      out << "</Band_Calibration>";
    }
    out << "</Band_Calibration_List>\n";
  } else {
    WriteLookAngles(out, f.lookAngles);
  }
  out << "</Instrument_Calibration></Geometric_Calibration>\n</Refined_Model>\n"
      << "<Use_Area><Located_Geometric_Values><LOCATION_TYPE>Center</LOCATION_TYPE><Acquisition_Angles>"
      << "<VIEWING_ANGLE_ACROSS_TRACK unit=\"deg\">" << f.acrossTrackAngle << "</VIEWING_ANGLE_ACROSS_TRACK>"
      << "<INCIDENCE_ANGLE unit=\"deg\">" << f.incidenceAngle << "</INCIDENCE_ANGLE>"
      << "</Acquisition_Angles></Located_Geometric_Values></Use_Area>\n</Geometric_Data>\n</Dimap_Document>\n";
  return out.str();
}

// The document and the image share the stem "scene", which is how one is found from the other. The
// image has no content, so it serves for its name and not for pixels. The names are fixed: use one
// folder per scene.
std::filesystem::path WriteScene(const TempFolder& folder, const DimapFixture& fixture) {
  folder.Write("scene.xml", DimapDocumentText(fixture));
  return folder.Write("scene.tif", "");
}

// A document with a geodetic system, one ephemeris point and attitudes as polynomials alone. The
// degrees differ (1, 2, 0, 1), so a reader must take each component's own count of coefficients.
// "Top Center" comes before "Center" among the angles: taking the first entry, or matching part of
// the name, gives -1 and 1 instead of -18.5 and 23.25.
std::string PhrFixture() {
  // The text begins right after the parenthesis because an XML declaration must be the very first
  // characters.
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<Dimap_Document>
  <Metadata_Identification>
    <METADATA_FORMAT version="2.0">DIMAP</METADATA_FORMAT>
    <METADATA_PROFILE>PHR_SENSOR</METADATA_PROFILE>
  </Metadata_Identification>
  <Dataset_Content>
    <Dataset_Extent>
      <Vertex><LON>10.5</LON><LAT>45.25</LAT><COL>1</COL><ROW>1</ROW></Vertex>
      <Vertex><LON>10.75</LON><LAT>45.125</LAT><COL>640</COL><ROW>480</ROW></Vertex>
      <Center><LON>10.6</LON><LAT>45.2</LAT><COL>320</COL><ROW>240</ROW></Center>
    </Dataset_Extent>
  </Dataset_Content>
  <Coordinate_Reference_System>
    <Geodetic_CRS>
      <GEODETIC_CRS_TYPE>GEOGRAPHIC2D</GEODETIC_CRS_TYPE>
      <GEODETIC_CRS_CODE>urn:ogc:def:crs:EPSG::4326</GEODETIC_CRS_CODE>
    </Geodetic_CRS>
  </Coordinate_Reference_System>
  <Geoposition><Raster_CRS><PIXEL_ORIGIN>1</PIXEL_ORIGIN></Raster_CRS></Geoposition>
  <Processing_Information><Product_Settings><SPECTRAL_PROCESSING>P</SPECTRAL_PROCESSING></Product_Settings></Processing_Information>
  <Raster_Data>
    <Raster_Dimensions><NROWS>480</NROWS><NCOLS>640</NCOLS><NBANDS>4</NBANDS></Raster_Dimensions>
    <Raster_Encoding><DATA_TYPE>INTEGER</DATA_TYPE><NBITS>12</NBITS></Raster_Encoding>
  </Raster_Data>
  <Geometric_Data>
    <Refined_Model>
      <Time>
        <Time_Range><START>2020-02-03T04:05:06.5Z</START></Time_Range>
        <Time_Stamp><LINE_PERIOD>0.0735</LINE_PERIOD></Time_Stamp>
      </Time>
      <Ephemeris>
        <Point_List>
          <Point>
            <LOCATION_XYZ unit="m">1000.5 -2000.25 3000</LOCATION_XYZ>
            <VELOCITY_XYZ unit="m/s">1.5 -2.5 3.5</VELOCITY_XYZ>
            <TIME>2020-02-03T04:05:00.000000Z</TIME>
          </Point>
        </Point_List>
      </Ephemeris>
      <Attitudes>
        <Polynomial_Quaternions>
          <OFFSET>14706.5</OFFSET>
          <SCALE>0.8125</SCALE>
          <Q0><DEGREE>1</DEGREE><COEFFICIENTS>0.5 0.25</COEFFICIENTS></Q0>
          <Q1><DEGREE>2</DEGREE><COEFFICIENTS>-0.5 0.125 1e-06</COEFFICIENTS></Q1>
          <Q2><DEGREE>0</DEGREE><COEFFICIENTS>0.25</COEFFICIENTS></Q2>
          <Q3><DEGREE>1</DEGREE><COEFFICIENTS>0.75 -0.0625</COEFFICIENTS></Q3>
        </Polynomial_Quaternions>
      </Attitudes>
      <Instrument_Configuration>
        <FOCAL_LENGTH>12.9</FOCAL_LENGTH>
        <DETECTOR_SIZE_COL>13e-06</DETECTOR_SIZE_COL>
        <DETECTOR_SIZE_ROW>13e-06</DETECTOR_SIZE_ROW>
      </Instrument_Configuration>
      <Geometric_Calibration>
        <Instrument_Calibration>
          <Swath_Range><FIRST_COL>1</FIRST_COL><LAST_COL>640</LAST_COL></Swath_Range>
          <Polynomial_Look_Angles>
            <XLOS_0>-0.014</XLOS_0><XLOS_1>7e-07</XLOS_1><YLOS_0>8e-05</YLOS_0><YLOS_1>1e-08</YLOS_1>
          </Polynomial_Look_Angles>
        </Instrument_Calibration>
      </Geometric_Calibration>
    </Refined_Model>
    <Use_Area>
      <Located_Geometric_Values>
        <LOCATION_TYPE>Top Center</LOCATION_TYPE>
        <Acquisition_Angles><VIEWING_ANGLE_ACROSS_TRACK>-1</VIEWING_ANGLE_ACROSS_TRACK><INCIDENCE_ANGLE>1</INCIDENCE_ANGLE></Acquisition_Angles>
      </Located_Geometric_Values>
      <Located_Geometric_Values>
        <LOCATION_TYPE>Center</LOCATION_TYPE>
        <Acquisition_Angles><VIEWING_ANGLE_ACROSS_TRACK unit="deg">-18.5</VIEWING_ANGLE_ACROSS_TRACK><INCIDENCE_ANGLE>23.25</INCIDENCE_ANGLE></Acquisition_Angles>
      </Located_Geometric_Values>
    </Use_Area>
  </Geometric_Data>
</Dimap_Document>
)";
}

// The counterpart of PhrFixture: a projected system, listed quaternions instead of polynomials,
// units other than metres and milliseconds, and no extent, ephemeris or angles. The reference time
// differs from the start of the range, the detector sizes differ (12 and 13), and the second band
// leaves out the linear terms that the first one has.
std::string PneoFixture() {
  return R"(<?xml version='1.0' encoding='utf-8'?>
<Dimap_Document version="1.2">
  <Metadata_Identification><METADATA_PROFILE>PNEO_SENSOR</METADATA_PROFILE></Metadata_Identification>
  <Coordinate_Reference_System>
    <Projected_CRS>
      <PROJECTED_CRS_NAME>WGS 84 / UTM zone 31N</PROJECTED_CRS_NAME>
      <PROJECTED_CRS_CODE>urn:ogc:def:crs:EPSG:9.8.15:32631</PROJECTED_CRS_CODE>
    </Projected_CRS>
  </Coordinate_Reference_System>
  <Geoposition><Raster_CRS><PIXEL_ORIGIN>0</PIXEL_ORIGIN></Raster_CRS></Geoposition>
  <Raster_Data>
    <Raster_Dimensions><NROWS>100</NROWS><NCOLS>200</NCOLS><NBANDS>1</NBANDS></Raster_Dimensions>
    <Raster_Encoding><DATA_TYPE>INTEGER</DATA_TYPE><NBITS>16</NBITS><BYTEORDER>M</BYTEORDER><BANDS_LAYOUT>BIL</BANDS_LAYOUT><SKIPBYTES>128</SKIPBYTES></Raster_Encoding>
  </Raster_Data>
  <Geometric_Data>
    <Refined_Model>
      <Time>
        <Time_Range><START>2021-11-07T10:29:11.950343Z</START></Time_Range>
        <Time_Stamp>
          <REFERENCE_TIME>2021-11-07T10:29:12.5Z</REFERENCE_TIME>
          <REFERENCE_LINE>50</REFERENCE_LINE>
          <REFERENCE_COLUMN>100</REFERENCE_COLUMN>
          <LINE_PERIOD unit="microsecond">43.5</LINE_PERIOD>
        </Time_Stamp>
      </Time>
      <Attitudes>
        <Quaternion_List>
          <Quaternion><Q0>0.5</Q0><Q1>0.5</Q1><Q2>-0.5</Q2><Q3>0.5</Q3><TIME>2021-11-07T10:29:11.9Z</TIME></Quaternion>
          <Quaternion><Q0>0.25</Q0><Q1>0.75</Q1><Q2>0.5</Q2><Q3>-0.25</Q3><TIME>2021-11-07T10:29:12.0Z</TIME></Quaternion>
        </Quaternion_List>
      </Attitudes>
      <Instrument_Configuration>
        <FOCAL_LENGTH unit="m">25.2</FOCAL_LENGTH>
        <DETECTOR_SIZE_COL unit="micrometer">12</DETECTOR_SIZE_COL>
        <DETECTOR_SIZE_ROW unit="micrometer">13</DETECTOR_SIZE_ROW>
      </Instrument_Configuration>
      <Geometric_Calibration>
        <Instrument_Calibration>
          <Swath_Range><FIRST_COL>9001</FIRST_COL></Swath_Range>
          <Band_Calibration_List>
            <Band_Calibration>
              <BAND_ID>P</BAND_ID>
              <Polynomial_Look_Angles><XLOS_0>-0.02</XLOS_0><XLOS_1>1e-06</XLOS_1><XLOS_2>5e-12</XLOS_2><YLOS_0>0.001</YLOS_0><YLOS_1>2e-08</YLOS_1></Polynomial_Look_Angles>
            </Band_Calibration>
            <Band_Calibration>
              <BAND_ID>B0</BAND_ID>
              <Polynomial_Look_Angles><XLOS_0>-0.03</XLOS_0><YLOS_0>0.002</YLOS_0></Polynomial_Look_Angles>
            </Band_Calibration>
          </Band_Calibration_List>
        </Instrument_Calibration>
      </Geometric_Calibration>
    </Refined_Model>
  </Geometric_Data>
</Dimap_Document>
)";
}

// Insists on exactly one match, so that a changed fixture makes a test fail loudly instead of
// running on unaltered text. In PneoFixture "<XLOS_0>" occurs in two bands and throws;
// "<XLOS_0>-0.02" is accepted. The second search starts one character on, so overlapping matches
// count too.
std::string Replaced(const std::string& text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) {
    throw std::invalid_argument("the fixture holds '" + std::string(from) + "' not exactly once");
  }
  return text.substr(0, at) + std::string(to) + text.substr(at + from.size());
}

// Moves cut behind the opening tag and then behind each quaternion to keep, and drops what lies
// between there and the closing tag. With kept 1, PneoFixture loses its second quaternion; with 0
// the list stays but is empty.
std::string WithQuaternionsKept(const std::string& document, std::size_t kept) {
  constexpr std::string_view kList = "<Quaternion_List>", kEnd = "</Quaternion>";
  std::size_t cut = document.find(kList);
  if (cut != std::string::npos) cut += kList.size();
  for (std::size_t i = 0; i < kept && cut != std::string::npos; ++i) {
    cut = document.find(kEnd, cut);
    if (cut != std::string::npos) cut += kEnd.size();
  }
  // Searched from cut on, so a cut beyond the list finds no closing tag and throws. The 0 merely
  // stands in when cut is already npos, which throws below as well.
  const std::size_t listEnd = document.find("</Quaternion_List>", cut == std::string::npos ? 0 : cut);
  if (cut == std::string::npos || listEnd == std::string::npos) {
    throw std::invalid_argument("the document lists fewer than " + std::to_string(kept) + " quaternions");
  }
  return document.substr(0, cut) + document.substr(listEnd);
}

// Adds a calibration of one band as the last child of Geometric_Calibration. An
// Instrument_Calibration already there is kept ahead of it, so start from a document without one
// if the new values are to stand alone.
std::string WithPneoLookAngles(const std::string& document, const LookAngles& look) {
  // to_chars gives the shortest text that parses back to the same double, whatever the locale; 32
  // characters are enough for any double.
  const auto shortest = [](double value) {
    std::array<char, 32> text{};
    return std::string(text.data(), std::to_chars(text.data(), text.data() + text.size(), value).ptr);
  };
  std::string block =
      "<Instrument_Calibration><Band_Calibration_List><Band_Calibration><BAND_ID>P</BAND_ID>"
      "<Polynomial_Look_Angles>";
  // The order of the values in look: both X terms, then both Y terms.
  const char* names[4] = {"XLOS_0", "XLOS_1", "YLOS_0", "YLOS_1"};
  for (std::size_t k = 0; k < 4; ++k) {
    block += std::string("<") + names[k] + ">" + shortest(look[k]) + "</" + names[k] + ">";
  }
  block += "</Polynomial_Look_Angles></Band_Calibration></Band_Calibration_List></Instrument_Calibration>";
  // Replaced throws unless the document closes Geometric_Calibration exactly once; the tag is put
  // back behind the block.
  return Replaced(document, "</Geometric_Calibration>", block + "</Geometric_Calibration>");
}
