/*
 * Builds a metadata tree from the object's own members, joined by raw pointers, so the tree is
 * usable only while the SceneTree lives and none of its nodes is a heap block to free. The
 * constructor fills the arrays and then links the nodes from the leaves up to the handle. The
 * setters change a text or array afterwards and renew the pointer to it, since new content may sit
 * in another buffer.
 */
#include "tests/model/scene_tree.h"

#include <utility>

using namespace pleiades;  // the plug-in's routines under test

namespace {
ZkChar* Text(std::u16string& text) { return text.data(); }
}  // namespace

// Velocity is the exact derivative, so interpolated values can be checked in closed form: axis 0
// at t = -5 gives 4.1e6 - 25057.5 = 4074942.5.
double SceneTree::LinearPosition(int axis, double t) {
  const double start[3] = {4.1e6, 2.9e6, 4.9e6};
  return start[axis] + Velocity(axis) * t;
}

double SceneTree::Velocity(int axis) {
  const double velocity[3] = {5011.5, 1768.25, -5304.375};
  return velocity[axis];
}

SceneTree::SceneTree() {
  SetVertexCount(4);
  sceneSource.imagingMode = Text(imagingMode);
  source.sceneSource = &sceneSource;
  sources = DimSources{1, &source};

  for (int i = 0; i < 12; ++i) {
    const double t = -5.0 + i;
    ephemerisPoints.push_back(DimEphemerisPoint{nullptr, t, LinearPosition(0, t), LinearPosition(1, t),
                                                LinearPosition(2, t), Velocity(0), Velocity(1), Velocity(2)});
  }
  // Taken after the last push_back, because growth moves the array.
  ephemerisList = DimEphemerisPoints{static_cast<int32_t>(ephemerisPoints.size()), ephemerisPoints.data()};
  ephemeris.points = &ephemerisList;

  // Covers -5 s to 4.75 s, ending before the last ephemeris point at 6 s.
  for (int i = 0; i < 40; ++i) {
    const double t = -5.0 + 0.25 * i;
    quaternions.push_back(DimQuaternion{nullptr, t, 1.0, 0.0, 0.0, kTurnRate * t});
  }
  quaternionList = DimQuaternionList{static_cast<int32_t>(quaternions.size()), quaternions.data()};
  attitudes.list = &quaternionList;

  timeStamp.linePeriod = 1e-4;
  timeStamp.referenceTime = Text(referenceTime);
  lookAngles = DimLookAngles{1, &lookAngle};
  sensorModel = DimSensorModel{&timeStamp, &instrument, &lookAngles};
  geometry = DimGeometry{&ephemeris, &attitudesCell, &sensorModel};

  metadataId.profile = Text(profile);
  data.metadataId = &metadataId;
  data.frameVertices = &footprintCell;
  data.rasterDimensions = &raster;
  data.sources = &sources;
  data.geometry = &geometry;
  handle.supportFileName = Text(supportFileName);
  handle.dimData = &data;
}

void SceneTree::UsePolynomials(double offset, double scale) {
  polynomials = DimQuaternionPolynomials{};
  polynomials.offset = offset;
  polynomials.scale = scale;
  polynomials.order = 1;
  polynomials.q0Coeffs[0] = 1.0;
  polynomials.q3Coeffs[1] = kTurnRate;
  attitudes.polynomials = &polynomials;
  // Only the pointer is cleared; the quaternions stay in their vector.
  attitudes.list = nullptr;
}

void SceneTree::SetReferenceTime(std::u16string text) {
  referenceTime = std::move(text);
  timeStamp.referenceTime = Text(referenceTime);
}

void SceneTree::SetProfile(std::u16string text) {
  profile = std::move(text);
  metadataId.profile = Text(profile);
}

void SceneTree::SetImagingMode(const char16_t* mode) {
  if (mode == nullptr) {
    sceneSource.imagingMode = nullptr;
    return;
  }
  imagingMode = mode;
  sceneSource.imagingMode = Text(imagingMode);
}

// Vertex 3, for example, is (13.0, 38.5, 3.0, 6.0).
void SceneTree::SetVertexCount(int count) {
  vertices.clear();
  for (int i = 0; i < count; ++i) vertices.push_back(DimFrameVertex{10.0 + i, 40.0 - 0.5 * i, 1.0 * i, 2.0 * i});
  footprint = DimFrameVertices{count, vertices.data()};
}
