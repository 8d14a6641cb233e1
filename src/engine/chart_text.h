// The chart as text: T6r::OutputKeText (header and filled layout template), T6r::OutputKeText1
// (the filled template alone, stock names) and T6r::Test (the three transmissions in one string)
// are defined in chart_text.cpp; this header holds the template language they share.
//
// Template language. A marker is "<", one of the letters P (plate), K (lessons) or C
// (transmissions) in either case, the decimal row, "|", the decimal column and ">"; the closing
// ">" keeps <P2|1> apart from <P2|10>. Numbers are written without leading zeros. Markers:
//   <P2|c>  c 1..12  heaven-plate branch over earth branch c
//   <P3|c>  c 1..12  general on column c (display name in OutputKeText, stock name otherwise)
//   <K1|k>  k 1..4   lower element of lesson k (lesson 1: the day stem)
//   <K2|k>  k 1..4   upper element of lesson k
//   <K3|k>  k 1..4   general on that upper element (display or stock name as for P3)
//   <C2|t>  t 1..3   transmission t (初, 中, 末)
//   <C3|t>  t 1..3   its general (display or stock name as for P3)
//   <C4|t>  t 1..3   its hidden stem, or U+3000 when it has none
//   <C5|t>  t 1..3   "◎" when it is one of the xun's empty branches, then "⊙" when the earth
//                    branch beneath it is; empty when neither
//   <C6|t>  t 1..3   its relation to the day stem: 兄, 父, 官, 财 or 子
// With Left2Right set, OutputKeText numbers the lessons from the other side (<Kr|n> shows lesson
// 5 - n). In a template given to OutputKeText "^" is a line break (CR LF). Anything else,
// including a marker that is not listed or names a row or column out of range, is copied as it
// stands.
//
// The result equals replacing each marker everywhere in the fixed order plate, lessons,
// transmissions (rows 2, 3, 4, then 5, then 6), which is how the text has always been defined;
// it is computed in a single scan when no display name could combine with the text around it
// into a new marker, and by that ordered replacement otherwise.
//
// All three read the chart and the engine's settings and change nothing; they raise nothing.
#pragma once

#include <string>
#include <string_view>

#include "engine/t6r.h"

namespace dlr::engine {

// Which general names and lesson order a filled template uses.
enum class MarkerStyle {
  kDisplay,  // the settings' JiangName and Left2Right (OutputKeText)
  kStock,    // the stock one-character names, lesson n at marker n (OutputKeText1)
};

// The template with every marker of the chart replaced ("^" is left alone).
std::string FillChartTemplate(const T6r& ke, std::string_view Template, MarkerStyle style);

}  // namespace dlr::engine
