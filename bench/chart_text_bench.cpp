// Speed of the chart text: OutputKeText of layout 0 with the full header, as the memo is filled
// after every cast, and the whole chart text with the solar-term line as copy builds it.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "calendar/date_time.h"
#include "calendar/ganzhi.h"
#include "engine/body_templates.h"
#include "engine/chart_display.h"
#include "engine/t6r.h"

namespace {

using dlr::engine::T6r;

// Charts of several course methods, cast once; the text is measured alone.
std::vector<std::unique_ptr<T6r>> Charts() {
  std::vector<std::unique_ptr<T6r>> charts;
  for (int n = 0; n < 12; ++n) {
    auto ke = std::make_unique<T6r>();
    ke->SetDateTime(dlr::calendar::EncodeDateTime(2020, 1 + n, 5 + n, 2 * n, 1));
    ke->SetRiZhu(dlr::calendar::GetJiazi(5 * n + 1));
    ke->SetYueJiang(dlr::calendar::GetZhi(n + 1));
    ke->QiKe();
    charts.push_back(std::move(ke));
  }
  return charts;
}

void BM_OutputKeTextLayout0(benchmark::State& state) {
  const auto charts = Charts();
  std::size_t i = 0;
  for (auto _ : state) {
    const T6r& ke = *charts[i];
    benchmark::DoNotOptimize(ke.OutputKeText(dlr::engine::BodyTemplates[0], "", "", true, true,
                                             true, true, false, false));
    i = (i + 1) % charts.size();
  }
}
BENCHMARK(BM_OutputKeTextLayout0);

void BM_ChartTextWithJieqi(benchmark::State& state) {
  const auto charts = Charts();
  const dlr::engine::ChartTextOptions options;
  const int layout = static_cast<int>(state.range(0));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dlr::engine::ChartTextWithJieqi(*charts[i], layout, options, true));
    i = (i + 1) % charts.size();
  }
}
BENCHMARK(BM_ChartTextWithJieqi)->DenseRange(0, 5);

}  // namespace

BENCHMARK_MAIN();
