// The text of the window 课体说明: why the chart on show has its three transmissions and, when
// asked, what the other 涉害 rule and the other noble table give - the same text as the command
// line's explanation of that chart.
//
// The note comes from the engine's own record of its choice: the chart's plate is cast once more
// (same day pillar, same branch over the day stem, same day/night, same settings) with a trace
// attached, and the engine's explanation functions turn the trace into words. Nothing here
// reasons about the transmissions itself, so the window cannot drift from the engine.
//
// The settings are the ones the chart refers to at the time of the call. One owner, one thread;
// nothing here throws except std::bad_alloc.
#pragma once

#include <memory>
#include <string>

#include "engine/course_explanation.h"
#include "engine/t6r.h"
#include "engine/transmission_trace.h"

namespace dlr::ui {

class CourseExplanationText {
 public:
  CourseExplanationText();
  CourseExplanationText(const CourseExplanationText&) = delete;
  CourseExplanationText& operator=(const CourseExplanationText&) = delete;

  // The note on `chart`, lines ended by "\n"; with `variants`, followed by the lines on the
  // other 涉害 rule and the other noble table.
  std::string Compose(const engine::T6r& chart, bool variants);

 private:
  std::shared_ptr<engine::EngineSettings> settings_;
  engine::TransmissionTrace trace_;
  engine::T6r ke_;
  engine::VariantCaster variants_;
};

}  // namespace dlr::ui
