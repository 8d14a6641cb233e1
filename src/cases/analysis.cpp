/*
 * Gathers what the analysis window needs from a chart, builds its heading, and runs the showing
 * and closing steps. Each step catches LibraryError, so a failure in the entry does not stop the
 * related cases. Note keeps only the first error, so Error reports the earliest failure across
 * Show and Close.
 */
#include "cases/analysis.h"

#include <utility>

#include "calendar/ganzhi.h"

namespace dlr::cases {

const std::array<std::string_view, 13> kJuNumerals = {"",   "一", "二", "三", "四",   "五",  "六",
                                                      "七", "八", "九", "十", "十一", "十二"};

AnalysisChart AnalysisChartOf(const engine::T6r& ke) {
  AnalysisChart chart;
  chart.Ri = calendar::JiaziNumber(ke.RiZhu());
  chart.Ju = ke.Ju();
  chart.strRi = calendar::JiaziText(ke.RiZhu());
  chart.strGan = ke.Ke().SiKe[2][1].Name;
  chart.Zhouye = ke.ZhouYe();
  return chart;
}

std::string AnalysisHeading(int ri, int ju, bool zhouye) {
  std::string heading;
  // Range checks keep GetJiazi's wrapping and an out-of-range numeral index from producing text.
  // "局", the ideographic space and the day/night mark are always appended.
  if (ri >= 1 && ri <= 60) heading = calendar::JiaziText(calendar::GetJiazi(ri));
  if (ju >= 1 && ju <= 12) heading += kJuNumerals[static_cast<std::size_t>(ju)];
  heading += "局\u3000";
  heading += zhouye ? "昼" : "夜";
  return heading;
}

AnalysisWindow::AnalysisWindow(store::TStoreSession& session, std::filesystem::path reference_file,
                               CaseLibrary* cases, AnalysisChart chart)
    : reference_(session, std::move(reference_file)), cases_(cases), chart_(std::move(chart)) {}

void AnalysisWindow::Note(const LibraryError& e) {
  if (!error_) error_ = e;
}

void AnalysisWindow::Show() {
  ShowEntry();
  ShowRelatedCases();
}

void AnalysisWindow::ShowEntry() {
  heading_ = AnalysisHeading(chart_.Ri, chart_.Ju, chart_.Zhouye);
  try {
    // A missing entry yields empty text. A thrown error leaves text_ as it was before.
    text_ = reference_.Lookup(chart_.Ri, chart_.Ju).value_or(std::string());
  } catch (const LibraryError& e) {
    Note(e);
  }
}

void AnalysisWindow::ShowRelatedCases() {
  // The related cases: those of this chart's pair.
  if (cases_ != nullptr) {
    try {
      cases_->ShowPair(chart_.strRi, chart_.strGan);
    } catch (const LibraryError& e) {
      Note(e);
    }
  }
}

void AnalysisWindow::Close() {
  // With no case library there is no filtering to switch off.
  if (cases_ == nullptr) return;
  try {
    cases_->SetFiltered(false);
  } catch (const LibraryError& e) {
    Note(e);
  }
}

}  // namespace dlr::cases
