/*
 * Turns off the terminal's echo flag on standard input around one getline, then puts the saved
 * settings back.
 */
#include "platform/terminal.h"

#include <termios.h>
#include <unistd.h>

namespace dlr::platform {

bool StdinIsTerminal() {
  return ::isatty(STDIN_FILENO) != 0;
}

std::optional<std::string> ReadLineWithoutEcho(std::istream& in) {
  termios saved{};
  // When standard input is not a terminal, tcgetattr fails and the line is read with the settings
  // untouched.
  const bool restore = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (restore) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  const bool read = static_cast<bool>(std::getline(in, line));
  if (restore) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  if (!read) return std::nullopt;
  return line;
}

}  // namespace dlr::platform
