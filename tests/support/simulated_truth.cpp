/*
 * Turns CSV files of plain numbers into typed rows. One strict parser checks the header and reads
 * each later line as a fixed count of doubles; the two public readers give it their header and
 * count, then fill their structs by column position, so header, count and field order must change
 * together.
 */
#include "tests/support/simulated_truth.h"

#include <charconv>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// The lines after the header of a CSV file of numbers, each as its `count` numbers.
std::vector<std::vector<double>> ReadNumberLines(const std::filesystem::path& path, const std::string& header,
                                                 int count) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error(path.string() + ": cannot be read");
  std::string line;
  // An empty file fails here too, as it has no first line.
  if (!std::getline(file, line) || line != header)
    throw std::runtime_error(path.string() + ": its first line is not the header " + header);
  std::vector<std::vector<double>> lines;
  for (int number = 2; std::getline(file, line); ++number) {
    std::vector<double> values(static_cast<size_t>(count));
    const char* at = line.data();
    const char* end = line.data() + line.size();
    for (int k = 0; k < count; ++k) {
      const auto [next, error] = std::from_chars(at, end, values[static_cast<size_t>(k)]);
      // With five columns, "1,2,3,4" fails at the fourth number, where a comma is due, and
      // "1,2,3,4,5," at the fifth, where the line must end. Testing for the end comes before
      // reading the separator.
      if (error != std::errc() || (k < count - 1 ? next == end || *next != ',' : next != end))
        throw std::runtime_error(path.string() + ": line " + std::to_string(number) + " is not " +
                                 std::to_string(count) + " numbers");
      at = next + 1;
    }
    lines.push_back(std::move(values));
  }
  return lines;
}

}  // namespace

std::vector<TruthRow> ReadTruthCsv(const std::filesystem::path& path) {
  std::vector<TruthRow> rows;
  for (const std::vector<double>& v : ReadNumberLines(path, "row,col,height,lon,lat", 5))
    rows.push_back({v[0], v[1], v[2], v[3], v[4]});
  return rows;
}

std::vector<MarkRow> ReadMarksCsv(const std::filesystem::path& path) {
  std::vector<MarkRow> marks;
  // Integer columns are parsed as doubles too; the casts drop any fraction.
  for (const std::vector<double>& v : ReadNumberLines(path, "id,row,col,height,lon,lat,tile_r,tile_c,value", 9))
    marks.push_back({static_cast<int>(v[0]), v[1], v[2], v[3], v[4], v[5], static_cast<int>(v[6]),
                     static_cast<int>(v[7]), static_cast<int>(v[8])});
  return marks;
}
