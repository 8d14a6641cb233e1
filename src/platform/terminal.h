// The controlling terminal as the command line needs it: whether standard input is one, and
// reading a line from it without echoing what is typed (for passwords). The place a port fills
// in with its console calls.
//
// Not thread-safe: the echo setting belongs to the terminal, not to a thread.
#pragma once

#include <istream>
#include <optional>
#include <string>

namespace dlr::platform {

bool StdinIsTerminal();

// Reads one line from in with the terminal's echo turned off for the time of the read (when
// standard input is a terminal whose settings can be changed), and restores the echo. Nothing
// when the input ends first.
std::optional<std::string> ReadLineWithoutEcho(std::istream& in);

}  // namespace dlr::platform
