// The middle of a benchmark's runs (the mean of the two middle ones for an even count).
#pragma once

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace bench {

inline double Median(std::vector<double> values) {
  if (values.empty()) throw std::invalid_argument("no values");
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace bench
