// pleiades-host info --json and check --quick, --jobs N, on a delivery that holds every real Pleiades document
// many times over, each copy in a folder of its own: the whole road of every scene, as a user runs it
// on a large delivery. Timed by the wall clock of the whole process, since the work is spread over
// threads; its output goes to /dev/null. The program of the baseline commit, when run-bench built it,
// runs beside ours on the same delivery, each configuration of one right after the other's.
#include "bench/scenes_per_second.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>

#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kCopies = 520;  // of the four real documents: 2,080 scenes

// The delivery, made once for the whole run.
struct Delivery {
  TempFolder folder;
  std::size_t scenes = 0;
  Delivery() {
    for (int copy = 0; copy < kCopies; ++copy) {
      for (const std::filesystem::path& document : RealDocuments("phr")) {
        folder.Copy(document, "IMG_" + std::to_string(copy) + "/" + document.filename().string());
        ++scenes;
      }
    }
  }
};

Delivery& TheDelivery() {
  static Delivery delivery;
  return delivery;
}

unsigned Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

std::vector<unsigned> JobCounts() {
  std::vector<unsigned> jobs;
  for (unsigned n : {1u, 2u, 4u, 8u}) {
    if (n < Cores()) jobs.push_back(n);
  }
  jobs.push_back(Cores());
  return jobs;
}

// One configuration: the command, the program (ours or the baseline's) and the jobs.
using Key = std::tuple<std::string, bool, unsigned>;  // command, baseline, jobs
struct Runs {
  std::vector<double> rates;  // scenes per second of each run
  long peakKib = 0;           // the largest resident set of any run
  std::string error;
};

std::map<Key, Runs>& AllRuns() {
  static std::map<Key, Runs> runs;
  return runs;
}

std::string& BaselineProgram() {
  static std::string program;
  return program;
}

