// The closing counts of a run over a delivery, as check prints them on standard output and info on
// standard error: the scenes by status, the duplicates apart, and what was skipped, by kind.
#ifndef PLEIADES_HOST_PROGRAM_DELIVERY_TALLY_H
#define PLEIADES_HOST_PROGRAM_DELIVERY_TALLY_H

#include <cstddef>
#include <map>
#include <string>

#include "host/program/delivery.h"
#include "host/program/scene_run.h"

class DeliveryTally {
 public:
  // Counts one item of the run with the status it came to.
  void Count(const DeliveryItem& item, SceneStatus status);

  // The scenes: every item but the skipped ones and the duplicates.
  std::size_t Scenes() const noexcept { return scenes_; }
  // The items that came to a status.
  std::size_t Of(SceneStatus status) const;

  // "N scenes" or "1 scene".
  std::string ScenesText() const;
  // "; 1 duplicate", "; 2 duplicates", or "" when there is none.
  std::string DuplicatesText() const;
  // "; skipped 4 RPC models, 1 volume index, ..." for what was skipped, by kind, in a fixed order;
  // "" when nothing was.
  std::string SkippedText() const;

 private:
  // What a skipped item counts as, in the order of the summary.
  enum class Skip {
    kRpcModel,
    kVolumeIndex,
    kLineage,
    kLookUpTable,
    kNoSensorModel,
    kOtherProfile,
    kImageOfSuch,
    kFolderLink,
    kArchive,
    kOtherFile
  };
  static Skip SkipOf(const DeliveryItem& item);

  std::size_t scenes_ = 0;
  std::map<SceneStatus, std::size_t> statuses_;
  std::map<Skip, std::size_t> skipped_;
};

// "1 scene", "2 scenes": the count and the word that goes with it.
std::string Counted(std::size_t count, const char* one, const char* many);

#endif  // PLEIADES_HOST_PROGRAM_DELIVERY_TALLY_H
