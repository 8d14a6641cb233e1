// What the command line adds to the work it fronts, measured in one run on the same inputs:
//   - `dlr cast --batch --json` over the 8,640 charts of 60 day pillars x 12 hour branches x 12
//     month generals, against casting those charts and writing their text in process; the goal
//     is a ratio under 3;
//   - `dlr calendar --batch --json` over the 54,787 dates of 1901-2050, against setting each
//     moment and reading its lunar date in process; the goal is a ratio under 8.
// Each repetition times both sides once; the counters give microseconds per line of each side
// and their ratio (take the medians of the repetitions). The program is the dlr built beside
// this benchmark, run through the shell with its input and output in temporary files.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "calendar/date_time.h"
#include "calendar/ganzhi.h"
#include "calendar/lunar.h"
#include "calendar/moment.h"
#include "engine/chart_display.h"
#include "engine/t6r.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace calendar = dlr::calendar;
namespace engine = dlr::engine;

constexpr const char* kCastMoment = "2020-06-15T10:00";

double Microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

std::filesystem::path TempFile(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("dlr-cli-bench-" + std::to_string(::getpid()) + "-" + name);
}

// Runs dlr with the arguments, standard input from `input`, output discarded into a file whose
// line count is checked; returns the wall time.
Clock::duration RunDlr(const std::string& args, const std::filesystem::path& input, int lines) {
  const std::filesystem::path output = TempFile("out");
  const std::string command =
      std::string(DLR_BINARY) + " " + args + " < " + input.string() + " > " + output.string();
  const auto start = Clock::now();
  const int status = std::system(command.c_str());
  const auto took = Clock::now() - start;
  std::ifstream in(output);
  int count = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"error\"") != std::string::npos) throw std::runtime_error("dlr: " + line);
    ++count;
  }
  std::filesystem::remove(output);
  if (status != 0 || count != lines) throw std::runtime_error("dlr failed: " + command);
  return took;
}

struct Chart {
  calendar::TJiazi day;
  calendar::TGanzhiBase hour;
  calendar::TGanzhiBase general;
};

std::vector<Chart> AllCharts() {
  std::vector<Chart> charts;
  for (int d = 1; d <= 60; ++d)
    for (int h = 1; h <= 12; ++h)
      for (int g = 1; g <= 12; ++g)
        charts.push_back({calendar::GetJiazi(d), calendar::GetZhi(h), calendar::GetZhi(g)});
  return charts;
}

void BM_CastBatchAgainstEngine(benchmark::State& state) {
  const std::vector<Chart> charts = AllCharts();
  const std::filesystem::path input = TempFile("cast-input");
  {
    std::ofstream out(input);
    for (const Chart& c : charts)
      out << "--day-pillar " << calendar::JiaziText(c.day) << " --hour-branch " << c.hour.Name
          << " --general " << c.general.Name << '\n';
  }
  const int lines = static_cast<int>(charts.size());
  const calendar::TDateTime moment = calendar::ParseIsoMoment(kCastMoment);

  double engine_us = 0;
  double cli_us = 0;
  for (auto _ : state) {
    engine::T6r ke;
    std::size_t bytes = 0;
    const auto start = Clock::now();
    for (const Chart& c : charts) {
      ke.SetDateTime(moment);
      ke.SetRiZhu(c.day);
      ke.SetShiChen(c.hour);
      ke.SetYueJiang(c.general);
      ke.QiKe();
      bytes += engine::ChartTextWithJieqi(ke, 0, {}, false).size();
    }
    const auto engine_took = Clock::now() - start;
    benchmark::DoNotOptimize(bytes);
    const auto cli_took =
        RunDlr(std::string("cast --batch --json --at ") + kCastMoment, input, lines);
    engine_us = Microseconds(engine_took) / lines;
    cli_us = Microseconds(cli_took) / lines;
    state.SetIterationTime(std::chrono::duration<double>(cli_took).count());
  }
  std::filesystem::remove(input);
  state.counters["cli_us_per_line"] = cli_us;
  state.counters["engine_us_per_line"] = engine_us;
  state.counters["ratio"] = cli_us / engine_us;
  state.counters["goal"] = 3;
}
BENCHMARK(BM_CastBatchAgainstEngine)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

void BM_CalendarBatchAgainstMoment(benchmark::State& state) {
  const std::filesystem::path input = TempFile("calendar-input");
  std::vector<calendar::TDateTime> moments;
  {
    std::ofstream out(input);
    char line[32];
    for (calendar::TDateTime day = calendar::EncodeDateTime(1901, 1, 1, 12, 0);
         calendar::DecodeDateTime(day).year <= 2050; day += 1) {
      const calendar::CivilDateTime c = calendar::DecodeDateTime(day);
      std::snprintf(line, sizeof line, "--at %04d-%02d-%02dT12:00\n", c.year, c.month, c.day);
      out << line;
      moments.push_back(day);
    }
  }
  const int lines = static_cast<int>(moments.size());

  double moment_us = 0;
  double cli_us = 0;
  for (auto _ : state) {
    calendar::TSSObject m;
    std::size_t bytes = 0;
    const auto start = Clock::now();
    for (const calendar::TDateTime t : moments) {
      m.SetDateTime(t);
      bytes += calendar::GetLunarText(t).size();
    }
    const auto moment_took = Clock::now() - start;
    benchmark::DoNotOptimize(bytes);
    const auto cli_took = RunDlr("calendar --batch --json", input, lines);
    moment_us = Microseconds(moment_took) / lines;
    cli_us = Microseconds(cli_took) / lines;
    state.SetIterationTime(std::chrono::duration<double>(cli_took).count());
  }
  std::filesystem::remove(input);
  state.counters["cli_us_per_line"] = cli_us;
  state.counters["moment_us_per_line"] = moment_us;
  state.counters["ratio"] = cli_us / moment_us;
  state.counters["goal"] = 8;
}
BENCHMARK(BM_CalendarBatchAgainstMoment)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
