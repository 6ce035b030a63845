// The bounded formatter for host text. Numbers are written by std::to_chars, so the result is
// the C locale's whatever the process locale is.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdarg>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "host/toolkit/host_string.h"
#include "host/toolkit/toolkit_report.h"
#include "host/toolkit/toolkit_testing.h"

namespace {

const ZkChar kFunction[] = u"Sprintf";

void AppendAscii(std::u16string& out, std::string_view ascii) { out.append(ascii.begin(), ascii.end()); }

// In: a double, the directive ('f' or 'g') and its precision. Out: the digits printf would give
// in the C locale.
void AppendDouble(std::u16string& out, double value, ZkChar directive, int precision) {
  // Enough for the widest fixed form of a double (309 digits) plus the largest precision allowed.
  std::array<char, 320 + 100> digits{};
  const auto format = directive == u'f' ? std::chars_format::fixed : std::chars_format::general;
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value, format, precision);
  AppendAscii(out, std::string_view(digits.data(), static_cast<size_t>(result.ptr - digits.data())));
}

// In: the format and the arguments. Out: the formatted text, or nothing for an unknown
// directive (%s, %d, %f, %lf, %g with an optional precision of at most 99, and %% are known).
std::optional<std::u16string> Format(const ZkChar* format, va_list args) {
  std::u16string out;
  for (const ZkChar* f = format; *f != 0; ++f) {
    if (*f != u'%') {
      out.push_back(*f);
      continue;
    }
    ++f;
    int precision = -1;
    if (*f == u'.') {
      precision = 0;
      for (++f; *f >= u'0' && *f <= u'9'; ++f) {
        precision = precision * 10 + (*f - u'0');
        if (precision > 99) return std::nullopt;
      }
    }
    if (*f == u'l' && f[1] == u'f') ++f;
    switch (*f) {
      case u'%':
        if (precision >= 0) return std::nullopt;
        out.push_back(u'%');
        break;
      case u's': {
        if (precision >= 0) return std::nullopt;
        const auto* text = va_arg(args, const ZkChar*);
        out += text == nullptr ? std::u16string_view(u"(null)") : std::u16string_view(text);
        break;
      }
      case u'd': {
        if (precision >= 0) return std::nullopt;
        std::array<char, 16> digits{};
        const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), va_arg(args, int));
        AppendAscii(out, std::string_view(digits.data(), static_cast<size_t>(result.ptr - digits.data())));
        break;
      }
      case u'f':
      case u'g':
        AppendDouble(out, va_arg(args, double), *f, precision < 0 ? 6 : precision);
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

}  // namespace

extern "C" ZkChar* zkstr_Sprintf(ZkChar* buffer, const ZkChar* format, ErrorReport** err, ...) {
  if (format == nullptr) {
    zktoolkit::Report(err, kFunction, __LINE__, u"No format.");
    return nullptr;
  }
  std::optional<std::u16string> text;
  va_list args;
  va_start(args, err);
  try {
    text = Format(format, args);
  } catch (const std::bad_alloc&) {
    va_end(args);
    zktoolkit::Report(err, kFunction, __LINE__, u"Not enough memory to format a string.");
    return nullptr;
  }
  va_end(args);
  if (!text) {
    zktoolkit::Report(err, kFunction, __LINE__, u"Unknown directive in the format.");
    return nullptr;
  }
  if (buffer == nullptr) {
    ZkChar* result = zktoolkit::NewHostString(*text);
    if (result == nullptr) zktoolkit::Report(err, kFunction, __LINE__, u"Not enough memory to format a string.");
    return result;
  }
  const size_t capacity = zkmsc_test_BlockSize(buffer) / sizeof(ZkChar);
  if (capacity == 0) {
    zktoolkit::Report(err, kFunction, __LINE__, u"The buffer is not a live host-heap block.");
    return nullptr;
  }
  if (text->size() + 1 > capacity) {
    zktoolkit::Report(err, kFunction, __LINE__, u"The formatted string does not fit in the buffer.");
    return nullptr;
  }
  std::copy(text->begin(), text->end(), buffer);
  buffer[text->size()] = 0;
  return buffer;
}
