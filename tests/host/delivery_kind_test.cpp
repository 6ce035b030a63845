// What a file that is no DIMAP document is, by its first bytes and then by its name: the rules the
// walk uses to call a named file an image or "not a scene: ...".
#include <gtest/gtest.h>

#include <string>

#include "host/program/delivery_kind.h"

namespace {

using namespace std::string_literals;

TEST(HostFileType, BytesFirstThenTheName) {
  const struct {
    std::string bytes;
    const char* name;
    FileType type;
  } kCases[] = {
      {"II*\0rest"s, "a.dat", FileType::kImage},
      {"MM\0*"s, "a", FileType::kImage},
      {"II+\0"s, "big.bin", FileType::kImage},                       // BigTIFF
      {"\0\0\0\x0CjP  \r\n\x87\n\0\0"s, "a.bin", FileType::kImage},  // JPEG 2000 file
      {"\xFF\x4F\xFF\x51"s, "a.j2c", FileType::kImage},              // JPEG 2000 code stream
      {"\xFF\xD8\xFF\xE0"s, "a.tif.bak", FileType::kJpeg},
      {"PK\x03\x04"s, "ORDER.ZIP", FileType::kZipArchive},
      {"PK\x03\x04"s, "a.KMZ", FileType::kKmz},
      {"\x1F\x8B\x08"s, "order.TGZ", FileType::kCompressedTarArchive},
      {"\x1F\x8B\x08"s, "notes.gz", FileType::kCompressed},
      {"BZh9"s, "order.tar.bz2", FileType::kCompressedTarArchive},
      {"7z\xBC\xAF\x27\x1C"s, "a.7z", FileType::kOtherArchive},
      {"\xEF\xBB\xBF<html><body/></html>"s, "index", FileType::kHtml},  // past a byte-order mark
      {"<!DOCTYPE html>\n<p>index"s, "INDEX.HTM", FileType::kHtml},
      {"<?xml version=\"1.0\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"/>"s, "a.xml", FileType::kKml},
      {"<xsl:stylesheet version=\"1.0\"/>"s, "a", FileType::kXsl},
      {"<gml:FeatureCollection/>"s, "a", FileType::kGml},
      {"<Other_Document/>"s, "a.gml", FileType::kXml},  // the bytes are XML: not taken for GML by the name
      {"plain words"s, "a.gml", FileType::kGml},        // the bytes say nothing: the name does
      {"plain words"s, "a", FileType::kText},
      {"\x01\x02"s, "a", FileType::kUnknown},
      {""s, "a.tif", FileType::kEmpty},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClassifyFileBytes(c.bytes, c.name), c.type) << DescribeFileType(ClassifyFileBytes(c.bytes, c.name));
  }
  EXPECT_TRUE(IsArchive(FileType::kZipArchive));
  EXPECT_TRUE(IsArchive(FileType::kCompressedTarArchive));
  EXPECT_FALSE(IsArchive(FileType::kKmz));
}

// Products without a sensor model, whatever the sensor, are one kind, named with their profile.
TEST(HostDimapKind, ProductsWithoutASensorModelAreOneKind) {
  for (const char* profile : {"PHR_ORTHO", "PNEO_ORTHO", "PHR_PROJECTED", "phr_projected"}) {
    SCOPED_TRACE(profile);
    const DimapHead head{true, profile, "PRODUCT"};
    EXPECT_EQ(ClassifyDocument(head, "IMG/DIM_X.XML"), DimapKind::kNoSensorModel);
    EXPECT_EQ(DescribeKind(DimapKind::kNoSensorModel, profile), std::string("no sensor model: ") + profile);
  }
  EXPECT_EQ(ClassifyDocument(DimapHead{true, "PHR_SENSOR", "PRODUCT"}, "DIM_X.XML"), DimapKind::kScene);
  EXPECT_EQ(ClassifyDocument(DimapHead{true, "S7_SENSOR", "PRODUCT"}, "DIM_X.XML"), DimapKind::kOtherProfile);
}

}  // namespace
