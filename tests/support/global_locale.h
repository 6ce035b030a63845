// Test helper: sets a global locale whose decimal separator is a comma (German, else French)
// for its lifetime, in C and C++ alike; Active() is false when the machine has neither.
#ifndef PLEIADES_TESTS_SUPPORT_GLOBAL_LOCALE_H
#define PLEIADES_TESTS_SUPPORT_GLOBAL_LOCALE_H

#include <clocale>
#include <cstdio>
#include <locale>
#include <stdexcept>
#include <string>

class CommaDecimalLocale {
 public:
  CommaDecimalLocale() : previousC_(std::setlocale(LC_ALL, nullptr)) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
      try {
        previous_ = std::locale::global(std::locale(name));
        std::setlocale(LC_ALL, name);
        active_ = true;
        return;
      } catch (const std::runtime_error&) {
      }
    }
  }
  ~CommaDecimalLocale() {
    if (!active_) return;
    std::locale::global(previous_);
    std::setlocale(LC_ALL, previousC_.c_str());
  }
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;
  bool Active() const { return active_; }
  // How the C library now writes 1.5 ("1,5" under the locale), to prove the locale is in force.
  static std::string CLibraryOneAndAHalf() {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    return text;
  }

 private:
  std::string previousC_;
  std::locale previous_;
  bool active_ = false;
};

#endif  // PLEIADES_TESTS_SUPPORT_GLOBAL_LOCALE_H
