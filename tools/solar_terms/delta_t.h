// Delta-T (TT - UT1) for turning the terrestrial time of an ephemeris into civil time.
//
// The table holds observed values at the start of each year, read from a small CSV file
// ("year,delta_t" rows, '#' comments). Between rows the value is interpolated linearly; after
// the last row it is extrapolated (see DeltaT::At); before the first row there is no value.
// A loaded table is immutable and safe to share between threads. Loading throws
// std::runtime_error naming the file and line of any malformed or out-of-order row.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace solar_terms {

class DeltaT {
 public:
  // Reads the table from `path`; needs at least two rows, in strictly increasing years.
  static DeltaT Load(const std::string& path);

  // Delta-T in seconds at a decimal year (2020.5 is the middle of 2020). Throws
  // std::out_of_range for a year before the first row.
  double At(double decimal_year) const;

  int first_year() const { return rows_.front().year; }
  int last_year() const { return rows_.back().year; }

 private:
  struct Row {
    int year;
    double seconds;
  };
  explicit DeltaT(std::vector<Row> rows) : rows_(std::move(rows)) {}

  std::vector<Row> rows_;
};

}  // namespace solar_terms
