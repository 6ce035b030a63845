/*
 * Turns a GenericParameters record into JSON along two parallel routes: one builds an ordered_json
 * value that a caller can look into, the other sends keys and values to a JsonWriter without
 * building a value first. Both routes spell out the members by hand in the same order, so adding,
 * renaming or moving a member in one needs the same change in the other. A null record becomes
 * JSON null on either route.
 */
#include "host/program/generic_parameters_json.h"

#include "host/program/json_values.h"

using Json = nlohmann::ordered_json;

namespace {

// Elements pass through NumberJson like the single doubles do, so a value is treated alike inside
// and outside an array.
Json DoublesJson(int32_t count, const double* values) {
  return ArrayJson(count, values, [](double v) { return NumberJson(v); });
}

// The list becomes an object because each entry is a pair that starts with a string; ordered_json
// keeps the pairs in this order, which WriteSample has to repeat.
Json SampleJson(const GenericSample& s) {
  return {{"relTime", NumberJson(s.relTime)}, {"posX", NumberJson(s.posX)},     {"posY", NumberJson(s.posY)},
          {"posZ", NumberJson(s.posZ)},       {"velX", NumberJson(s.velX)},     {"velY", NumberJson(s.velY)},
          {"velZ", NumberJson(s.velZ)},       {"angle1", NumberJson(s.angle1)}, {"angle2", NumberJson(s.angle2)},
          {"angle3", NumberJson(s.angle3)}};
}

Json CornerJson(const GenericCorner& c) { return {{"lon", NumberJson(c.lon)}, {"lat", NumberJson(c.lat)}}; }

// The same members in the same order, written straight.
void WriteNumber(JsonWriter& writer, std::string_view name, double value) {
  writer.Key(name);
  writer.Number(value);
}

void WriteInteger(JsonWriter& writer, std::string_view name, int32_t value) {
  writer.Key(name);
  writer.Integer(value);
}

// In: count doubles at values (null allowed). Out: their array, or null.
void WriteDoubles(JsonWriter& writer, std::string_view name, int32_t count, const double* values) {
  writer.Key(name);
  // The pointer decides before the count: a null pointer gives null even with a count of 5, while
  // a present pointer with count 0 gives an empty array.
  if (values == nullptr) {
    writer.Null();
    return;
  }
  writer.BeginArray();
  for (int32_t i = 0; i < count; ++i) writer.Number(values[i]);
  writer.EndArray();
}

void WriteSample(JsonWriter& writer, const GenericSample& s) {
  writer.BeginObject();
  WriteNumber(writer, "relTime", s.relTime);
  WriteNumber(writer, "posX", s.posX);
  WriteNumber(writer, "posY", s.posY);
  WriteNumber(writer, "posZ", s.posZ);
  WriteNumber(writer, "velX", s.velX);
  WriteNumber(writer, "velY", s.velY);
  WriteNumber(writer, "velZ", s.velZ);
  WriteNumber(writer, "angle1", s.angle1);
  WriteNumber(writer, "angle2", s.angle2);
  WriteNumber(writer, "angle3", s.angle3);
  writer.EndObject();
}

}  // namespace

void WriteGenericParametersJson(JsonWriter& writer, const GenericParameters* p) {
  if (p == nullptr) {
    writer.Null();
    return;
  }
  writer.BeginObject();
  WriteInteger(writer, "dateLength", p->dateLength);
  writer.Key("date");
  writer.Text(p->date);
  WriteNumber(writer, "referenceSecondsOfDay", p->referenceSecondsOfDay);
  WriteNumber(writer, "linePeriod", p->linePeriod);
  WriteInteger(writer, "columns", p->columns);
  WriteInteger(writer, "rows", p->rows);
  WriteNumber(writer, "focalLength", p->focalLength);
  WriteInteger(writer, "lookAngleCoeffCount", p->lookAngleCoeffCount);
  // The count is also written as its own member, so a null array beside a count above zero stays
  // visible to the reader.
  WriteDoubles(writer, "lookAngleCoeffs", p->lookAngleCoeffCount, p->lookAngleCoeffs);
  WriteNumber(writer, "pixelSize", p->pixelSize);
  writer.Key("corners");
  writer.BeginArray();
  // The loop takes its length from the array itself, whereas GenericParametersJson passes a
  // literal 4; the two must stay equal.
  for (const GenericCorner& corner : p->corners) {
    writer.BeginObject();
    WriteNumber(writer, "lon", corner.lon);
    WriteNumber(writer, "lat", corner.lat);
    writer.EndObject();
  }
  writer.EndArray();
  // The lengths 6, 9 and 3 are literals here and again in GenericParametersJson, not read from the
  // record, so they must match the member arrays.
  WriteDoubles(writer, "pixelToFocalPlane", 6, p->pixelToFocalPlane);
  WriteDoubles(writer, "matrix3x3", 9, p->matrix3x3);
  WriteInteger(writer, "sampleCount", p->sampleCount);
  writer.Key("samples");
  // Same rule as in WriteDoubles: null samples give null whatever sampleCount says, and no element
  // is read.
  if (p->samples == nullptr) {
    writer.Null();
  } else {
    writer.BeginArray();
    for (int32_t i = 0; i < p->sampleCount; ++i) WriteSample(writer, p->samples[i]);
    writer.EndArray();
  }
  WriteDoubles(writer, "presetValues", 3, p->presetValues);
  WriteInteger(writer, "presetInt1", p->presetInt1);
  WriteInteger(writer, "presetInt2", p->presetInt2);
  writer.EndObject();
}

Json GenericParametersJson(const GenericParameters* p) {
  // The null pointer converts to a JSON null value, matching the writer's early exit.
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
