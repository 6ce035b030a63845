// Interruption requests (Ctrl-C, termination, hang-up, and a closed pipe on the output, as under
// `| head`) end the program promptly with 128 plus the
// signal's number, whatever it is doing, and every temporary folder it made is removed first.
//
// The handlers are installed without SA_RESTART and only record the signal and wake a watchdog
// thread. The watchdog waits until no output is being written, removes the registered temporary
// folders and ends the process. Output goes out in whole lines (WriteLines): the lines under way
// when a request comes are finished, and none is begun after it. The wait is bounded, at a second,
// so that a reader that never reads cannot hold the program: lines that could not all be written
// within that second are the one exception, cut where the reader stopped. While a pager shows a
// file on the terminal the watchdog waits for the pager instead, since the pager shares the
// terminal and takes Ctrl-C for itself; a second request ends the program at once.
#ifndef PLEIADES_HOST_PROGRAM_INTERRUPTION_H
#define PLEIADES_HOST_PROGRAM_INTERRUPTION_H

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// While it lives, the handlers are installed and the watchdog runs; make one, first thing in main.
class InterruptionWatch {
 public:
  InterruptionWatch();
  // Stops the watchdog (the handlers stay: a late request still ends the program at once).
  ~InterruptionWatch();
  InterruptionWatch(const InterruptionWatch&) = delete;
  InterruptionWatch& operator=(const InterruptionWatch&) = delete;

 private:
  std::thread watchdog_;
};
// True once a request has arrived.
bool Interrupted();
// The exit status for an interrupted run: 128 plus the signal's number.
int InterruptedExitStatus();
// Once a request has arrived: waits until the watchdog ends the process. For a thread that must not
// go on, nor end the threads it waits for (an ended thread not yet joined is a leak to a thread
// checker when the watchdog ends the process).
[[noreturn]] void AwaitTheEnd();

// Held while output is written, so that an interruption never cuts a line in two.
std::unique_lock<std::timed_mutex> LockOutput();

// The one way finished lines reach standard output. In: whole lines for standard output (one line,
// or a scene's group of lines), then whole lines for standard error. Both are written under the
// output lock (the caller must not hold it), each with write(2) until all of it is out: a write cut
// short by a signal or by a full pipe goes on where it stopped, and no part of a line is left in a
// buffer for the end of the process to lose. Nothing is written once an interruption has arrived.
// Out: false when not all was written (an interruption came first, or the reader went away).
bool WriteLines(std::string_view out, std::string_view err = {});

// Whether a progress line stands on standard error, for the watchdog to clear it before the end.
void ProgressLineShown(bool shown) noexcept;

// Held while a pager may show a file on the terminal (the output lock is held too).
class PagerShown {
 public:
  PagerShown();
  ~PagerShown();
  PagerShown(const PagerShown&) = delete;
  PagerShown& operator=(const PagerShown&) = delete;
};

// A private temporary folder that the watchdog removes: the folder, the names that may be made in
// it, and the lock held while those names change. Each folder has a lock of its own, so that the
// workers, each with its own folder, never wait on one another. It is made, filled and removed
// through descriptors (of its base folder and of itself), never through its path: a path may lead
// elsewhere by then; the path is what the plug-in and the readers of extracted documents are given.
struct RegisteredFolder {
  std::string path;                  // the base folder's path (links resolved) and the name
  int base = -1;                     // the base folder it was made in (not its own: the base outlives it)
  std::string name;                  // its name in the base folder
  int descriptor = -1;               // the folder itself, open while it is registered
  std::vector<std::string> entries;  // the names that may be made in it
  bool extractedDocuments = false;   // also the documents extracted from archives (private_folder.h)
  std::timed_mutex names;

  RegisteredFolder() = default;
  RegisteredFolder(const RegisteredFolder&) = delete;
  RegisteredFolder& operator=(const RegisteredFolder&) = delete;
  ~RegisteredFolder();
};

// The registry of temporary folders the watchdog removes. Its lock is held only to make a folder
// (once per worker, so that a folder is either registered or not there when the watchdog looks)
// and to forget one; the watchdog then takes each folder's own lock before it removes the folder.
class TemporaryFolders {
 public:
  // In: the base folder (open, and its path with links resolved), the start of the new folder's name
  // (six random characters follow, as mkdtemp makes them); the names that may be made in the folder;
  // whether documents extracted from archives are made in it too (named by their rule,
  // ExtractedDocumentName). Out: the new folder, of this user and mode 0700, registered and open;
  // throws std::runtime_error when it cannot be made so.
  static RegisteredFolder& Make(int base, const std::filesystem::path& basePath, const std::string& prefix,
                                const std::vector<std::string>& names, bool extractedDocuments = false);
  // Removes the entries and the folder, and forgets them.
  static void Remove(RegisteredFolder& folder) noexcept;
  // Forgets the folder without touching what lies at its path (it is no longer ours).
  static void Forget(RegisteredFolder& folder) noexcept;
};

#endif  // PLEIADES_HOST_PROGRAM_INTERRUPTION_H
