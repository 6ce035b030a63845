// The DIMAP document library: reads DIMAP V2 XML documents into value objects.
//
// Wide standard strings are std::wstring. Every value is delivered in the units the rest of the
// system works in: seconds, metres, degrees for the scene angles as the document writes them.
// Every operation may throw std::runtime_error with a message that says what is wrong and where.
#ifndef PLEIADES_PLATFORM_DIMAP_LIBRARY_H
#define PLEIADES_PLATFORM_DIMAP_LIBRARY_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host_toolkit.h"

#if defined(__GNUC__)
#define ZKDIMAP_API __attribute__((visibility("default")))
#else
#define ZKDIMAP_API
#endif

// ---- Value classes ------------------------------------------------------------------------

class ZKDIMAP_API DimapMetadataId {
 public:
  explicit DimapMetadataId(std::wstring profile) : profile_(std::move(profile)) {}
  std::wstring ProfileGet() const { return profile_; }

 private:
  std::wstring profile_;
};

class ZKDIMAP_API DimapFrameVertex {
 public:
  DimapFrameVertex(double lon, double lat, double row, double col) : lon_(lon), lat_(lat), row_(row), col_(col) {}
  double FrameLonGet() const { return lon_; }
  double FrameLatGet() const { return lat_; }
  double FrameRowGet() const { return row_; }
  double FrameColGet() const { return col_; }

 private:
  double lon_, lat_, row_, col_;
};

class ZKDIMAP_API DimapCoordRefSys {
 public:
  DimapCoordRefSys(std::wstring projType, std::wstring projCode)
      : projType_(std::move(projType)), projCode_(std::move(projCode)) {}
  std::wstring ProjTypeGet() const { return projType_; }
  std::wstring ProjCodeGet() const { return projCode_; }

 private:
  std::wstring projType_, projCode_;
};

class ZKDIMAP_API DimapRasterCS {
 public:
  explicit DimapRasterCS(int32_t pixelOrigin) : pixelOrigin_(pixelOrigin) {}
  int32_t PixelOriginGet() const { return pixelOrigin_; }

 private:
  int32_t pixelOrigin_;
};

class ZKDIMAP_API DimapRasterDimensions {
 public:
  DimapRasterDimensions(int32_t nCols, int32_t nRows, int32_t nBands) : nCols_(nCols), nRows_(nRows), nBands_(nBands) {}
  int32_t NColsGet() const { return nCols_; }
  int32_t NRowsGet() const { return nRows_; }
  int32_t NBandsGet() const { return nBands_; }

 private:
  int32_t nCols_, nRows_, nBands_;
};

class ZKDIMAP_API DimapRasterEncoding {
 public:
  DimapRasterEncoding(std::wstring dataType, int32_t nBits, std::wstring byteOrder, std::wstring bandsLayout,
                      int32_t skipBytes)
      : dataType_(std::move(dataType)),
        byteOrder_(std::move(byteOrder)),
        bandsLayout_(std::move(bandsLayout)),
        nBits_(nBits),
        skipBytes_(skipBytes) {}
  std::wstring DataTypeGet() const { return dataType_; }
  std::wstring ByteOrderGet() const { return byteOrder_; }
  std::wstring BandsLayoutGet() const { return bandsLayout_; }
  int32_t NBitsGet() const { return nBits_; }
  int32_t SkipBytesGet() const { return skipBytes_; }

 private:
  std::wstring dataType_, byteOrder_, bandsLayout_;
  int32_t nBits_, skipBytes_;
};

class ZKDIMAP_API DimapSceneSource {
 public:
  DimapSceneSource(std::wstring imagingMode, double incidenceAngle, double acrossTrackViewingAngle)
      : imagingMode_(std::move(imagingMode)),
        incidenceAngle_(incidenceAngle),
        acrossTrackViewingAngle_(acrossTrackViewingAngle) {}
  double IncidenceAngleGet() const { return incidenceAngle_; }
  double AcrossTrackViewingAngleGet() const { return acrossTrackViewingAngle_; }
  std::wstring ImagingModeGet() const { return imagingMode_; }

 private:
  std::wstring imagingMode_;
  double incidenceAngle_, acrossTrackViewingAngle_;
};

