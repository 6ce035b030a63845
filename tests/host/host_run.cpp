/*
 * Runs programs to their end or holds one in the background, and turns their output into lines,
 * numbers or JSON values. One-shot runs pass through RunProgram, which puts the program's name
 * ahead of its arguments. BlockedHost instead keeps the read end of the child's output pipe. Its
 * readers share that descriptor, so each goes on where the last stopped, until ReadLineAndClose
 * ends the reading.
 */
#include "host_run.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/support/temp_folder.h"

HostRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunToEnd(argv, environment);
}

std::filesystem::path CopyHostProgram(const TempFolder& folder, std::string_view name) {
  std::filesystem::path program = folder.Copy(PLEIADES_HOST_PROGRAM, name);
  // Added to the mode the copy has; without the add option this call would replace the whole mode.
  std::filesystem::permissions(program, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  std::istringstream libraries(PLEIADES_HOST_LIBRARIES);
  for (std::string library; std::getline(libraries, library, ':');) {
    std::filesystem::copy_file(library, program.parent_path() / std::filesystem::path(library).filename());
  }
  return program;
}

HostRun RunHostUnprivileged(const std::vector<std::string>& arguments) {
  if (geteuid() != 0) return RunHost(arguments);
  // Its own temporary folder, whatever TMPDIR this process has.
  const TempFolder temporary;
  if (chown(temporary.Path().c_str(), 65534, 65534) != 0) throw std::runtime_error("cannot hand a folder to uid 65534");
  // Clearing the groups matters because the superuser's supplementary groups could still open
  // files to the child.
  std::vector<std::string> unprivileged{"--reuid=65534", "--regid=65534", "--clear-groups", PLEIADES_HOST_PROGRAM};
  unprivileged.insert(unprivileged.end(), arguments.begin(), arguments.end());
  return RunProgram("setpriv", unprivileged, {"TMPDIR=" + temporary.Path().string()});
}

std::string UnprivilegedStartFailure() {
  // The trial run happens on the first call alone; later calls return the stored answer.
  static const std::string failure = [] {
    const HostRun run = RunHostUnprivileged({"--version"});
    if (run.exitStatus == 0) return std::string();
    std::string said = run.err;
    while (!said.empty() && said.back() == '\n') said.pop_back();
    return "exit status " + std::to_string(run.exitStatus) + ": " + said;
  }();
  return failure;
}

std::vector<nlohmann::json> JsonLines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::istringstream stream(out);
  // A blank line makes parse throw, while the newline that ends the output adds no line.
  for (std::string line; std::getline(stream, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

BlockedHost::BlockedHost(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                         int pipeBytes) {
  if (pipe(pipe_) != 0) throw std::runtime_error("cannot make the child's pipe");
  if (pipeBytes > 0 && fcntl(pipe_[1], F_SETPIPE_SZ, pipeBytes) < 0) {
    // Closed by hand, since the destructor does not run when a constructor throws.
    close(pipe_[0]);
    close(pipe_[1]);
    throw std::runtime_error("cannot set the size of the child's pipe");
  }
  std::vector<std::string> argv{PLEIADES_HOST_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  try {
    child_.emplace(argv, environment, pipe_[1], err_.Descriptor(), pipe_[0]);
  } catch (...) {
    close(pipe_[0]);
    close(pipe_[1]);
    throw;
  }
  // While this process held a write end, reads would never meet the end of the output, even after
  // the child exits.
  close(pipe_[1]);
}

std::string BlockedHost::ReadLineAndClose() {
  std::string line;
  char c = 0;
  while (read(pipe_[0], &c, 1) == 1 && c != '\n') line += c;
  close(pipe_[0]);
  // Tells the destructor that the descriptor is already closed.
  pipe_[0] = -1;
  return line;
}

std::string BlockedHost::ReadLine() {
  std::string line;
  char c = 0;
  // One byte at a time, so that nothing after the newline is taken from the pipe: "ab\ncd" gives
  // "ab\n", then "cd", then "".
  while (read(pipe_[0], &c, 1) == 1) {
    line += c;
    if (c == '\n') break;
  }
  return line;
}

std::string BlockedHost::ReadToEnd(size_t chunk) {
  std::string out;
  std::string buffer(chunk, '\0');
  ssize_t got = 0;
  while ((got = read(pipe_[0], buffer.data(), buffer.size())) > 0) out.append(buffer.data(), static_cast<size_t>(got));
  return out;
}

int BlockedHost::Pending() const {
  int bytes = 0;
  // Gives -1 when the query fails, as it does after ReadLineAndClose.
  return ioctl(pipe_[0], FIONREAD, &bytes) == 0 ? bytes : -1;
}

bool BlockedHost::Sleeping() const {
  // /proc/PID/stat: "PID (NAME) STATE ...", the name in parentheses (it may hold blanks).
  std::ifstream stat("/proc/" + std::to_string(child_->Pid()) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The last parenthesis, as the name may hold one too: in "42 (a) b) S 1" the state stands two
  // characters after it.
  const size_t name = text.rfind(')');
  return name != std::string::npos && name + 2 < text.size() && text[name + 2] == 'S';
}

BlockedHost::~BlockedHost() {
  child_.reset();  // killed and reaped before its pipe closes
  if (pipe_[0] >= 0) close(pipe_[0]);
}

std::vector<std::string> OutputLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  // Blank lines are kept: "a\n\nb\n" gives "a", "" and "b".
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::vector<double> FieldNumbers(const std::string& line, char separator) {
  std::vector<double> values;
  std::istringstream stream(line);
  for (std::string field; std::getline(stream, field, separator);) {
    // Skipped fields leave no gap, so "1.5,,3" gives two values and 3 has index 1. A field that
    // does not start with a number makes stod throw.
    if (!field.empty()) values.push_back(std::stod(field));
  }
  return values;
}

std::string FullPrecision(double value) {
  char text[32];
  // 17 digits bring back the same double when read: 0.1 becomes 0.10000000000000001. The longest
  // result takes 24 characters and fits the buffer.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}
