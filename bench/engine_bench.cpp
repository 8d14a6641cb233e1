// Speed of casting: a moment write with its cast (pillars, terms, month general and the whole
// chart), and a cast alone from pillars as the main window does after each input change.
#include <benchmark/benchmark.h>

#include "calendar/date_time.h"
#include "calendar/ganzhi.h"
#include "engine/t6r.h"

namespace {

using dlr::calendar::EncodeDateTime;

void BM_T6rDateTimeWrite(benchmark::State& state) {
  dlr::engine::T6r ke;
  const double first = EncodeDateTime(2020, 1, 1, 0, 1);
  double t = first;
  for (auto _ : state) {
    ke.SetDateTime(t);
    benchmark::DoNotOptimize(ke.Ke());
    t += 1.0 / 12 + 1.0 / 1440;  // the next double hour, walking through the minutes too
    if (t > 54000) t = first;
  }
}
BENCHMARK(BM_T6rDateTimeWrite);

void BM_T6rQiKe(benchmark::State& state) {
  dlr::engine::T6r ke;
  int n = 0;
  for (auto _ : state) {
    // Walk day pillars and generals so that every course method is exercised.
    ke.SetRiZhu(dlr::calendar::GetJiazi(n % 60 + 1));
    ke.SetYueJiang(dlr::calendar::GetZhi(n / 60 % 12 + 1));
    ke.QiKe();
    benchmark::DoNotOptimize(ke.Ke());
    n = (n + 1) % 720;
  }
}
BENCHMARK(BM_T6rQiKe);

}  // namespace

BENCHMARK_MAIN();
