/*
 * Gives the tests two metadata texts, a way to patch one value in them, a folder to write them to
 * and a way to open the result. A test takes a fixture, may pass it through Replaced, writes it
 * with TempFolder::Write and hands the returned path to OpenAs. The TempFolder must outlive the
 * last use of that path, because its destructor deletes the files.
 */
#include "tests/dimap/fixture_document.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

// Top Center stands before Center with angles -1 and 1 against -18.5 and 23.25, so a reader that
// takes the first block gives other numbers. Each quaternion polynomial has DEGREE + 1
// coefficients, with differing degrees: Q1 has degree 2 and three numbers, Q2 degree 0 and one.
// The last Vertex and Raster_Dimensions agree on 640 columns and 480 rows, so change them
// together.
std::string PhrFixture() {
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

// The declaration uses single quotes and lower case, so a Replaced call that looks for
// encoding="UTF-8" fails here. FIRST_COL 9001 puts the first product column 9000 detector columns
// in; for band P the linear term alone moves the constant by 1e-06 * 9000 = 0.009, while B0 has no
// XLOS_1.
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

// Occurrences are counted with a second search from at + 1, not from the end of the first match,
// so overlapping ones count too: "aa" in "aaa" is refused. A refused call marks the test as failed
// but returns the text unpatched, and the test runs on with it.
std::string Replaced(const std::string& text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) {
    ADD_FAILURE() << "the fixture holds '" << from << "' not exactly once";
    return text;
  }
  // The tail starts after from, so to may be longer or shorter: in "x=1;" with 1 replaced by 22,
  // at is 2 and the parts are "x=", "22" and ";".
  return text.substr(0, at) + std::string(to) + text.substr(at + from.size());
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dimap-test-XXXXXX").string();
  // mkdtemp overwrites the six X in place, so it needs a writable buffer, and pattern holds the
  // real name only afterwards. If it fails, the exception leaves the constructor and the
  // destructor does not run, so no removal is tried.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload reports a failed removal instead of throwing, since an exception
  // leaving the destructor would end the program; what cannot be removed stays behind.
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::Write(const std::string& name, std::string_view bytes) const {
  const std::filesystem::path file = path_ / name;
  // Binary mode keeps the bytes as given, and an existing file of that name is emptied first.
  // Subfolders in name must exist already, as none are created.
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file;
}

std::unique_ptr<PleiadesDimapDocument> OpenAs(const std::filesystem::path& path, const std::wstring& type) {
  DimapDocumentFactory factory;
  // The caller owns the document from here on, and null stays null through the cast. The cast is
  // unchecked, so type must be one for which the factory builds a PleiadesDimapDocument.
  return std::unique_ptr<PleiadesDimapDocument>(
      static_cast<PleiadesDimapDocument*>(factory.DocumentOpenWithType(path.wstring(), type)));
}

std::string RuntimeErrorOf(const std::function<void()>& action) {
  try {
    // Exceptions that do not derive from std::runtime_error pass through to the test.
    action();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  ADD_FAILURE() << "no std::runtime_error was thrown";
  return {};
}
