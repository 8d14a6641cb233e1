// Filter evaluation over 100,000 records held in memory: the case library's filter on two short
// string fields and the analysis window's on two 16-bit integers. The budget for the case filter
// is well under 100 ms per pass including the field reads; the GBK variant also decodes every
// string from the file's code page as the dataset does.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/gbk_codec.h"
#include "tablestore/filter/field_provider.h"
#include "tablestore/filter/filter_locale.h"
#include "tablestore/filter/filter_parser.h"
#include "tablestore/value/collation.h"

namespace dlr::store {
namespace {

constexpr int kRecords = 100'000;

constexpr const char* kStems[] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸"};
constexpr const char* kBranches[] = {"子", "丑", "寅", "卯", "辰", "巳",
                                     "午", "未", "申", "酉", "戌", "亥"};

// Holds the four columns of kRecords records in memory; Seek picks the record that ReadField
// answers for, and FindField maps each name to a column index and type, with names compared
// exactly, so "Ri" (text) and "ri" (integer) are distinct fields.
class Records : public TFilterFieldProvider {
 public:
  // Record 65 traced: pair 5 gives ri "己巳" (stem 5, branch 5), gan is branch 65/60 % 12 = 1, "丑",
  // ri_no 6 and ju 2; since 10 and 12 cycle together every 60, each of the sixty pairs appears
  // once per 60 records, and gan and ju change only every 60.
  explicit Records(bool gbk) : gbk_(gbk) {
    for (int i = 0; i < kRecords; ++i) {
      const int pair = i % 60;
      std::string ri = std::string(kStems[pair % 10]) + kBranches[pair % 12];
      std::string gan = kBranches[(i / 60) % 12];
      // In GBK mode the strings are kept encoded, so every later read has to decode them.
      ri_.push_back(gbk ? codec_.FromUtf8(ri) : ri);
      gan_.push_back(gbk ? codec_.FromUtf8(gan) : gan);
      ri_no_.push_back(pair + 1);
      ju_.push_back((i / 60) % 12 + 1);
    }
  }

  void Seek(int i) { current_ = static_cast<std::size_t>(i); }

  std::optional<TFilterField> FindField(std::string_view name) const override {
    if (name == "Ri") return TFilterField{0, TFieldType::ftFixedChar};
    if (name == "Gan") return TFilterField{1, TFieldType::ftFixedChar};
    if (name == "ri") return TFilterField{2, TFieldType::ftSmallint};
    if (name == "ju") return TFilterField{3, TFieldType::ftSmallint};
    return std::nullopt;
  }

  // Indices come from FindField; any index other than 0, 1 or 2 reads ju.
  void ReadField(int index, TStoreValue& out) override {
    switch (index) {
      case 0:
        return SetText(ri_[current_], out);
      case 1:
        return SetText(gan_[current_], out);
      case 2:
        return out.SetInteger(TFieldType::ftSmallint, ri_no_[current_]);
      default:
        return out.SetInteger(TFieldType::ftSmallint, ju_[current_]);
    }
  }

 private:
  // Decoding happens on every read, not once, which is the cost the GBK variant measures.
  void SetText(const std::string& stored, TStoreValue& out) {
    if (gbk_)
      out.SetString(TFieldType::ftFixedChar, codec_.ToUtf8(stored));
    else
      out.SetString(TFieldType::ftFixedChar, stored);
  }

  bool gbk_;
  base::GbkCodec codec_;
  std::size_t current_ = 0;
  std::vector<std::string> ri_;
  std::vector<std::string> gan_;
  std::vector<int> ri_no_;
  std::vector<int> ju_;
};

// The records are built and the filter parsed once, outside the timed loop; each pass then seeks
// and evaluates every record in order.
void RunFilter(benchmark::State& state, const char* text, bool gbk) {
  Records records(gbk);
  const TFilterLocale locale;
  const Collation collation;
  TExprNodes filter = TFilterParser(locale).Parse(text, records);
  int matches = 0;
  for (auto _ : state) {
    matches = 0;
    for (int i = 0; i < kRecords; ++i) {
      records.Seek(i);
      if (filter.Calculate(records, collation, 0)) ++matches;
    }
    benchmark::DoNotOptimize(matches);
  }
  // Reports the count from the last pass; every pass evaluates the same records, so the count does
  // not change between passes.
  state.counters["matches"] = matches;
  // Reported per record evaluated, so the rate is comparable across the filters.
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_CaseFilter(benchmark::State& state) {
  RunFilter(state, "(Ri='甲子') and (Gan='子')", false);
}
void BM_CaseFilterDecodingGbk(benchmark::State& state) {
  RunFilter(state, "(Ri='甲子') and (Gan='子')", true);
}
void BM_CasePrefixFilter(benchmark::State& state) {
  RunFilter(state, "Ri='甲*'", false);
}
void BM_AnalysisFilter(benchmark::State& state) {
  RunFilter(state, "(ri=5) and (ju=3)", false);
}

BENCHMARK(BM_CaseFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaseFilterDecodingGbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CasePrefixFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalysisFilter)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dlr::store

BENCHMARK_MAIN();
