// The scene's reference time as the generic parameters give it: a date text and seconds of day.
#ifndef PLEIADES_MODEL_REFERENCE_TIME_H
#define PLEIADES_MODEL_REFERENCE_TIME_H

#include <cstdint>

#include "platform/host_toolkit.h"

struct ReferenceTime {
  int32_t year, month, day, hour, minute;
  double seconds;
};

// In:  text, a DIMAP time "year-month-dayThour:minute:seconds" (anything after the seconds ignored).
// Result: its six fields; a field the text does not give (or a null text) stays 0.
ReferenceTime ReadReferenceTime(const ZkChar* text) noexcept;

// In:  time. Result: (double)(hour × 3600 + minute × 60) + seconds, the bracket in 32-bit integers
//      (wrapping, so that absurd fields cannot overflow).
double SecondsOfDay(const ReferenceTime& time) noexcept;

#endif  // PLEIADES_MODEL_REFERENCE_TIME_H
