// The case record and the logic of the case window: the form record passed between the case
// list and the window, the items of its two drop-down lists, loading a record into the
// window's controls and reading it back, the checks run on "保存" with their messages and the
// control each one focuses, and the record the current chart gives a new case.
//
// The window itself only maps its controls onto CaseForm: a combo's selected index, the
// title and the memo text. Nothing here touches a file; the functions are pure and CaseForm
// is a plain value, one owner at a time.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/chart_display.h"
#include "engine/t6r.h"

namespace dlr::cases {

// One case as the windows pass it around: day pillar, branch over the day stem, title, text.
struct TAnliFormData {
  std::string Ri;
  std::string Gan;
  std::string Title;
  std::string Text;
  bool operator==(const TAnliFormData&) const = default;
};

// The items of cbRi (the sixty pillars 甲子 … 癸亥 in cycle order) and of cbGan (子 … 亥).
const std::vector<std::string>& PillarItems();
const std::vector<std::string>& BranchItems();
// The position of text among items, -1 when it is none of them.
int ItemIndex(const std::vector<std::string>& items, std::string_view text);

// The controls the checks can move the focus to.
enum class CaseFormControl { cbRi, cbGan, edtTitle, memText };

struct CaseFormProblem {
  std::string Message;  // shown in the window's message box, caption "提示"
  CaseFormControl Focus;
  bool operator==(const CaseFormProblem&) const = default;
};

// The state of the case window's controls.
class CaseForm {
 public:
  // The pillar list starts on its first item, the branch list on none.
  CaseForm() = default;

  // SetData: a text that is no item of its list leaves that list without a selection.
  void SetData(const TAnliFormData& data);
  // GetData: the selected items' texts (empty without a selection), the title, the memo.
  TAnliFormData GetData() const;

  int RiIndex() const { return ri_index_; }
  void SetRiIndex(int index) { ri_index_ = Clamp(index, PillarItems()); }
  int GanIndex() const { return gan_index_; }
  void SetGanIndex(int index) { gan_index_ = Clamp(index, BranchItems()); }
  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }
  const std::string& Text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }

  // The first failing check on "保存", nothing when the window may close with OK:
  // "请输入正确的日柱。" (cbRi), "请输入正确的干上神。" (cbGan), "请输入标题。" (edtTitle),
  // "请输入内容。" (memText).
  std::optional<CaseFormProblem> Validate() const;

 private:
  static int Clamp(int index, const std::vector<std::string>& items);

  int ri_index_ = 0;
  int gan_index_ = -1;
  std::string title_;
  std::string text_;
};

// The record a new case starts from: the chart's day pillar and the branch over the day stem
// (the upper element of the first lesson), an empty title, and, when with_text is set (the
// chart page's "保存"), the chart text of body layout style_body_id (0-5, the wide layouts
// included) with the inquirer's natal text and without the solar-term line. Throws
// std::out_of_range for a layout outside 0-5.
TAnliFormData NewCaseFromChart(const engine::T6r& ke, bool with_text, int style_body_id,
                               const engine::ChartTextOptions& text_options);

}  // namespace dlr::cases
