// A complete metadata tree held in one test object (no host heap), with values that tests change
// member by member before handing the handle to the assembly.
#ifndef PLEIADES_TESTS_MODEL_SCENE_TREE_H
#define PLEIADES_TESTS_MODEL_SCENE_TREE_H

#include <string>
#include <vector>

#include "plugin/entry_points.h"
#include "tree/dim_data_owner.h"

// The default scene: profile PHR_SENSOR, reference time 2013-03-14T10:20:30.5, line period 1e-4 s, 20000 columns ×
// 30000 rows, focal length 12.9 with detectors of 1.3e-05, imaging mode "P", look angle X0 0.01,
// X1 1e-6, Y0 2e-3, Y1 3e-7; 12 ephemeris points every 1 s from −5 s moving linearly
// (LinearPosition below); attitudes a list of 40 quaternions every 0.25 s from −5 s turning about the
// third axis, (1, 0, 0, kTurnRate × t) before normalisation.
class SceneTree {
 public:
  static constexpr double kTurnRate = 0.01;

  SceneTree();
  SceneTree(const SceneTree&) = delete;
  SceneTree& operator=(const SceneTree&) = delete;

  // The position (axis 0 to 2) of the default orbit at t, and its velocity.
  static double LinearPosition(int axis, double t);
  static double Velocity(int axis);

  // Replaces the attitudes by quaternion polynomials: (1, 0, 0, kTurnRate × u) with
  // u = ((t + seconds of day) − offset) / scale; the list is kept but left out of the tree.
  void UsePolynomials(double offset, double scale);
  void SetReferenceTime(std::u16string text);
  void SetProfile(std::u16string text);
  void SetImagingMode(const char16_t* mode);  // null: no mode
  void SetVertexCount(int count);             // the vertex array holds exactly count entries

  SensorMetaData* Handle() { return &handle; }

  std::u16string profile = u"PHR_SENSOR";
  std::u16string referenceTime = u"2013-03-14T10:20:30.5";
  std::u16string imagingMode = u"P";
  std::u16string supportFileName = u"/nonexistent/scene.xml";
  std::vector<DimFrameVertex> vertices;
  DimMetadataId metadataId{};
  DimFrameVertices footprint{};
  DimFrameVertices* footprintCell = &footprint;
  DimRasterDimensions raster{20000.0, 30000.0, 1.0};
  DimSceneSource sceneSource{};
  DimSourceInformation source{};
  DimSources sources{};
  std::vector<DimEphemerisPoint> ephemerisPoints;
  DimEphemerisPoints ephemerisList{};
  DimEphemeris ephemeris{};
  std::vector<DimQuaternion> quaternions;
  DimQuaternionList quaternionList{};
  DimQuaternionPolynomials polynomials{};
  DimAttitudes attitudes{};
  DimAttitudes* attitudesCell = &attitudes;
  DimTimeStamp timeStamp{};
  DimInstrumentConfiguration instrument{12.9, 1.3e-05, 1.3e-05};
  DimLookAnglePolynomial lookAngle{0.01, 1e-6, 2e-3, 3e-7};
  DimLookAngles lookAngles{};
  DimSensorModel sensorModel{};
  DimGeometry geometry{};
  DimData data{};
  SensorMetaData handle{};
};

#endif  // PLEIADES_TESTS_MODEL_SCENE_TREE_H
