#include "ui/model/course_explanation_text.h"

namespace dlr::ui {

CourseExplanationText::CourseExplanationText()
    : settings_(std::make_shared<engine::EngineSettings>()), ke_(settings_) {
  ke_.SetTransmissionTrace(&trace_);
}

std::string CourseExplanationText::Compose(const engine::T6r& chart, bool variants) {
  *settings_ = chart.settings();
  ke_.SetRiZhu(chart.RiZhu());
  // The plate turns with the branch over the day stem's lodging, so this is the chart's plate.
  ke_.QiKe(chart.Ke().SiKe[2][1], chart.ZhouYe());
  std::string text = engine::ExplainTransmissions(trace_);
  if (variants) text += engine::ExplainVariants(variants_.Variants(chart));
  return text;
}

}  // namespace dlr::ui
