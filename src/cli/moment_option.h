// The --at option shared by the verbs that take a moment.
#pragma once

#include <string>

#include "calendar/date_time.h"

namespace dlr::cli {

// The moment of an --at text ("YYYY-MM-DDTHH:MM[:SS]", a space may replace the T), or now (the
// machine's local wall-clock time) when the text is empty. Throws UsageError for a malformed
// text.
calendar::TDateTime MomentFromOption(const std::string& at);

}  // namespace dlr::cli
