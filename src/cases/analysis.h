// The logic of the analysis window: what it takes from the current chart (day pillar ordinal
// and name, course number, the branch over the day stem, day or night), its heading, the
// reference text of the chart's pillar and course, and the case list beside it narrowed to the
// chart's day pillar and branch over the day stem. Closing the window switches the case list's
// filtering off (its filter button keeps its caption).
//
// A failure while showing does not stop the window: whatever was set before it stays, and
// Error() holds the store's message and the path of the file that failed, for the window to
// show. The window maps its heading label, text view and case grid onto this object.
//
// Callers' contract: the session and the case library (when given) outlive the object; one
// thread at a time. Every window opens the reference table afresh (each owns its own dataset).
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "cases/case_library.h"
#include "cases/library_error.h"
#include "cases/reference_library.h"
#include "engine/t6r.h"
#include "tablestore/store_session.h"

namespace dlr::cases {

// Course numerals by course number 1 … 12 (index 0 empty).
extern const std::array<std::string_view, 13> kJuNumerals;

// What the window takes from the chart when it is opened.
struct AnalysisChart {
  int Ri = 1;          // day pillar ordinal, 甲子 = 1 … 癸亥 = 60
  int Ju = 1;          // course number 1 … 12
  std::string strRi;   // the day pillar's name
  std::string strGan;  // the branch over the day stem
  bool Zhouye = true;  // a day chart
};

AnalysisChart AnalysisChartOf(const engine::T6r& ke);

// Pillar name, course numeral, "局", U+3000, then "昼" or "夜": 甲子一局　昼. A pillar or course
// number out of range leaves its part empty.
std::string AnalysisHeading(int ri, int ju, bool zhouye);

class AnalysisWindow {
 public:
  // cases may be null (no case library this run) or closed: the list is then empty.
  AnalysisWindow(store::TStoreSession& session, std::filesystem::path reference_file,
                 CaseLibrary* cases, AnalysisChart chart);
  AnalysisWindow(const AnalysisWindow&) = delete;
  AnalysisWindow& operator=(const AnalysisWindow&) = delete;

  // ShowEntry, then ShowRelatedCases.
  void Show();
  // The heading and the reference text: what the window can paint at once.
  void ShowEntry();
  // Narrows the case list to the chart's pair. The store filters by reading every case, so on
  // a large library this takes longer than the entry; a window may paint the entry first.
  void ShowRelatedCases();
  // Switches the case list's filtering off.
  void Close();

  const AnalysisChart& Chart() const { return chart_; }
  const std::string& Heading() const { return heading_; }
  // The reference text; empty when the library has no entry for the chart.
  const std::string& Text() const { return text_; }
  // The first failure of Show or Close, nothing when all went well.
  const std::optional<LibraryError>& Error() const { return error_; }
  CaseLibrary* Cases() const { return cases_; }

 private:
  void Note(const LibraryError& e);

  ReferenceLibrary reference_;
  CaseLibrary* cases_;
  AnalysisChart chart_;
  std::string heading_;
  std::string text_;
  std::optional<LibraryError> error_;
};

}  // namespace dlr::cases
