/*
 * Checks the body layout templates in BodyTemplates. Each template is cut at '^' and compared,
 * line by line, with expected lines built from readable block constants. Every layout must also
 * carry each chart marker exactly once and hold no other '<'. Line, Lines, Split and Join only
 * build or cut these line lists. Line turns the ▯ and · written in the literals into the
 * characters the templates hold.
 */
#include "engine/body_templates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dlr::engine {
namespace {

// Layout lines are written here as users see them described: ▯ for an ideographic space (U+3000)
// and · for an ASCII space.
std::string Line(std::string_view shown) {
  std::string out;
  for (std::size_t i = 0; i < shown.size();) {
    // In UTF-8, ▯ is three bytes and · is two, so a match steps over that many bytes. Any other
    // byte is copied as it is, including the bytes of other multibyte characters. For example,
    // "▯·a" becomes U+3000, then a space, then a.
    if (shown.substr(i, 3) == "▯") {
      out += "\u3000";
      i += 3;
    } else if (shown.substr(i, 2) == "·") {
      out += ' ';
      i += 2;
    } else {
      out += shown[i++];
    }
  }
  return out;
}

std::vector<std::string> Lines(std::initializer_list<std::string_view> shown) {
  std::vector<std::string> lines;
  for (std::string_view s : shown) lines.push_back(Line(s));
  return lines;
}

// Yields one more line than there are '^'. A template ending in '^' gives a trailing empty line,
// as layout 3's fifteenth line does, and an empty template gives one empty line.
std::vector<std::string> Split(std::string_view tmpl) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at = tmpl.find('^'); at != std::string_view::npos;
       start = at + 1, at = tmpl.find('^', start))
    lines.emplace_back(tmpl.substr(start, at - start));
  lines.emplace_back(tmpl.substr(start));
  return lines;
}

// Concatenates the blocks in the order given, so the expected line order is exactly the block
// order.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> blocks) {
  std::vector<std::string> lines;
  for (const auto& block : blocks) lines.insert(lines.end(), block.begin(), block.end());
  return lines;
}

const std::vector<std::string> kPlate = Lines({
    "▯▯▯<P3|6>·<P3|7>·<P3|8>·<P3|9>",
    "▯▯▯<P2|6>·<P2|7>·<P2|8>·<P2|9>",
    "▯▯<P3|5><P2|5>▯▯▯·<P2|10><P3|10>",
    "▯▯<P3|4><P2|4>▯▯▯·<P2|11><P3|11>",
    "▯▯▯<P2|3>·<P2|2>·<P2|1>·<P2|12>",
    "▯▯▯<P3|3>·<P3|2>·<P3|1>·<P3|12>",
});
const std::vector<std::string> kLessons = Lines({
    "▯▯▯<K3|4>·<K3|3>·<K3|2>·<K3|1>",
    "▯▯▯<K2|4>·<K2|3>·<K2|2>·<K2|1>",
    "▯▯▯<K1|4>·<K1|3>·<K1|2>·<K1|1>",
});
const std::vector<std::string> kTransmissions = Lines({
    "▯▯▯<C6|1>·<C4|1><C2|1>▯<C3|1>·<C5|1>",
    "▯▯▯<C6|2>·<C4|2><C2|2>▯<C3|2>·<C5|2>",
    "▯▯▯<C6|3>·<C4|3><C2|3>▯<C3|3>·<C5|3>",
});
// One empty line. It stands for the '^' between two blocks or, in layout 3, the '^' that closes
// the template.
const std::vector<std::string> kEmpty = {""};

