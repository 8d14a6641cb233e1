/*
 * Builds the two drop-down item lists once each from the calendar's cycle and branch tables, and
 * keeps CaseForm's selections as indexes into them. SetData turns texts into indexes through
 * ItemIndex and GetData turns them back, so a round trip keeps only texts that are items. Validate
 * checks the fields in the window's order and stops at the first failure.
 */
#include "cases/case_form.h"

#include "calendar/ganzhi.h"

namespace dlr::cases {

const std::vector<std::string>& PillarItems() {
  // A function-local static built by an immediately called lambda: it is filled on the first call
  // only, and the returned reference stays valid for the rest of the program.
  static const std::vector<std::string> items = [] {
    std::vector<std::string> v;
    // n runs 1 to 60, so index i holds cycle number i + 1; index 0 is number 1.
    for (int n = 1; n <= 60; ++n) v.push_back(calendar::JiaziText(calendar::GetJiazi(n)));
    return v;
  }();
  return items;
}

const std::vector<std::string>& BranchItems() {
  static const std::vector<std::string> items = [] {
    std::vector<std::string> v;
    // Index 0 holds GetZhi(1), index 11 holds GetZhi(12).
    for (int n = 1; n <= 12; ++n) v.push_back(calendar::GetZhi(n).Name);
    return v;
  }();
  return items;
}

int ItemIndex(const std::vector<std::string>& items, std::string_view text) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == text) return static_cast<int>(i);
  return -1;
}

int CaseForm::Clamp(int index, const std::vector<std::string>& items) {
  // An out-of-range index becomes -1 (no selection), not the nearest bound; for example, 60 on the
  // pillar list gives -1.
  return index >= 0 && index < static_cast<int>(items.size()) ? index : -1;
}

void CaseForm::SetData(const TAnliFormData& data) {
  ri_index_ = ItemIndex(PillarItems(), data.Ri);
  gan_index_ = ItemIndex(BranchItems(), data.Gan);
  title_ = data.Title;
  text_ = data.Text;
}

TAnliFormData CaseForm::GetData() const {
  TAnliFormData data;
  // The guards keep -1 from indexing the lists; a field without a selection stays empty.
  if (ri_index_ >= 0) data.Ri = PillarItems()[static_cast<std::size_t>(ri_index_)];
  if (gan_index_ >= 0) data.Gan = BranchItems()[static_cast<std::size_t>(gan_index_)];
  data.Title = title_;
  data.Text = text_;
  return data;
}

std::optional<CaseFormProblem> CaseForm::Validate() const {
  if (ri_index_ < 0) return CaseFormProblem{"请输入正确的日柱。", CaseFormControl::cbRi};
  if (gan_index_ < 0) return CaseFormProblem{"请输入正确的干上神。", CaseFormControl::cbGan};
  if (title_.empty()) return CaseFormProblem{"请输入标题。", CaseFormControl::edtTitle};
  if (text_.empty()) return CaseFormProblem{"请输入内容。", CaseFormControl::memText};
  return std::nullopt;
}

TAnliFormData NewCaseFromChart(const engine::T6r& ke, bool with_text, int style_body_id,
                               const engine::ChartTextOptions& text_options) {
  TAnliFormData data;
  data.Ri = calendar::JiaziText(ke.RiZhu());
  data.Gan = ke.Ke().SiKe[2][1].Name;
  // Title is always left empty, and Text is empty without with_text, so Validate rejects the new
  // record until the user fills them in.
  if (with_text) data.Text = engine::BuildKeText(ke, style_body_id, text_options);
  return data;
}

}  // namespace dlr::cases
