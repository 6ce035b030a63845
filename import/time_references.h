// Acquisition time references: DIMAP time strings, day numbers counted from 2000-01-01, and the
// relative times (seconds from the scene's reference time) of the orbit and attitude samples.
#ifndef PLEIADES_IMPORT_TIME_REFERENCES_H
#define PLEIADES_IMPORT_TIME_REFERENCES_H

#include <cstdint>

#include "core/dimap_time.h"
#include "tree/dim_data.h"

namespace pleiades {

// Carries whole years of month into year so that month lies in 1 to 12 (both changed in place).
void NormalizeMonth(int32_t& year, int32_t& month);

// Julian Day Number of a Gregorian calendar date (month 1 to 12), Fliegel and Van Flandern.
int32_t GregorianDayNumber(int32_t year, int32_t month, int32_t day);

// Julian Day Number of a Julian calendar date (month 1 to 12).
int32_t JulianDayNumber(int32_t year, int32_t month, int32_t day);

// Days from 2000-01-01 (day 0) after month normalisation; Gregorian from 1582-10-15 on, Julian before.
int32_t DayNumber(int32_t year, int32_t month, int32_t day);

// Seconds from reference to time, field by field, every day 24 x 3600 seconds; negative before.
double SecondsBetween(const DimapTime& reference, const DimapTime& time);

// Sets relTime of every ephemeris point and of every listed quaternion of a read tree from the
// time stamp's reference time. Throws std::runtime_error naming the text of a time that cannot be
// read; the reference time is read before any relTime is set.
void ComputeRelativeTimes(DimData& data);

}  // namespace pleiades

#endif  // PLEIADES_IMPORT_TIME_REFERENCES_H