TEST(BodyTemplatesTest, EveryLayoutHasItsLinesInOrder) {
  const std::vector<std::vector<std::string>> expected = {
      Join({kPlate, kEmpty, kLessons, kEmpty, kTransmissions}),
      Join({kTransmissions, kEmpty, kLessons, kEmpty, kPlate}),
      Join({kLessons, kEmpty, kTransmissions, kEmpty, kPlate}),
      Join({kPlate, kEmpty, kTransmissions, kEmpty, kLessons, kEmpty}),
      Lines({
          "▯<P3|6>·<P3|7>·<P3|8>·<P3|9>",
          "▯<P2|6>·<P2|7>·<P2|8>·<P2|9>▯▯▯<K3|4>·<K3|3>·<K3|2>·<K3|1>▯▯·<C6|1>·<C4|1><C2|1>·<C3|1>·"
          "<C5|1>",
          "<P3|5><P2|5>▯▯▯·<P2|10><P3|10>▯▯<K2|4>·<K2|3>·<K2|2>·<K2|1>▯▯·<C6|2>·<C4|2><C2|2>·<C3|2>"
          "·"
          "<C5|2>",
          "<P3|4><P2|4>▯▯▯·<P2|11><P3|11>▯▯<K1|4>·<K1|3>·<K1|2>·<K1|1>▯▯·<C6|3>·<C4|3><C2|3>·<C3|3>"
          "·"
          "<C5|3>",
          "▯<P2|3>·<P2|2>·<P2|1>·<P2|12>",
          "▯<P3|3>·<P3|2>·<P3|1>·<P3|12>",
          "",
      }),
      Lines({
          "<P3|1><P3|2><P3|3><P3|4><P3|5><P3|6><P3|7><P3|8><P3|9><P3|10><P3|11><P3|12>",
          "<P2|1><P2|2><P2|3><P2|4><P2|5><P2|6><P2|7><P2|8><P2|9><P2|10><P2|11><P2|12>",
          "子丑寅卯辰巳午未申酉戌亥",
          "",
          "<K3|4>·<K3|3>·<K3|2>·<K3|1>▯▯·<C6|1>·<C4|1><C2|1>·<C3|1>·<C5|1>",
          "<K2|4>·<K2|3>·<K2|2>·<K2|1>▯▯·<C6|2>·<C4|2><C2|2>·<C3|2>·<C5|2>",
          "<K1|4>·<K1|3>·<K1|2>·<K1|1>▯▯·<C6|3>·<C4|3><C2|3>·<C3|3>·<C5|3>",
          "",
      }),
  };
  // The first three layouts have 6 + 1 + 3 + 1 + 3 = 14 lines. Layout 3 has 15, counting its
  // closing empty line, and the compact layouts have 7 and 8. This list and expected are indexed
  // by layout, so the loop relies on BodyTemplates holding six layouts.
  const std::vector<std::size_t> line_counts = {14, 14, 14, 15, 7, 8};
  for (std::size_t layout = 0; layout < BodyTemplates.size(); ++layout) {
    const std::vector<std::string> lines = Split(BodyTemplates[layout]);
    EXPECT_EQ(lines.size(), line_counts[layout]) << "layout " << layout;
    EXPECT_EQ(lines, expected[layout]) << "layout " << layout;
  }
}

TEST(BodyTemplatesTest, EveryLayoutShowsEveryChartValueOnce) {
  std::vector<std::string> markers;
  // Builds every marker: 24 plate, 12 lesson and 15 transmission markers, 51 in all.
  for (int row = 2; row <= 3; ++row)
    for (int c = 1; c <= 12; ++c)
      markers.push_back("<P" + std::to_string(row) + "|" + std::to_string(c) + ">");
  for (int row = 1; row <= 3; ++row)
    for (int k = 1; k <= 4; ++k)
      markers.push_back("<K" + std::to_string(row) + "|" + std::to_string(k) + ">");
  for (int row = 2; row <= 6; ++row)
    for (int t = 1; t <= 3; ++t)
      markers.push_back("<C" + std::to_string(row) + "|" + std::to_string(t) + ">");

  for (std::size_t layout = 0; layout < BodyTemplates.size(); ++layout) {
    const std::string_view tmpl = BodyTemplates[layout];
    for (const std::string& m : markers) {
      const std::size_t first = tmpl.find(m);
      EXPECT_NE(first, std::string_view::npos) << "layout " << layout << " lacks " << m;
      // Searching again from just past the first hit finds any second copy of the same marker.
      EXPECT_EQ(tmpl.find(m, first + 1), std::string_view::npos)
          << "layout " << layout << " repeats " << m;
    }
    // Nothing that looks like a marker is left beyond these.
    std::size_t opens = 0;
    // Each marker found exactly once contributes one '<'. A count equal to 51 therefore leaves no
    // '<' anywhere else in the template.
    for (const char c : tmpl) opens += c == '<' ? 1 : 0;
    EXPECT_EQ(opens, markers.size()) << "layout " << layout;
  }
}

}  // namespace
}  // namespace dlr::engine
