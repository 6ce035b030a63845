// The places outside the plug-in that keep a sensor-profile test of their own agree with
// core/sensor_profile.h: whatever profile name the plug-in recognises a file by (case ignored, "C"
// locale), the DIMAP library opens the document as that type, and the host program takes the
// document for a scene, so that the plug-in is asked about it. The library opens nothing else.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/sensor_profile.h"
#include "host/program/delivery.h"
#include "platform/dimap_library.h"
#include "tests/support/fixture_documents.h"
#include "tests/support/temp_folder.h"

using namespace pleiades;  // the plug-in's routines under test

namespace {

TEST(SensorProfileAgreement, TheDimapLibraryAndTheHostTakeWhatThePlugInRecognises) {
  const std::vector<std::string> names = {"PHR_SENSOR",
                                          "PNEO_SENSOR",
                                          "phr_sensor",
                                          "Pneo_Sensor",
                                          "pHR_SENSOR",
                                          "PHR_SENSOR ",
                                          " PNEO_SENSOR",
                                          "PHR_SENSO",
                                          "PNEO_SENSORS",
                                          "PHR",
                                          "S6_SENSOR",
                                          "PHR-SENSOR",
                                          ""};
  TempFolder folder;
  DimapDocumentFactory factory;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    DimapFixture fixture;
    fixture.profile = name;
    const std::filesystem::path path = folder.Write("scene" + std::to_string(i) + ".xml", DimapDocumentText(fixture));
    const std::wstring wide(name.begin(), name.end());
    const bool recognised = ParseSensorProfile(wide, ProfileCase::kIgnored).has_value();

    const std::unique_ptr<DimapDocument> document(factory.DocumentOpenWithType(path.wstring(), wide));
    EXPECT_EQ(document != nullptr, recognised) << "the DIMAP library, profile \"" << name << "\"";

    const std::vector<DeliveryItem> items = FindDeliveryItems({path}, DeliveryOptions{});
    ASSERT_EQ(items.size(), 1u) << name;
    if (recognised) {
      EXPECT_EQ(items[0].kind, DimapKind::kScene) << "the host, profile \"" << name << "\"";
    }
  }
}

}  // namespace
