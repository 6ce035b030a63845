// The parts of a document in which PHR and PNEO products differ: how they write the line
// period, the attitudes, the instrument and the look angles, and how their text looks.
#ifndef PLEIADES_SIMULATOR_SENSOR_SECTIONS_H
#define PLEIADES_SIMULATOR_SENSOR_SECTIONS_H

#include <pugixml.hpp>

#include "tools/simulator/scene.h"

namespace simulator {

struct SensorStyle {
  const char* profile;  // METADATA_PROFILE
  const char* mission;  // MISSION, MISSION_INDEX of the strip source
  const char* missionIndex;
  const char* spectralProcessing;  // SPECTRAL_PROCESSING
  const char* extentType;          // EXTENT_TYPE of the footprint
  bool vertexHeight;               // vertices carry H
  bool dimensionsBeforeAccess;     // Raster_Dimensions before Data_Access in Raster_Data
  int rangeDecimals;               // seconds decimals of Time_Range START and END
  int useAreaDecimals;             // seconds decimals of the Use_Area TIME
  const char* useAreaTypes[3];     // LOCATION_TYPE of the first, middle and last line
  bool useAreaPixel;               // Use_Area values carry COL and ROW
  const char* incidenceUnit;       // unit attribute of INCIDENCE_ANGLE, or null
};

const SensorStyle& PhrStyle();
const SensorStyle& PneoStyle();

// Each appends its elements to the given Refined_Model child.
void AddPhrLinePeriod(pugi::xml_node timeStamp, const Scene& scene);
void AddPhrAttitudes(pugi::xml_node attitudes, const Scene& scene);
void AddPhrInstrument(pugi::xml_node instrument, const Scene& scene);
void AddPhrLookAngles(pugi::xml_node instrumentCalibration, const Scene& scene);

void AddPneoLinePeriod(pugi::xml_node timeStamp, const Scene& scene);
void AddPneoAttitudes(pugi::xml_node attitudes, const Scene& scene);
void AddPneoInstrument(pugi::xml_node instrument, const Scene& scene);
void AddPneoLookAngles(pugi::xml_node instrumentCalibration, const Scene& scene);

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_SENSOR_SECTIONS_H
