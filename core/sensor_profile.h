// The two sensor profiles the plug-in reads, and the one rule that tells them from a profile name.
//
// A profile name is read twice on the way of a scene, and tested differently each time, on purpose:
// - To recognise a file: the validity test and the loader, before the document is opened, test the
//   profile of the document's DIMAP root with case ignored (ProfileCase::kIgnored): the wide
//   upper-case mapping of a copy of the global locale, character by character (EqualsIgnoringCase).
//   "phr_sensor" names a Pleiades document; "PHR_SENSOR " (a trailing blank) names none.
// - To keep the profile in the tree: the loader, once the document is open, tests the profile of its
//   metadata identification with case respected (ProfileCase::kRespected) and stores it. Every tree
//   thus holds "PHR_SENSOR" or "PNEO_SENSOR" exactly in DimMetadataId.profile, which the host reads
//   as the document's sensor and model/ compares exactly to tell Pleiades Neo. So a document whose
//   profile is written "phr_sensor" passes the validity test and then fails the load, with "Wrong
//   sensor type for Pleiades data.": it is a Pleiades file, but not one whose tree could say so.
//
// Two places outside the plug-in keep a test of their own, since neither may link core/: the DIMAP
// library (dimap/, a platform library under the plug-in) opens a document as a type it is given
// with case ignored in ASCII, and the host program (host/program/, which meets the plug-in only
// through its exports, as a host does) takes a document for a scene when its profile, trimmed of
// blanks, is one of the two with case ignored in ASCII, so that every document the validity test
// could accept reaches the plug-in, whose verdict is the one shown. Both accept every name ParseSensorProfile accepts
// with case ignored in the "C" locale (tests/core checks it); they differ from it only where a
// global locale maps a letter outside ASCII onto an ASCII capital ("\u017F" long s onto "S" in a
// UTF-8 locale), and there the DIMAP library refuses to open the document, so it is not valid all
// the same.
#ifndef PLEIADES_CORE_SENSOR_PROFILE_H
#define PLEIADES_CORE_SENSOR_PROFILE_H

#include <optional>
#include <string>

#include "platform/host_toolkit.h"

namespace pleiades {

enum class SensorProfile {
  kPleiades,     // "PHR_SENSOR"
  kPleiadesNeo,  // "PNEO_SENSOR"
};

enum class ProfileCase {
  kIgnored,    // recognising a file: upper-case mapping of a copy of the global locale
  kRespected,  // the profile a tree keeps: exactly as spelt
};

// The profile that name spells, "PHR_SENSOR" tried first; nothing for any other name (a blank
// before or after included) and for a null name.
std::optional<SensorProfile> ParseSensorProfile(const std::wstring& name, ProfileCase match) noexcept;
std::optional<SensorProfile> ParseSensorProfile(const ZkChar* name, ProfileCase match) noexcept;

// The name of a profile as a tree holds it.
const ZkChar* SensorProfileName(SensorProfile profile) noexcept;

// True when a and b have the same length and equal characters after upper-case mapping by the
// wide ctype facet of a copy of the global locale, taken for each comparison.
bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b) noexcept;

}  // namespace pleiades

#endif  // PLEIADES_CORE_SENSOR_PROFILE_H
