// Fuzz target of the DIMAP library: the input is a DIMAP file. Reads its root, opens it as a
// document and calls every getter. A std::runtime_error is the library's way to refuse a file;
// any other exception, a crash, a sanitizer report or a host-heap block left live is a fault.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/toolkit/toolkit_testing.h"
#include "platform/dimap_library.h"
#include "tests/support/temp_folder.h"

namespace {

// Folds every value into one number the optimiser cannot drop.
struct Sink {
  double sum = 0.0;
  void Take(double value) { sum += value; }
  void Take(const std::wstring& text) {
    sum += static_cast<double>(text.size());
    ZkChar* host = zkdimap_wstos(text);  // the converter sees every text a getter gives
    if (host != nullptr) sum += static_cast<double>(zkdimap_stows(host).size());
    zkmsc_HeapFree(host);
  }
};

// Runs one getter; a refusal of the document stops only that getter.
template <typename Getter>
void Try(Getter getter) {
  try {
    getter();
  } catch (const std::runtime_error&) {
  }
}

void CallEveryGetter(const PleiadesDimapDocument& doc, Sink& sink) {
  Try([&] { sink.Take(doc.MetadataIdGet().ProfileGet()); });
  Try([&] {
    const DimapRasterDimensions d = doc.RasterDimensionsGet();
    sink.Take(d.NColsGet() + d.NRowsGet() + d.NBandsGet());
  });
  Try([&] {
    const DimapRasterEncoding e = doc.RasterEncodingGet();
    sink.Take(e.DataTypeGet());
    sink.Take(e.ByteOrderGet());
    sink.Take(e.BandsLayoutGet());
    sink.Take(e.NBitsGet() + e.SkipBytesGet());
  });
  Try([&] {
    const DimapCoordRefSys crs = doc.CoordRefSysGet();
    sink.Take(crs.ProjTypeGet());
    sink.Take(crs.ProjCodeGet());
  });
  Try([&] { sink.Take(doc.RasterCSGet().PixelOriginGet()); });
  Try([&] {
    for (const DimapFrameVertex& v : doc.FrameVerticesGet()) {
      sink.Take(v.FrameLonGet() + v.FrameLatGet() + v.FrameRowGet() + v.FrameColGet());
    }
  });
  Try([&] {
    const DimapSceneSource s = doc.SceneSourceGet();
    sink.Take(s.ImagingModeGet());
    sink.Take(s.IncidenceAngleGet() + s.AcrossTrackViewingAngleGet());
  });
  Try([&] {
    const DimapTimeStamp t = doc.TimeStampGet();
    sink.Take(t.ReferenceTimeGet());
    sink.Take(t.LinePeriodGet() + t.ReferenceLineGet() + t.ReferenceColumnGet());
  });
  Try([&] {
    const DimapInstrumentConfiguration c = doc.InstrumentConfigurationGet();
    sink.Take(c.FocalLength() + c.DetectorSizeX() + c.DetectorSizeY());
  });
  Try([&] {
    const DimapPolynomialQuaternions q = doc.QuaternionPolynomialsGet();
    sink.Take(q.OffsetGet() + q.ScaleGet() + q.OrderGet());
    for (int k = 0; k < DimapPolynomialQuaternions::kCoefficients; ++k) {
      sink.Take(q.Q0Get(k) + q.Q1Get(k) + q.Q2Get(k) + q.Q3Get(k));
    }
  });
  Try([&] {
    for (const DimapPolynomialLookAngle& a : doc.PolynomialLookAnglesGet()) {
      sink.Take(a.XPolyGet().Coeff0Get() + a.XPolyGet().Coeff1Get() + a.YPolyGet().Coeff0Get() +
                a.YPolyGet().Coeff1Get());
    }
  });
  Try([&] {
    for (const DimapEphemerisPoint& p : doc.EphemerisPointsGet()) {
      sink.Take(p.TimeGet());
      sink.Take(p.PositionGet().XValueGet() + p.PositionGet().YValueGet() + p.PositionGet().ZValueGet());
      sink.Take(p.VelocityGet().XValueGet() + p.VelocityGet().YValueGet() + p.VelocityGet().ZValueGet());
    }
  });
  Try([&] {
    for (const DimapQuaternion& q : doc.QuaternionListGet()) {
      sink.Take(q.TimeGet());
      sink.Take(q.Q0Get() + q.Q1Get() + q.Q2Get() + q.Q3Get());
    }
  });
}

// The root's profile when it can be read; otherwise the document is still opened as a Pleiades
// one, so that the full parse sees every input and not only those with a readable root.
std::wstring ProfileOf(const std::wstring& path) {
  try {
    DimapRootNode root;
    root.Initialize(path);
    return root.GetProfileName();
  } catch (const std::runtime_error&) {
    return L"PHR_SENSOR";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TempFolder scratch;
  static DimapDocumentFactory factory;
  const std::string file =
      scratch.Write("document.xml", std::string_view(reinterpret_cast<const char*>(data), size)).string();
  const std::wstring path(file.begin(), file.end());

  const int64_t liveBefore = zkmsc_test_HeapStats().liveBlocks;
  Sink sink;
  try {
    const std::wstring profile = ProfileOf(path);
    sink.Take(profile);
    const std::unique_ptr<DimapDocument> opened(factory.DocumentOpenWithType(path, profile));
    if (opened != nullptr) {
      const auto* pleiades = dynamic_cast<const PleiadesDimapDocument*>(opened.get());
      if (pleiades == nullptr) {
        std::fprintf(stderr, "the factory gave a document that is not a PleiadesDimapDocument\n");
        std::abort();
      }
      CallEveryGetter(*pleiades, sink);
    }
  } catch (const std::runtime_error&) {
  }
  if (zkmsc_test_HeapStats().liveBlocks != liveBefore) {
    std::fprintf(stderr, "host-heap blocks left live: %lld\n",
                 static_cast<long long>(zkmsc_test_HeapStats().liveBlocks - liveBefore));
    std::abort();
  }
  volatile double kept = sink.sum;
  (void)kept;
  return 0;
}
