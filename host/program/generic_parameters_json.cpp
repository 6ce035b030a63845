#include "host/program/generic_parameters_json.h"

#include "host/program/json_values.h"

using Json = nlohmann::ordered_json;

namespace {

Json DoublesJson(int32_t count, const double* values) {
  return ArrayJson(count, values, [](double v) { return NumberJson(v); });
}

Json SampleJson(const GenericSample& s) {
  return {{"relTime", NumberJson(s.relTime)}, {"posX", NumberJson(s.posX)},     {"posY", NumberJson(s.posY)},
          {"posZ", NumberJson(s.posZ)},       {"velX", NumberJson(s.velX)},     {"velY", NumberJson(s.velY)},
          {"velZ", NumberJson(s.velZ)},       {"angle1", NumberJson(s.angle1)}, {"angle2", NumberJson(s.angle2)},
          {"angle3", NumberJson(s.angle3)}};
}

Json CornerJson(const GenericCorner& c) { return {{"lon", NumberJson(c.lon)}, {"lat", NumberJson(c.lat)}}; }

}  // namespace

Json GenericParametersJson(const GenericParameters* p) {
  if (p == nullptr) return nullptr;
  return {{"dateLength", p->dateLength},
          {"date", TextJson(p->date)},
          {"referenceSecondsOfDay", NumberJson(p->referenceSecondsOfDay)},
          {"linePeriod", NumberJson(p->linePeriod)},
          {"columns", p->columns},
          {"rows", p->rows},
          {"focalLength", NumberJson(p->focalLength)},
          {"lookAngleCoeffCount", p->lookAngleCoeffCount},
          {"lookAngleCoeffs", DoublesJson(p->lookAngleCoeffCount, p->lookAngleCoeffs)},
          {"pixelSize", NumberJson(p->pixelSize)},
          {"corners", ArrayJson(4, p->corners, CornerJson)},
          {"pixelToFocalPlane", DoublesJson(6, p->pixelToFocalPlane)},
          {"matrix3x3", DoublesJson(9, p->matrix3x3)},
          {"sampleCount", p->sampleCount},
          {"samples", ArrayJson(p->sampleCount, p->samples, SampleJson)},
          {"presetValues", DoublesJson(3, p->presetValues)},
          {"presetInt1", p->presetInt1},
          {"presetInt2", p->presetInt2}};
}
