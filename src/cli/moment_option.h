// The --at option shared by the verbs that take a moment.
#pragma once

#include <string>

#include "calendar/date_time.h"

namespace dlr::cli {

// The moment of an --at text ("YYYY-MM-DDTHH:MM[:SS]", a space may replace the T), or now (the
// machine's local wall-clock time) when the text is empty. Throws UsageError for a malformed
// text.
calendar::TDateTime MomentFromOption(const std::string& at);

// What the moment of an --at text is, for a reader: "北京时间" for a moment given, or for the
// machine's clock when the machine keeps China Standard Time (UTC+8); otherwise the clock's time
// is only read as China Standard Time, and the label says so.
std::string MomentLabel(const std::string& at);

}  // namespace dlr::cli
