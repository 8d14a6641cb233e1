#include "delta_t.h"

#include <charconv>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

namespace solar_terms {
namespace {

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

template <typename T>
bool ParseWhole(std::string_view text, T& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

}  // namespace

DeltaT DeltaT::Load(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open Delta-T table " + path);

  std::vector<Row> rows;
  std::string line;
  int line_number = 0;
  bool seen_header = false;
  while (std::getline(in, line)) {
    ++line_number;
    const std::string_view text = Trim(line);
    if (text.empty() || text.front() == '#') continue;
    if (!seen_header) {
      // The column line; its names are not needed, only its position before the data.
      seen_header = true;
      if (text == "year,delta_t") continue;
    }
    const auto comma = text.find(',');
    Row row{};
    if (comma == std::string_view::npos || !ParseWhole(Trim(text.substr(0, comma)), row.year) ||
        !ParseWhole(Trim(text.substr(comma + 1)), row.seconds)) {
      throw std::runtime_error(path + ":" + std::to_string(line_number) +
                               ": expected 'year,seconds'");
    }
    if (!rows.empty() && row.year <= rows.back().year) {
      throw std::runtime_error(path + ":" + std::to_string(line_number) + ": years must increase");
    }
    rows.push_back(row);
  }
  if (in.bad()) throw std::runtime_error("cannot read Delta-T table " + path);
  if (rows.size() < 2)
    throw std::runtime_error("Delta-T table " + path + " has fewer than two rows");
  return DeltaT(std::move(rows));
}

double DeltaT::At(double decimal_year) const {
  if (decimal_year < rows_.front().year) {
    throw std::out_of_range("no Delta-T before " + std::to_string(rows_.front().year));
  }
  const Row& last = rows_.back();
  if (decimal_year >= last.year) {
    // Past the observations. The latest yearly steps are a tenth of a second and have changed
    // sign more than once since 2016, so their slope says little about the next decades; the
    // long-term trend of tidal braking does. Hold the last observed value and let it grow with
    // that parabolic trend, 32 s per century squared: continuous at the last row, and within
    // about a second of the last value for the first decade, where the table keeps seconds.
    const double centuries = (decimal_year - last.year) / 100.0;
    return last.seconds + 32.0 * centuries * centuries;
  }
  // Rows are one year apart in the shipped file, but nothing here relies on it.
  std::size_t i = 1;
  while (rows_[i].year <= decimal_year) ++i;
  const Row& a = rows_[i - 1];
  const Row& b = rows_[i];
  const double f = (decimal_year - a.year) / (b.year - a.year);
  return a.seconds + f * (b.seconds - a.seconds);
}

}  // namespace solar_terms
