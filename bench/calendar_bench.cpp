// Speed of the calendar's hot paths: the lunar date of a day and a moment write (pillars, solar
// terms and xun recomputed).
#include <benchmark/benchmark.h>

#include "calendar/date_time.h"
#include "calendar/lunar.h"
#include "calendar/moment.h"

namespace {

using dlr::calendar::EncodeDateTime;

void BM_GetLunarDate(benchmark::State& state) {
  const double first = EncodeDateTime(1901, 1, 1);
  const double last = EncodeDateTime(2050, 12, 31);
  double day = first;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dlr::calendar::GetLunarDate(day));
    day = day >= last ? first : day + 1;
  }
}
BENCHMARK(BM_GetLunarDate);

void BM_MomentDateTimeWrite(benchmark::State& state) {
  dlr::calendar::TSSObject moment;
  double t = EncodeDateTime(2020, 1, 1, 0, 1);
  for (auto _ : state) {
    moment.SetDateTime(t);
    benchmark::DoNotOptimize(moment.RiZhu());
    t += 1.0 / 12;  // the next double hour
    if (t > 54000) t = EncodeDateTime(2020, 1, 1, 0, 1);
  }
}
BENCHMARK(BM_MomentDateTimeWrite);

}  // namespace

BENCHMARK_MAIN();
