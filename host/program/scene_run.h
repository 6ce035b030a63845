// What info, check and view share about one scene: its status, the plug-in's report chain and the
// lines the plug-in printed itself, both with the user's names in place of presented ones, the
// host's words for a failed step, and the run of many scenes on several threads, printed in order.
#ifndef PLEIADES_HOST_PROGRAM_SCENE_RUN_H
#define PLEIADES_HOST_PROGRAM_SCENE_RUN_H

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/plugin_loader/scene_road.h"
#include "host/program/interruption.h"
#include "host/program/scene_target.h"

// What became of one operand. check --quick says valid where the whole road says loaded; check says
// incomplete of a scene that loaded but whose document names an image tile that is not there.
enum class SceneStatus { kLoaded, kValid, kInvalid, kFailed, kUnreadable, kSkipped, kIncomplete, kDuplicate };

// "loaded", "valid", "invalid", "failed", "unreadable", "skipped", "incomplete", "duplicate".
const char* SceneStatusName(SceneStatus status);

// In: a report chain (null allowed), the scene's target. Out: the chain as the toolkit's report
// printer writes it, indented by two ("  error: ..." then "    caused by: ..." lines), with the
// user's names in place of the presented ones. The printer's lines must be captured
// (CapturePluginPrinting).
std::string PrintedChain(const ErrorReport* report, const SceneTarget& target);

// In: the step at which a road stopped. Out: what failed, in the host's words.
const char* RoadFailureText(RoadStep step);

// In: the lines the plug-in printed itself while a scene went down the road. Out: the message of
// the last report it printed ("Look angle information not available!" from the line "error:
// LoadDIMDataIntoMetaData (line 119): Look angle information not available!"): the cause of a
// failed load, which the loader prints before it hands back only "Cannot load metadata". "" when
// it printed no report.
std::string PrintedCause(const std::vector<std::string>& printed);

// Routes the lines that the plug-in prints itself through the toolkit's report printer to the
// PrintedLines of the calling thread, or to standard error when none is open. Call once.
void CapturePluginPrinting();

// While it lives, what the plug-in prints on this thread is kept here, with the target's names
// mapped, instead of going to standard error.
class PrintedLines {
 public:
  explicit PrintedLines(const SceneTarget* target);
  ~PrintedLines();
  PrintedLines(const PrintedLines&) = delete;
  PrintedLines& operator=(const PrintedLines&) = delete;

  void Add(const char* line);
  const std::vector<std::string>& Lines() const noexcept { return lines_; }

 private:
  const SceneTarget* target_;
  PrintedLines* outer_;
  std::vector<std::string> lines_;
};

// What a command writes for one scene, written when its turn comes.
struct SceneOutput {
  std::string out;  // to standard output
  std::string err;  // to standard error, after out
};

// Writes out then err with WriteLines (interruption.h).
void WriteSceneOutput(const SceneOutput& output);

// Runs work(i) for every i below count on `jobs` threads (the calling one alone for 1) and hands
// each result to print(i, result) on the calling thread, in the order of i, as soon as it and all
// before it are done. At most a few results per thread wait to be printed. No new work starts once
// an interruption has arrived, and the run waits for the watchdog to end the process then.
template <class Result>
void RunInOrder(size_t count, unsigned jobs, const std::function<Result(size_t)>& work,
                const std::function<void(size_t, Result&)>& print) {
  if (jobs <= 1 || count <= 1) {
    for (size_t i = 0; i < count && !Interrupted(); ++i) {
      Result result = work(i);
      print(i, result);
    }
    return;
  }
  const size_t window = 4 * static_cast<size_t>(jobs);
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::optional<Result>> results(count);
  size_t next = 0;     // the next index to hand out
  size_t printed = 0;  // every index below has been printed
  auto worker = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return next >= count || Interrupted() || next < printed + window; });
      if (next >= count) return;
      if (Interrupted()) {
        // The watchdog ends the run; a job stays until then, so that no thread has ended unjoined
        // when it does.
        changed.wait(lock, [&] { return next >= count; });
        return;
      }
      const size_t i = next++;
      lock.unlock();
      Result result = work(i);
      lock.lock();
      results[i].emplace(std::move(result));
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < std::min<size_t>(jobs, count); ++t) threads.emplace_back(worker);
  {
    std::unique_lock lock(mutex);
    while (printed < count && !Interrupted()) {
      changed.wait(lock, [&] { return results[printed].has_value() || Interrupted(); });
      if (!results[printed]) break;
      Result ready = std::move(*results[printed]);
      results[printed].reset();
      lock.unlock();
      print(printed, ready);
      lock.lock();
      ++printed;
      changed.notify_all();
    }
    // An interrupted run is ended by the watchdog; its jobs wait for that end, and so does this.
    if (Interrupted()) {
      lock.unlock();
      AwaitTheEnd();
    }
    next = count;  // hand out nothing more
    changed.notify_all();
  }
  for (std::thread& thread : threads) thread.join();
}

#endif  // PLEIADES_HOST_PROGRAM_SCENE_RUN_H
