/*
 * Rewrites a single screen line on standard error: Show composes and draws the bar, Clear wipes
 * it, and drawn_ ties the two so that wiping happens only after a draw.
 */
#include "host/program/progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "host/program/interruption.h"
#include "host/program/shown_names.h"

namespace {

size_t TerminalWidth() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace

ProgressBar::ProgressBar(size_t total) : total_(total), active_(isatty(STDERR_FILENO) == 1) {}

void ProgressBar::Show(size_t done, const std::string& current) {
  if (!active_ || total_ == 0) return;
  constexpr size_t kBarWidth = 30;
  // Whole cells, rounded down: 7 of 20 gives 30 * 7 / 20 = 10. done must not exceed total_, or the
  // padding length below would wrap.
  const size_t filled = kBarWidth * done / total_;
  std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, ' ') + "] " +
                     std::to_string(done) + "/" + std::to_string(total_) + " " + TerminalText(current);
  // Keep to one screen line, or the carriage return could not take the bar back.
  const size_t width = TerminalWidth();
  if (line.size() >= width) line.resize(width - 1);
  std::fprintf(stderr, "\r\033[K%s", line.c_str());
  std::fflush(stderr);
  drawn_ = true;
  ProgressLineShown(true);
}

void ProgressBar::Clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  drawn_ = false;
  ProgressLineShown(false);
}