class ZKDIMAP_API DimapTimeStamp {
 public:
  DimapTimeStamp(double linePeriod, std::wstring referenceTime, int32_t referenceLine, int32_t referenceColumn)
      : linePeriod_(linePeriod),
        referenceTime_(std::move(referenceTime)),
        referenceLine_(referenceLine),
        referenceColumn_(referenceColumn) {}
  double LinePeriodGet() const { return linePeriod_; }  // seconds
  std::wstring ReferenceTimeGet() const { return referenceTime_; }
  int32_t ReferenceLineGet() const { return referenceLine_; }
  int32_t ReferenceColumnGet() const { return referenceColumn_; }

 private:
  double linePeriod_;
  std::wstring referenceTime_;
  int32_t referenceLine_, referenceColumn_;
};

class ZKDIMAP_API DimapInstrumentConfiguration {
 public:
  DimapInstrumentConfiguration(double focalLength, double detectorSizeX, double detectorSizeY)
      : focalLength_(focalLength), detectorSizeX_(detectorSizeX), detectorSizeY_(detectorSizeY) {}
  double FocalLength() const { return focalLength_; }      // metres; NaN when absent
  double DetectorSizeX() const { return detectorSizeX_; }  // metres; NaN when absent
  double DetectorSizeY() const { return detectorSizeY_; }  // metres; NaN when absent

 private:
  double focalLength_, detectorSizeX_, detectorSizeY_;
};

class ZKDIMAP_API DimapPolynomial {
 public:
  DimapPolynomial(double coeff0, double coeff1) : coeff0_(coeff0), coeff1_(coeff1) {}
  double Coeff0Get() const { return coeff0_; }
  double Coeff1Get() const { return coeff1_; }

 private:
  double coeff0_, coeff1_;
};

// Look-angle polynomials over the product's own column, counted from 0.
class ZKDIMAP_API DimapPolynomialLookAngle {
 public:
  DimapPolynomialLookAngle(DimapPolynomial x, DimapPolynomial y) : x_(x), y_(y) {}
  DimapPolynomial XPolyGet() const { return x_; }
  DimapPolynomial YPolyGet() const { return y_; }

 private:
  DimapPolynomial x_, y_;
};

class ZKDIMAP_API DimapPoint {
 public:
  DimapPoint(double x, double y, double z) : x_(x), y_(y), z_(z) {}
  double XValueGet() const { return x_; }
  double YValueGet() const { return y_; }
  double ZValueGet() const { return z_; }

 private:
  double x_, y_, z_;
};

class ZKDIMAP_API DimapEphemerisPoint {
 public:
  DimapEphemerisPoint(std::wstring time, DimapPoint position, DimapPoint velocity)
      : time_(std::move(time)), position_(position), velocity_(velocity) {}
  DimapPoint PositionGet() const { return position_; }  // metres, Earth-fixed
  DimapPoint VelocityGet() const { return velocity_; }  // metres per second
  const std::wstring& TimeGet() const { return time_; }

 private:
  std::wstring time_;
  DimapPoint position_, velocity_;
};

class ZKDIMAP_API DimapPolynomialQuaternions {
 public:
  static constexpr int kCoefficients = 6;
  DimapPolynomialQuaternions() = default;  // order 0: no polynomials
  DimapPolynomialQuaternions(double offset, double scale, int32_t order, const double (&q)[4][kCoefficients]);
  double OffsetGet() const { return offset_; }  // seconds from midnight of the imaging day
  double ScaleGet() const { return scale_; }
  int32_t OrderGet() const { return order_; }
  // Coefficient `index` (0 to 5, constant term first); 0 beyond the listed coefficients.
  double Q0Get(int index) const { return Coefficient(0, index); }
  double Q1Get(int index) const { return Coefficient(1, index); }
  double Q2Get(int index) const { return Coefficient(2, index); }
  double Q3Get(int index) const { return Coefficient(3, index); }

 private:
  double Coefficient(int component, int index) const;
  double offset_ = 0.0, scale_ = 1.0;
  int32_t order_ = 0;
  double q_[4][kCoefficients] = {};
};

class ZKDIMAP_API DimapQuaternion {
 public:
  DimapQuaternion(std::wstring time, double q0, double q1, double q2, double q3)
      : time_(std::move(time)), q0_(q0), q1_(q1), q2_(q2), q3_(q3) {}
  double Q0Get() const { return q0_; }  // scalar part
  double Q1Get() const { return q1_; }
  double Q2Get() const { return q2_; }
  double Q3Get() const { return q3_; }
  const std::wstring& TimeGet() const { return time_; }

 private:
  std::wstring time_;
  double q0_, q1_, q2_, q3_;
};

// ---- Documents ----------------------------------------------------------------------------

