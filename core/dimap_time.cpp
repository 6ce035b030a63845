#include "core/dimap_time.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "core/host_text_narrowing.h"

namespace pleiades {

namespace {

const ZkChar kFormat[] = u"%d-%d-%dT%d:%d:%lf";

// Fields within these bounds keep every day number and every relative time inside 32-bit integers.
bool WithinCalendarArithmetic(const DimapTime& time) {
  const auto within = [](int32_t value, int32_t bound) { return value >= -bound && value <= bound; };
  return within(time.year, 10000) && within(time.month, 120000) && within(time.day, 1000000) &&
         within(time.hour, 1000000) && within(time.minute, 1000000) && std::isfinite(time.seconds);
}

// The number of fields the scanner filled; the others are left as they were.
int32_t Scan(const ZkChar* text, DimapTime& time) noexcept {
  if (text == nullptr) return 0;
  return zktxt_Text_sscanf(text, kFormat, &time.year, &time.month, &time.day, &time.hour, &time.minute, &time.seconds);
}

}  // namespace

DimapTime ReadDimapTime(const ZkChar* text) {
  DimapTime time{};
  if (Scan(text, time) != 6) throw std::runtime_error("Cannot read the time " + QuotedHostText(text));
  if (!WithinCalendarArithmetic(time)) {
    throw std::runtime_error("The time " + QuotedHostText(text) + " is out of range");
  }
  return time;
}

DimapTime ReadDimapTimeLeniently(const ZkChar* text) noexcept {
  DimapTime time{0, 0, 0, 0, 0, 0.0};
  Scan(text, time);
  return time;
}

}  // namespace pleiades
