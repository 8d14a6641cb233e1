/*
 * Turns an --at text into a chart moment, or into now when the text is empty, turning parse
 * failures into UsageError. It also labels which clock the moment came from by checking the
 * machine's UTC offset.
 */
#include "cli/moment_option.h"

#include <ctime>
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

std::string MomentLabel(const std::string& at) {
  if (!at.empty()) return "北京时间";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_gmtoff == 8 * 3600 ? "北京时间" : "本机时钟，按北京时间计";
}

}  // namespace dlr::cli
