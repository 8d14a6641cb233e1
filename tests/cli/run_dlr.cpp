/*
 * Starts the built program through the shell with standard input, output and error redirected to
 * files in a fresh temporary directory. It then reads the two output files back and removes the
 * files and the directory.
 */
#include "run_dlr.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace dlr::cli::testing {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Single quotes stop the shell from reading any character specially. A quote inside is written as
// '\'', so it's becomes 'it'\''s'.
std::string Quote(const std::string& arg) {
  std::string q = "'";
  for (const char c : arg) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

}  // namespace

RunResult RunDlr(const std::vector<std::string>& args, const std::string& input) {
  char dir_template[] = "/tmp/dlr-cli-test-XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  const std::string in_path = dir + "/in", out_path = dir + "/out", err_path = dir + "/err";
  std::ofstream(in_path, std::ios::binary) << input;
  std::string command = Quote(DLR_BINARY);
  for (const auto& a : args) command += " " + Quote(a);
  command += " <" + in_path + " >" + out_path + " 2>" + err_path;
  const int raw = std::system(command.c_str());
  RunResult r;
  // A run ended by a signal has no exit code and reports -1.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadFile(out_path);
  r.err = ReadFile(err_path);
  std::remove(in_path.c_str());
  std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  rmdir(dir.c_str());
  return r;
}

}  // namespace dlr::cli::testing
