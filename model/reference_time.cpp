// Reading the reference time with the host's scanner, as the time references of the import do.
#include "model/reference_time.h"

ReferenceTime ReadReferenceTime(const ZkChar* text) noexcept {
  ReferenceTime time{0, 0, 0, 0, 0, 0.0};
  if (text != nullptr) {
    zktxt_Text_sscanf(text, u"%d-%d-%dT%d:%d:%lf", &time.year, &time.month, &time.day, &time.hour, &time.minute,
                      &time.seconds);
  }
  return time;
}

double SecondsOfDay(const ReferenceTime& time) noexcept {
  const int64_t wide = int64_t{time.hour} * 3600 + int64_t{time.minute} * 60;
  const auto secondsOfMinutes = static_cast<int32_t>(static_cast<uint32_t>(wide));
  return static_cast<double>(secondsOfMinutes) + time.seconds;
}
