// Relative times of the orbit and attitude samples, from the time strings of a read tree.
#include <cmath>
#include <stdexcept>
#include <string>

#include "import/host_text_narrowing.h"
#include "import/time_references.h"

namespace {

// Fields within these bounds keep every day number and every relative time inside 32-bit integers.
bool WithinCalendarArithmetic(const DimapTime& time) {
  const auto within = [](int32_t value, int32_t bound) { return value >= -bound && value <= bound; };
  // These are limits for the arithmetic, not calendar checks, so month 13 passes. A month of
  // 120000 adds about 10000 years; two dates at opposite extremes then lie some 17 million days
  // apart, and 24 times that is about 400 million, well within 32 bits.
  return within(time.year, 10000) && within(time.month, 120000) && within(time.day, 1000000) &&
         within(time.hour, 1000000) && within(time.minute, 1000000) && std::isfinite(time.seconds);
}

}  // namespace

DimapTime ReadDimapTime(const ZkChar* text) {
  DimapTime time{};
  // A null text counts as zero fields and so fails like a malformed one.
  const int32_t fields = text == nullptr ? 0
                                         : zktxt_Text_sscanf(text, u"%d-%d-%dT%d:%d:%lf", &time.year, &time.month,
                                                             &time.day, &time.hour, &time.minute, &time.seconds);
  // All six fields are required, so a date without a clock time is refused instead of being taken
  // as midnight.
  if (fields != 6) throw std::runtime_error("Cannot read the time \"" + NarrowHostText(text) + "\"");
  if (!WithinCalendarArithmetic(time)) {
    throw std::runtime_error("The time \"" + NarrowHostText(text) + "\" is out of range");
  }
  return time;
}

double SecondsBetween(const DimapTime& reference, const DimapTime& time) {
  const int32_t days =
      DayNumber(time.year, time.month, time.day) - DayNumber(reference.year, reference.month, reference.day);
  // Days, hours and minutes give whole seconds, which a double holds exactly at this size; only
  // the fractional seconds bring in rounding.
  return static_cast<double>(24 * days) * 3600.0 + static_cast<double>(time.hour - reference.hour) * 3600.0 +
         static_cast<double>(time.minute - reference.minute) * 60.0 + (time.seconds - reference.seconds);
}

void ComputeRelativeTimes(DimData& data) {
  const DimGeometry& geometry = *data.geometry;
  // Parsed once and used for every sample, so all relative times share one origin.
  const DimapTime reference = ReadDimapTime(geometry.sensorModel->timeStamp->referenceTime);

  const DimEphemerisPoints& points = *geometry.ephemeris->points;
  for (int32_t i = 0; i < points.count; ++i) {
    DimEphemerisPoint& point = points.points[i];
    point.relTime = SecondsBetween(reference, ReadDimapTime(point.time));
  }

  const DimAttitudes* attitudes = geometry.attitudes != nullptr ? *geometry.attitudes : nullptr;
  const DimQuaternionList* list = attitudes != nullptr ? attitudes->list : nullptr;
  // With quaternion polynomials there is no list, and no attitude sample carries a time to
  // convert.
  if (list == nullptr || list->count <= 0) return;
  for (int32_t i = 0; i < list->count; ++i) {
    DimQuaternion& quaternion = list->items[i];
    quaternion.relTime = SecondsBetween(reference, ReadDimapTime(quaternion.time));
  }
}