// The peak resident set of a running process so far, in KiB (VmHWM); 0 once it has ended.
long PeakResidentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// Runs the program to its end with its output thrown away. Result: its exit status, or -1 when it
// could not be started. Out: ended, the moment it ended, as the thread that waits for it saw it;
// peakKib, its peak resident set as last read, every 20 ms while it ran, by another thread (rusage
// would not do: a child started by posix_spawn inherits the high-water mark of this process, whose
// memory it shares until it starts the program).
int RunToNull(const std::vector<std::string>& argv, std::chrono::steady_clock::time_point& ended, long& peakKib) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> arguments;
  arguments.reserve(argv.size() + 1);
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  pid_t pid = -1;
  const int started = posix_spawn(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  peakKib = 0;
  std::mutex mutex;
  std::condition_variable done;
  bool over = false;
  // The end is seen the moment it comes: this thread does nothing but wait for it. The child is
  // left unreaped (WNOWAIT), so that its pid names no other process while VmHWM is still read.
  std::thread waiter([&] {
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(mutex);
    ended = now;
    over = true;
    done.notify_one();
  });
  {
    std::unique_lock lock(mutex);
    while (!over) {
      lock.unlock();
      const long peak = PeakResidentKib(pid);  // 0 once it has ended
      lock.lock();
      peakKib = std::max(peakKib, peak);
      done.wait_for(lock, std::chrono::milliseconds(20), [&] { return over; });
    }
  }
  waiter.join();
  int status = 0;
  pid_t reaped = -1;
  do {
    reaped = waitpid(pid, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  if (reaped != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void BM_ScenesPerSecond(benchmark::State& state, const std::string& command, bool baseline, unsigned jobs) {
  const Delivery& delivery = TheDelivery();
  const std::string program = baseline ? BaselineProgram() : std::string(PLEIADES_HOST_PROGRAM);
  std::vector<std::string> argv = {program, command};
  if (command == "info") argv.emplace_back("--json");
  // The baseline's check is the validity test alone, which ours runs with --quick (its check goes
  // the whole road, as info does).
  if (command == "check" && !baseline) argv.emplace_back("--quick");
  argv.insert(argv.end(), {"--jobs", std::to_string(jobs), delivery.folder.Path().string()});
  Runs& runs = AllRuns()[Key{command, baseline, jobs}];
  for (auto _ : state) {
    long peakKib = 0;
    const auto start = std::chrono::steady_clock::now();
    auto ended = start;
    const int status = RunToNull(argv, ended, peakKib);
    const double seconds = std::chrono::duration<double>(ended - start).count();
    if (status != 0) {
      runs.error = program;
      runs.error.append(" ").append(command).append(" exited with ").append(std::to_string(status));
      state.SkipWithError(runs.error.c_str());
      return;
    }
    state.SetIterationTime(seconds);
    runs.rates.push_back(static_cast<double>(delivery.scenes) / seconds);
    runs.peakKib = std::max(runs.peakKib, peakKib);
  }
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// The median rate of a configuration, 0 when it did not run.
double RateOf(const std::string& command, bool baseline, unsigned jobs) {
  const auto found = AllRuns().find(Key{command, baseline, jobs});
  return found == AllRuns().end() || !found->second.error.empty() ? 0.0 : Median(found->second.rates);
}

std::string Mark(bool met) { return met ? "met" : "missed"; }

constexpr double kOneJobTarget = 3.0;   // ours at one job against the baseline's
constexpr double kScalingTarget = 0.7;  // N jobs against N times one job
constexpr double kCheckTarget = 10000;  // check at full width, scenes per second

void PrintCommand(std::ostream& out, const std::string& command) {
  const bool ran = std::any_of(AllRuns().begin(), AllRuns().end(),
                               [&command](const auto& entry) { return std::get<0>(entry.first) == command; });
  if (!ran) return;
  const bool withBaseline = !BaselineProgram().empty();
  out << "  " << command << (command == "info" ? " --json" : command == "check" ? " --quick" : "") << "\n";
  out << "    jobs     ours/s  x one job  (>= " << kScalingTarget << " x N)   peak MiB";
  if (withBaseline) out << "   " PLEIADES_BASELINE_COMMIT "/s   ours/" PLEIADES_BASELINE_COMMIT "   peak MiB";
  out << '\n';
  const double one = RateOf(command, false, 1);
  for (unsigned jobs : JobCounts()) {
    const auto found = AllRuns().find(Key{command, false, jobs});
    if (found == AllRuns().end()) continue;
    char line[256];
    if (!found->second.error.empty()) {
      out << "    " << jobs << ": " << found->second.error << '\n';
      continue;
    }
    const double rate = Median(found->second.rates);
    const double scaling = one > 0 ? rate / one : 0.0;
    std::snprintf(line, sizeof line, "    %4u %10.0f %10.2f  %-16s %9.1f", jobs, rate, scaling,
                  jobs == 1 ? "" : Mark(scaling >= kScalingTarget * jobs).c_str(),
                  static_cast<double>(found->second.peakKib) / 1024.0);
    out << line;
    if (withBaseline) {
      const auto base = AllRuns().find(Key{command, true, jobs});
      const double baseRate = RateOf(command, true, jobs);
      if (base != AllRuns().end() && baseRate > 0) {
        std::snprintf(line, sizeof line, " %14.0f %16.2f %10.1f", baseRate, rate / baseRate,
                      static_cast<double>(base->second.peakKib) / 1024.0);
        out << line;
      }
    }
    out << '\n';
  }
}

}  // namespace

void RegisterScenesPerSecondBenchmarks(const std::string& baselineProgram) {
  BaselineProgram() = baselineProgram;
  for (const std::string command : {"info", "check", "catalog"}) {
    for (unsigned jobs : JobCounts()) {
      for (const bool baseline : {false, true}) {
        // The program of the earlier commit has no catalog.
        if (baseline && (baselineProgram.empty() || command == "catalog")) continue;
        const std::string name = std::string("BM_ScenesPerSecond_") + command + (baseline ? "_baseline" : "") +
                                 "_jobs_" + std::to_string(jobs);
        // One run an iteration; the repetitions of run-bench make the runs whose median is taken.
        benchmark::RegisterBenchmark(name.c_str(), BM_ScenesPerSecond, command, baseline, jobs)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
}

void PrintScenesPerSecond(std::ostream& out) {
  if (AllRuns().empty()) return;
  std::size_t fewest = 0;
  for (const auto& [key, runs] : AllRuns()) {
    if (fewest == 0 || runs.rates.size() < fewest) fewest = runs.rates.size();
  }
  out << "\nScenes per second: pleiades-host on " << TheDelivery().scenes << " scenes (the real Pleiades documents "
      << kCopies << " times over, a folder each), wall clock, median of at least " << fewest
      << " runs, output to /dev/null; " << Cores() << " cores\n";
  PrintCommand(out, "info");
  PrintCommand(out, "check");
  PrintCommand(out, "catalog");

  out << "  targets\n";
  for (const char* command : {"info", "check"}) {
    const double ours = RateOf(command, false, 1);
    const double base = RateOf(command, true, 1);
    out << "    " << command << " at one job >= " << kOneJobTarget << " x " PLEIADES_BASELINE_COMMIT ": ";
    if (ours <= 0 || base <= 0) {
      out << "not measured" << (BaselineProgram().empty() ? " (no baseline program)" : "") << '\n';
    } else {
      char text[96];
      std::snprintf(text, sizeof text, "%.2f x, %s\n", ours / base, Mark(ours / base >= kOneJobTarget).c_str());
      out << text;
    }
    int met = 0;
    int measured = 0;
    for (unsigned jobs : JobCounts()) {
      const double rate = RateOf(command, false, jobs);
      if (jobs == 1 || rate <= 0 || ours <= 0) continue;
      ++measured;
      met += rate / ours >= kScalingTarget * jobs ? 1 : 0;
    }
    out << "    " << command << " with N jobs >= " << kScalingTarget << " x N x one job: met at " << met << " of "
        << measured << " widths\n";
  }
  const double full = RateOf("check", false, Cores());
  char text[96];
  std::snprintf(text, sizeof text, "%.0f scenes/s, %s\n", full, Mark(full >= kCheckTarget).c_str());
  out << "    check at full width >= " << kCheckTarget << " scenes/s: " << text;
}
