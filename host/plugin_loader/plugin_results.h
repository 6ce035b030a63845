// Owners of what the plug-in hands to the host, each released the way the host must release it:
// host text with zkmsc_HeapFree, string lists with zkstr_StringListFree, reports with
// zkerr_DeleteErrorReportEx, a generic-parameters record with its date and arrays, and a
// SensorMetaData handle only through the plug-in's own pleiadesFreeSensorMetaData.
#ifndef PLEIADES_HOST_PLUGIN_LOADER_PLUGIN_RESULTS_H
#define PLEIADES_HOST_PLUGIN_LOADER_PLUGIN_RESULTS_H

#include <memory>

#include "host/toolkit/host_extras.h"
#include "plugin/entry_points.h"

struct HostTextRelease {
  void operator()(ZkChar* text) const noexcept { zkmsc_HeapFree(text); }
};
using HostText = std::unique_ptr<ZkChar, HostTextRelease>;

struct StringListRelease {
  void operator()(StringList* list) const noexcept { zkstr_StringListFree(list); }
};
using OwnedStringList = std::unique_ptr<StringList, StringListRelease>;

struct ReportRelease {
  void operator()(ErrorReport* report) const noexcept { zkerr_DeleteErrorReportEx(&report); }
};
using OwnedReport = std::unique_ptr<ErrorReport, ReportRelease>;

// Gives back a record of pleiadesExtractGenericParams: its date, look-angle coefficients and samples,
// then the record; null is ignored.
void ReleaseGenericParameters(GenericParameters* parameters) noexcept;

struct GenericParametersRelease {
  void operator()(GenericParameters* parameters) const noexcept { ReleaseGenericParameters(parameters); }
};
using OwnedParameters = std::unique_ptr<GenericParameters, GenericParametersRelease>;

// The handle goes back through the plug-in that made it; the plug-in must stay loaded until then.
struct MetaDataRelease {
  PleiadesFreeSensorMetaDataFn freeSensorMetaData = nullptr;
  void operator()(SensorMetaData* metaData) const noexcept { freeSensorMetaData(metaData, nullptr); }
};
using OwnedMetaData = std::unique_ptr<SensorMetaData, MetaDataRelease>;

#endif  // PLEIADES_HOST_PLUGIN_LOADER_PLUGIN_RESULTS_H
