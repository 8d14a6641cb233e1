// Speed of casting: a moment write with its cast (pillars, terms, month general and the whole
// chart), and a cast alone from pillars as the main window does after each input change, also
// with the choice of the transmissions recorded (what dlr explain pays; the plain cast must not
// pay anything for it).
#include <benchmark/benchmark.h>

#include "calendar/date_time.h"
#include "calendar/ganzhi.h"
#include "engine/t6r.h"
#include "engine/transmission_trace.h"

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

void BM_T6rQiKeTraced(benchmark::State& state) {
  dlr::engine::T6r ke;
  dlr::engine::TransmissionTrace trace;
  ke.SetTransmissionTrace(&trace);
  int n = 0;
  for (auto _ : state) {
    ke.SetRiZhu(dlr::calendar::GetJiazi(n % 60 + 1));
    ke.SetYueJiang(dlr::calendar::GetZhi(n / 60 % 12 + 1));
    ke.QiKe();
    benchmark::DoNotOptimize(trace);
    n = (n + 1) % 720;
  }
}
BENCHMARK(BM_T6rQiKeTraced);

}  // namespace

BENCHMARK_MAIN();
