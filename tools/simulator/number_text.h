// Numbers as document text, independent of the process locale.
#ifndef PLEIADES_SIMULATOR_NUMBER_TEXT_H
#define PLEIADES_SIMULATOR_NUMBER_TEXT_H

#include <string>

namespace simulator {

// The shortest text that reads back as exactly `value`.
std::string ShortestText(double value);
// `value` rounded to `digits` significant digits, without trailing zeros.
std::string SignificantText(double value, int digits);
// `value` with exactly `decimals` digits after the point.
std::string FixedText(double value, int decimals);

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_NUMBER_TEXT_H
