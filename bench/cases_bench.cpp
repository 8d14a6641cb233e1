// The case library and the analysis lookup against the budgets of the windows:
//   - the case tab opens a library of 100,000 cases and reads its first screen of rows (40 rows
//     of pillar, branch and title) in under 100 ms;
//   - the analysis window shows its entry (heading and reference text from the built 002.dat)
//     in under 50 ms; with its case list narrowed to the chart's pair over the 100,000 cases it
//     is held to the store's budget for that filter, 100 ms.
// Each iteration starts from a fresh session, as a newly started program or a newly opened
// window does. The 100,000-case file lives in a temporary directory and is built once per run,
// which takes some seconds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "calendar/ganzhi.h"
#include "cases/analysis.h"
#include "cases/case_library.h"
#include "tablestore/store_database.h"

namespace dlr::cases {
namespace {

constexpr int kCases = 100000;
constexpr int kScreenRows = 40;

class TempDir {
 public:
  TempDir() {
    path_ =
        std::filesystem::temp_directory_path() / ("dlr-cases-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::filesystem::path File(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

TempDir& Dir() {
  static TempDir dir;
  return dir;
}

// A library of kCases cases over every pillar and branch, each with a title and about 1 KB of
// text, written through the library itself.
const std::filesystem::path& LargeLibrary() {
  static const std::filesystem::path file = [] {
    const auto path = Dir().File("Anli.dat");
    store::TStoreSession session;
    CaseLibrary library(session, path);
    if (!library.Open()) throw std::runtime_error(library.Error()->what());
    std::string text;
    while (text.size() < 1024) text += "课传盘神将，吉凶自明。\r\n";
    auto& db = library.Table().Database();
    db.BeginUpdate();
    for (int i = 0; i < kCases; ++i) {
      const int pillar = i * 7 % 60 + 1;
      library.Add({calendar::JiaziText(calendar::GetJiazi(pillar)),
                   calendar::GetZhi(i * 5 % 12 + 1).Name, "案例第" + std::to_string(i) + "号",
                   text});
    }
    db.EndUpdate();
    return path;
  }();
  return file;
}

void BM_CaseLibraryOpensAndShowsItsFirstScreen(benchmark::State& state) {
  const auto& file = LargeLibrary();
  for (auto _ : state) {
    store::TStoreSession session;
    CaseLibrary library(session, file);
    if (!library.Open(nullptr, false)) state.SkipWithError(library.Error()->what());
    for (int row = 0; row < kScreenRows; ++row) benchmark::DoNotOptimize(library.Row(row));
    benchmark::DoNotOptimize(library.RecordCount());
  }
  state.counters["budget_ms"] = 100;
}
BENCHMARK(BM_CaseLibraryOpensAndShowsItsFirstScreen)->Unit(benchmark::kMillisecond);

// A new window on the chart: its heading and reference text.
void BM_AnalysisWindowShowsItsEntry(benchmark::State& state) {
  store::TStoreSession session;
  int ri = 0;
  for (auto _ : state) {
    ri = ri % 60 + 1;
    AnalysisWindow window(
        session, DLR_REFERENCE_LIBRARY, nullptr,
        {ri, ri % 12 + 1, calendar::JiaziText(calendar::GetJiazi(ri)), "子", true});
    window.ShowEntry();
    if (window.Error()) state.SkipWithError(window.Error()->what());
    benchmark::DoNotOptimize(window.Text());
  }
  state.counters["budget_ms"] = 50;
}
BENCHMARK(BM_AnalysisWindowShowsItsEntry)->Unit(benchmark::kMillisecond);

// The whole window beside the library of 100,000 cases: the entry, then the case list narrowed
// to the chart's pair (the store's filter reads every case) and widened again on closing.
void BM_AnalysisWindowWithRelatedCases(benchmark::State& state) {
  const auto& file = LargeLibrary();
  store::TStoreSession session;
  CaseLibrary library(session, file);
  if (!library.Open(nullptr, false)) state.SkipWithError(library.Error()->what());
  int ri = 0;
  for (auto _ : state) {
    ri = ri % 60 + 1;
    AnalysisWindow window(
        session, DLR_REFERENCE_LIBRARY, &library,
        {ri, ri % 12 + 1, calendar::JiaziText(calendar::GetJiazi(ri)), "子", true});
    window.Show();
    if (window.Error()) state.SkipWithError(window.Error()->what());
    benchmark::DoNotOptimize(library.RecordCount());
    window.Close();
  }
  state.counters["budget_ms"] = 100;
}
BENCHMARK(BM_AnalysisWindowWithRelatedCases)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dlr::cases

BENCHMARK_MAIN();
