#include "cli/moment_option.h"

#include <stdexcept>

#include "cli/command_line.h"

namespace dlr::cli {

calendar::TDateTime MomentFromOption(const std::string& at) {
  if (at.empty()) return calendar::Now();
  try {
    return calendar::ParseIsoMoment(at);
  } catch (const std::invalid_argument& e) {
    throw UsageError(e.what());
  }
}

}  // namespace dlr::cli
