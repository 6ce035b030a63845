/*
 * Turns a report chain, a filled record and a loaded tree into lists of findings, where an empty
 * list means there was nothing to tell. The three functions share no state and only read what they
 * are given. The record check measures its arrays against the host heap's own block sizes, and the
 * tree check tests each optional branch for null before following it, so an absent branch adds no
 * entry.
 */
#include "tests/support/record_checks.h"

#include "host/toolkit/host_extras.h"
#include "host/toolkit/toolkit_testing.h"

namespace {

constexpr int32_t kLookAngleCoefficients = 7;
constexpr int32_t kSamples = 201;

// In: an array of the record, its count and the count it must have. Out: what is wrong with it.
template <typename T>
void CheckArray(std::vector<std::string>& defects, const char* name, const T* array, int32_t count, int32_t expected) {
  // A wrong count does not end the check, so one array can add two defects.
  if (count != expected) {
    defects.push_back(std::string(name) + ": count " + std::to_string(count) + ", not " + std::to_string(expected));
  }
  if (array == nullptr) {
    defects.push_back(std::string(name) + ": no array");
    return;
  }
  // The block is measured against the expected count, not the reported one: 200 samples in a block
  // made for 201 give the count defect alone.
  const size_t bytes = zkmsc_test_BlockSize(array);
  if (bytes != sizeof(T) * static_cast<size_t>(expected)) {
    defects.push_back(std::string(name) + ": a host block of " + std::to_string(bytes) + " bytes, not " +
                      std::to_string(sizeof(T) * static_cast<size_t>(expected)));
  }
}

}  // namespace

std::vector<std::string> ReportMessages(const ErrorReport* report) {
  std::vector<std::string> messages;
  // Messages are converted into strings of their own, so the list outlives the report it came
  // from.
  for (; report != nullptr; report = zkerr_ReportPrevious(report)) {
    messages.push_back(zktxt::ToUtf8(zkerr_ReportMessage(report)));
  }
  return messages;
}

std::vector<std::string> RecordDefects(const GenericParameters& record) {
  std::vector<std::string> defects;
  // A date of 10 characters needs a dateLength of 11.
  if (record.date == nullptr) {
    defects.emplace_back("no date");
  } else if (record.dateLength != zktxt_Text_strlen(record.date) + 1) {
    defects.push_back("dateLength " + std::to_string(record.dateLength) + " for a date of " +
                      std::to_string(zktxt_Text_strlen(record.date)) + " characters");
  }
  CheckArray(defects, "lookAngleCoeffs", record.lookAngleCoeffs, record.lookAngleCoeffCount, kLookAngleCoefficients);
  CheckArray(defects, "samples", record.samples, record.sampleCount, kSamples);
  return defects;
}

std::vector<std::string> EmptyTreeTexts(const DimData& data) {
  std::vector<std::string> missing;
  const auto check = [&](const ZkChar* text, const std::string& name) {
    if (text == nullptr || text[0] == 0) missing.push_back(name);
  };
  if (data.metadataId != nullptr) check(data.metadataId->profile, "metadataId.profile");
  if (data.coordRefSys != nullptr && data.coordRefSys->projection != nullptr) {
    const DimProjection& projection = *data.coordRefSys->projection;
    check(projection.projType, "projection.projType");
    check(projection.projName, "projection.projName");
    check(projection.projCode, "projection.projCode");
  }
  if (data.rasterEncoding != nullptr) {
    check(data.rasterEncoding->dataType, "rasterEncoding.dataType");
    check(data.rasterEncoding->byteOrder, "rasterEncoding.byteOrder");
    check(data.rasterEncoding->bandsLayout, "rasterEncoding.bandsLayout");
  }
  // Only the first source is looked at, and the count is tested before items[0] is read.
  if (data.sources != nullptr && data.sources->count > 0 && data.sources->items[0].sceneSource != nullptr) {
    check(data.sources->items[0].sceneSource->imagingMode, "sceneSource.imagingMode");
  }
  const DimGeometry* geometry = data.geometry;
  // All remaining texts hang below the geometry, so without it the findings so far are the answer.
  if (geometry == nullptr) return missing;
  if (geometry->sensorModel != nullptr && geometry->sensorModel->timeStamp != nullptr) {
    check(geometry->sensorModel->timeStamp->referenceTime, "timeStamp.referenceTime");
  }
  if (geometry->ephemeris != nullptr && geometry->ephemeris->points != nullptr) {
    const DimEphemerisPoints& points = *geometry->ephemeris->points;
    for (int32_t i = 0; i < points.count; ++i) {
      check(points.points[i].time, "ephemeris.points[" + std::to_string(i) + "].time");
    }
  }
  // attitudes points to a cell that can itself hold null, so both levels are tested before the
  // list is reached.
  const DimAttitudes* attitudes = geometry->attitudes != nullptr ? *geometry->attitudes : nullptr;
  if (attitudes != nullptr && attitudes->list != nullptr) {
    for (int32_t i = 0; i < attitudes->list->count; ++i) {
      check(attitudes->list->items[i].time, "attitudes.list[" + std::to_string(i) + "].time");
    }
  }
  return missing;
}