class ZKDIMAP_API DimapDocument {
 public:
  virtual ~DimapDocument();
  virtual DimapMetadataId MetadataIdGet() const = 0;
  virtual DimapRasterDimensions RasterDimensionsGet() const = 0;
  virtual DimapRasterEncoding RasterEncodingGet() const = 0;
  virtual DimapCoordRefSys CoordRefSysGet() const = 0;
  virtual DimapRasterCS RasterCSGet() const = 0;
  virtual std::vector<DimapFrameVertex> FrameVerticesGet() const = 0;

 protected:
  DimapDocument() = default;
  DimapDocument(const DimapDocument&) = delete;
  DimapDocument& operator=(const DimapDocument&) = delete;
};

// A "PHR_SENSOR" or "PNEO_SENSOR" document, parsed once when opened; the getters read that parse.
class ZKDIMAP_API PleiadesDimapDocument : public DimapDocument {
 public:
  struct Parsed;  // the parse, private to the library
  explicit PleiadesDimapDocument(std::unique_ptr<Parsed> parsed);
  ~PleiadesDimapDocument() override;

  DimapMetadataId MetadataIdGet() const override;
  DimapRasterDimensions RasterDimensionsGet() const override;
  DimapRasterEncoding RasterEncodingGet() const override;
  DimapCoordRefSys CoordRefSysGet() const override;
  DimapRasterCS RasterCSGet() const override;
  std::vector<DimapFrameVertex> FrameVerticesGet() const override;

  DimapSceneSource SceneSourceGet() const;
  DimapTimeStamp TimeStampGet() const;
  DimapInstrumentConfiguration InstrumentConfigurationGet() const;
  DimapPolynomialQuaternions QuaternionPolynomialsGet() const;
  std::vector<DimapPolynomialLookAngle> PolynomialLookAnglesGet() const;
  std::vector<DimapEphemerisPoint> EphemerisPointsGet() const;
  std::vector<DimapQuaternion> QuaternionListGet() const;

 private:
  std::unique_ptr<Parsed> parsed_;
};

// The root of a DIMAP file: enough of the document to know its profile.
// Paths are file names as zkdimap_stows gives them, here and for the factory: their lone surrogates
// U+DC80 to U+DCFF are the name's bytes that are not UTF-8; a name holding any other lone surrogate
// names no file and throws.
class ZKDIMAP_API DimapRootNode {
 public:
  DimapRootNode();
  ~DimapRootNode();
  DimapRootNode(const DimapRootNode&) = delete;
  DimapRootNode& operator=(const DimapRootNode&) = delete;
  // Reads the file at path only as far as needed to find Metadata_Identification/METADATA_PROFILE.
  // The file stays open until the root node is destroyed or initialized again: a DocumentOpenWithType
  // of the same path on the same thread meanwhile reads on from it instead of opening the file again.
  void Initialize(const std::wstring& path);
  std::wstring GetProfileName() const;

 private:
  struct Held;  // the open file, private to the library
  std::wstring profile_;
  std::unique_ptr<Held> held_;
};

class ZKDIMAP_API DimapDocumentFactory {
 public:
  DimapDocumentFactory();
  ~DimapDocumentFactory();
  DimapDocumentFactory(const DimapDocumentFactory&) = delete;
  DimapDocumentFactory& operator=(const DimapDocumentFactory&) = delete;
  // A new document (the caller deletes it) when type is "PHR_SENSOR" or "PNEO_SENSOR" (case ignored),
  // the file's own profile is that type and its METADATA_SUBPROFILE, when it names one, is "PRODUCT"
  // (case and surrounding blanks ignored); null otherwise, so also for the RPC document of a delivery.
  // Throws when the file cannot be read.
  DimapDocument* DocumentOpenWithType(const std::wstring& path, const std::wstring& type);
};

// ---- Converters between std::wstring and host text ----------------------------------------
// A new host string (host heap, zkmsc_HeapFree) with the text of wide; null when memory runs out.
// An empty wide string gives an empty host string, not null. A value that is no character (a lone
// surrogate, one beyond U+10FFFF) becomes U+FFFD.
ZKDIMAP_API ZkChar* zkdimap_wstos(const std::wstring& wide);
// The text of a host string as a std::wstring; empty for null. A lone surrogate stays a wide character
// of its own value: a file name carries its bytes that are not UTF-8 as U+DC80 to U+DCFF (see
// zktxt::FileNameToHostText), and the library's file opening gives them back as those bytes.
ZKDIMAP_API std::wstring zkdimap_stows(const ZkChar* text);

#endif  // PLEIADES_PLATFORM_DIMAP_LIBRARY_H
