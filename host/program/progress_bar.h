// A one-line progress bar on standard error, drawn only when standard error is a terminal.
#ifndef PLEIADES_HOST_PROGRAM_PROGRESS_BAR_H
#define PLEIADES_HOST_PROGRAM_PROGRESS_BAR_H

#include <cstddef>
#include <string>

class ProgressBar {
 public:
  explicit ProgressBar(size_t total);
  ~ProgressBar() { Clear(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Shows that `done` of the total are finished and which item runs now.
  void Show(size_t done, const std::string& current);
  // Removes the bar from the screen, so that another line can be written; the next Show draws it again.
  void Clear();

 private:
  size_t total_;
  bool active_;
  bool drawn_ = false;
};

#endif  // PLEIADES_HOST_PROGRAM_PROGRESS_BAR_H
