/*
 * Runs the action in a forked child and carries its text back over a pipe, so that a call that
 * never returns can be killed from outside. The parent reads until end of file, which comes only
 * once no process holds the write end, so both sides close the ends they do not use. The text
 * counts only when end of file came before the deadline and the child exited with status 0.
 */
#include "tests/support/within_deadline.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

namespace {

// Writes all of text to fd; false when the pipe refuses.
bool WriteAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t got = ::write(fd, text.data() + written, text.size() - written);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    written += static_cast<std::size_t>(got);
  }
  return true;
}

// The child's side: runs action, hands its text to the pipe and ends without running the parent's
// exit handlers.
[[noreturn]] void RunChild(int fd, const std::function<std::string()>& action) {
  std::string text;
  try {
    text = action();
  } catch (const std::exception& error) {
    text = std::string("exception: ") + error.what();
  } catch (...) {
    text = "exception: of no standard type";
  }
  ::_exit(WriteAll(fd, text) ? 0 : 1);
}

}  // namespace

std::optional<std::string> InChildWithin(std::chrono::milliseconds deadline,
                                         const std::function<std::string()>& action) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return std::nullopt;
  }
  if (child == 0) {
    ::close(fds[0]);
    RunChild(fds[1], action);
  }
  ::close(fds[1]);
  // The end is fixed once, so a child that keeps sending chunks cannot stretch the deadline.
  const auto end = std::chrono::steady_clock::now() + deadline;
  std::string text;
  bool finished = false;
  while (!finished) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd readable{fds[0], POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char chunk[4096];
    const ssize_t got = ::read(fds[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      finished = got == 0;
      break;
    }
    text.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fds[0]);
  // The kill must come before the wait: waitpid has no deadline and would block on a hung child.
  if (!finished) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}
