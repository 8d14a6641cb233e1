// Runs the built dlr program with arguments and standard input, for the command-line tests.
#pragma once

#include <string>
#include <vector>

namespace dlr::cli::testing {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

RunResult RunDlr(const std::vector<std::string>& args, const std::string& input = "");

}  // namespace dlr::cli::testing
