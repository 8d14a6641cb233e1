// The case page over a library of 100,000 cases: opening it and painting the first screen of
// the list in the real table view (offscreen), against the page's budget of 100 ms. The
// list's model reads rows on demand, so the time must not grow with the library.
// The 100,000-case file is built once per run in a temporary directory (some seconds).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QTableView>
#include <filesystem>
#include <string>

#include "calendar/ganzhi.h"
#include "cases/case_library.h"
#include "tablestore/dataset/database.h"
#include "ui/case_tab.h"
#include "ui/case_table_model.h"
#include "ui_case_tab.h"

namespace {

constexpr int kCases = 100000;

struct TempDir {
  TempDir()
      : path(std::filesystem::temp_directory_path() /
             ("dlr-case-tab-bench-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

const std::filesystem::path& LargeLibrary() {
  static TempDir dir;
  static const std::filesystem::path file = [] {
    const auto path = dir.path / "Anli.dat";
    dlr::store::TStoreSession session;
    dlr::cases::CaseLibrary library(session, path);
    if (!library.Open()) throw std::runtime_error(library.Error()->what());
    auto& db = library.Table().Database();
    db.BeginUpdate();
    for (int i = 0; i < kCases; ++i)
      library.Add({dlr::calendar::JiaziText(dlr::calendar::GetJiazi(i * 7 % 60 + 1)),
                   dlr::calendar::GetZhi(i * 5 % 12 + 1).Name, "案例第" + std::to_string(i) + "号",
                   "课传盘神将，吉凶自明。"});
    db.EndUpdate();
    return path;
  }();
  return file;
}

void BM_CaseTabOpensAndPaintsItsFirstScreen(benchmark::State& state) {
  const auto& file = LargeLibrary();
  for (auto _ : state) {
    dlr::ui::CaseTab tab;
    tab.resize(680, 540);
    if (!tab.OpenLibrary(file)) state.SkipWithError("the library did not open");
    tab.show();
    tab.form().skDBGrid1->viewport()->repaint();
    benchmark::DoNotOptimize(tab.model().rowCount());
  }
  state.counters["budget_ms"] = 100;
}
BENCHMARK(BM_CaseTabOpensAndPaintsItsFirstScreen)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
