/*
 * Reads the truth file line by line and refuses it at the first line that does not fit, so a
 * caller gets all rows or an exception.
 */
#include "tests/support/simulated_truth.h"

#include <charconv>
#include <fstream>
#include <stdexcept>
#include <string>

std::vector<TruthRow> ReadTruthCsv(const std::filesystem::path& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error(path.string() + ": cannot be read");
  std::string line;
  if (!std::getline(file, line) || line != "row,col,height,lon,lat")
    throw std::runtime_error(path.string() + ": its first line is not the header row,col,height,lon,lat");
  std::vector<TruthRow> rows;
  for (int number = 2; std::getline(file, line); ++number) {
    double values[5];
    const char* at = line.data();
    const char* end = line.data() + line.size();
    for (int k = 0; k < 5; ++k) {
      // from_chars takes a point as decimal separator whatever the global locale is.
      const auto [next, error] = std::from_chars(at, end, values[k]);
      // The first four numbers must stop at a comma and the fifth at the end of the line, so a
      // sixth field or a trailing blank is refused.
      if (error != std::errc() || (k < 4 ? next == end || *next != ',' : next != end))
        throw std::runtime_error(path.string() + ": line " + std::to_string(number) + " is not five numbers");
      at = next + 1;
    }
    rows.push_back({values[0], values[1], values[2], values[3], values[4]});
  }
  return rows;
}
