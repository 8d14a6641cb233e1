/*
 * Tests the prose that explains how a chart's three transmissions were reached and what the other
 * 涉害 rule or noble table would give. NoteFor casts a chart with a TransmissionTrace attached, then
 * joins ExplainTransmissions of that trace with ExplainVariants of VariantCaster's result. The
 * five resulting lines are the lessons, the decision, the course, the 涉害 variant and the
 * noble-table variant. Fixed worked examples check the wording. A sweep over every day, hour and
 * general checks the decision line against the cast and each variant against a real cast under the
 * flipped setting.
 */
#include "engine/course_explanation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cast_fixture.h"
#include "engine/transmissions.h"

namespace dlr::engine {
namespace {

using testing::Cast;
using testing::CastByJu;
using testing::MakeSettings;

// Keeps only lines ended by '\n'; text after the last '\n' is dropped. The five-line checks
// therefore need the explanation to end with a line break.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// Holds the whole explanation and its lines, so failure messages can print the full text.
struct Note {
  std::string text;
  std::vector<std::string> lines;
};

Note NoteFor(std::string_view day, int ju, std::uint8_t shType,
             TGuiRenType grType = TGuiRenType::grJwg) {
  TransmissionTrace trace;
  T6r ke(MakeSettings(shType, grType));
  // The trace is attached before CastByJu casts, so the cast is recorded into it. ke is declared
  // after trace, so it is destroyed first.
  ke.SetTransmissionTrace(&trace);
  CastByJu(ke, day, ju);
  VariantCaster variants;
  Note note;
  // ExplainTransmissions supplies the first three lines, as the sweep below checks, and
  // ExplainVariants supplies the last two.
  note.text = ExplainTransmissions(trace) + ExplainVariants(variants.Variants(ke));
  note.lines = Lines(note.text);
  return note;
}

// The worked examples of the course rules, one per method family and for each quirk, with the
// words that must carry the reason for the first transmission.
TEST(CourseExplanationTest, WorkedExamplesSayWhyTheFirstTransmissionIsWhatItIs) {
  struct Case {
    const char* day;
    int ju;
    int shType;
    std::vector<std::string> says;  // in the decision line, in this order
    const char* course;             // the course line
  };
  const std::vector<Case> cases = {
      {"甲子",
       2,
       0,
       {"二贼之中唯二课子与日干同阳（比），知一：取二课子为初传", "子上见亥为中传",
        "亥上见戌为末传"},
       "课体：知一。三传：子 亥 戌。"},
      {"丁卯",
       3,
       0,
       {"二贼俱与日干同阴（俱比），不能知一，论涉害（按孟仲季）",
        "四课亥临丑为季，不及三课丑临卯为仲，仍取三课丑", "是为察微，以三课丑为初传"},
       "课体：涉害·察微。三传：丑 亥 酉。"},
      {"丁卯",
       3,
       1,
       {"论涉害（按涉害深浅）", "三课丑临卯，归丑涉害二重（卯、乙寄辰）",
        "四课亥临丑，归亥涉害六重（丑、辰、戊寄巳、未、己寄未、戌）",
        "四课亥涉害六重，深于三课丑之二重，改取四课亥", "是为涉害，以四课亥为初传"},
       "课体：涉害。三传：亥 酉 未。"},
      {"戊辰",
       6,
       0,
       {"三课亥与日干不同阳（不比），仍取一课子", "四课午临亥、一课子临巳，同为孟",
        "是为见机，以一课子为初传"},
       "课体：涉害·见机。三传：子 未 寅。"},
      {"戊辰",
       6,
       1,
       {"四课午与一课子涉害俱四重，所临又同为孟，复等：阳日取一课", "是为复等，以一课子为初传"},
       "课体：涉害·复等。三传：子 未 寅。"},
      {"庚午",
       3,
       0,
       {"无下贼上；二克俱与日干同阳（俱比）", "四课寅临辰为季，不及一课午临申为孟",
        "是为见机，以一课午为初传"},
       "课体：涉害·见机。三传：午 辰 寅。"},
      {"庚午",
       3,
       1,
       {"一课午临申，归午涉害四重（申、庚寄申、酉、辛寄戌）",
        "四课寅临辰，归寅涉害六重（辰、戊寄巳、未、己寄未、戌、丑）",
        "四课寅涉害六重，深于一课午之四重，改取四课寅"},
       "课体：涉害。三传：寅 子 戌。"},
      {"甲午",
       11,
       0,
       {"二贼俱与日干同阳（俱比），不能知一，论涉害（按孟仲季）", "是为见机，以一课辰为初传"},
       "课体：涉害·复等（甲午日干上辰，例定为复等；依法本为见机）。三传：辰 午 申。"},
      {"甲寅",
       2,
       0,
       {"依涉害本取二课子；然四课上神只丑、子二神而贼神重见，依孟仲季取之",
        "二课子与日干同阳（比），一课丑不比，改取二课子", "是为复等，以二课子为初传"},
       "课体：知一（甲寅日干上丑，例定为知一；依法本为复等）。三传：子 亥 戌。"},
      {"甲子",
       1,
       0,
       {"天盘与地盘同位，伏吟：阳日一课无贼克，自任，取干上神寅为初传", "寅刑巳，巳为中传",
        "巳刑申，申为末传"},
       "课体：伏吟·自任格。三传：寅 巳 申。"},
      {"丁卯",
       1,
       0,
       {"阴日一课无贼克，自信，取支上神卯为初传", "卯刑子，子为中传",
        "子为子卯之刑，阴日取其冲午为末传"},
       "课体：伏吟·自信格。三传：卯 子 午。"},
      {"壬申",
       1,
       0,
       {"取干上神亥为初传", "亥自刑，杜传，改取支上神申为中传", "申刑寅，寅为末传"},
       "课体：伏吟·杜传格。三传：亥 申 寅。"},
      {"甲子",
       7,
       0,
       {"天盘子加地盘午，反吟：有下贼上", "以二课寅为初传", "其冲申为中传，仍以寅为末传"},
       "课体：反吟·无依格。三传：寅 申 寅。"},
      {"戊辰",
       7,
       0,
       {"唯戊辰日例取巳为初传", "其冲亥为中传"},
       "课体：反吟·无依格。三传：巳 亥 巳。"},
      {"丁丑",
       7,
       0,
       {"四课无贼克，无亲格：取日支丑之驿马亥为初传", "支上神未为中传", "干上神丑为末传"},
       "课体：反吟·无亲格。三传：亥 未 丑。"},
      {"甲子", 5, 0, {"唯一课下贼上，重审：取一课戌为初传"}, "课体：贼克·重审。三传：戌 午 寅。"},
      {"丙寅",
       4,
       0,
       {"四课无贼克，论遥克：二课上神亥克日干丙，三课上神亥克日干丙（神克日）",
        "是为蒿矢，以二课亥为初传"},
       "课体：遥克·蒿矢。三传：亥 申 巳。"},
      {"戊辰",
       9,
       0,
       {"四课无贼克，亦无神克日，论遥克：日干戊克四课上神子（日克神），弹射：取四课子为初传"},
       "课体：遥克·弹射。三传：子 辰 申。"},
      {"庚午",
       12,
       0,
       {"无贼克，亦无遥克，昴星，虎视转蓬：阳日仰视，取地盘酉上戌为初传", "支上神未为中传",
        "干上神酉为末传"},
       "课体：昴星·虎视转蓬。三传：戌 未 酉。"},
      {"戊辰",
       12,
       0,
       {"别责：阳日取日干戊所合之癸，寄丑，丑上见寅为初传", "干上神午为中传，又以午为末传"},
       "课体：别责。三传：寅 午 午。"},
      {"甲寅",
       9,
       0,
       {"四课上神只二种，无贼克（遥克不论），八专：阳日自干上神午顺行二位得申为初传"},
       "课体：八专。三传：申 午 午。"},
  };
  for (const Case& c : cases) {
    const Note note = NoteFor(c.day, c.ju, static_cast<std::uint8_t>(c.shType));
    const std::string at = std::string(c.day) + " Ju " + std::to_string(c.ju) + " shType " +
                           std::to_string(c.shType) + "\n" + note.text;
    ASSERT_EQ(note.lines.size(), 5u) << at;
    std::size_t from = 0;
    for (const std::string& words : c.says) {
      // Each phrase is searched from the end of the previous match, so the phrases must appear in
      // the listed order. A missing phrase leaves from unchanged, so the later phrases are still
      // checked.
      const std::size_t found = note.lines[1].find(words, from);
      EXPECT_NE(found, std::string::npos) << "missing “" << words << "” in " << at;
      if (found != std::string::npos) from = found + words.size();
    }
    EXPECT_EQ(note.lines[2], c.course) << at;
  }
}

TEST(CourseExplanationTest, LessonsAreListedInOrderWithTheirRelations) {
  const Note note = NoteFor("甲子", 2, 0);
  EXPECT_EQ(note.lines[0],
            "四课：一课甲上丑、二课丑上子，俱下贼上（甲木克丑土，丑土克子水）；三课子上亥，"
            "上下不相克；四课亥上戌，上克下（戌土克亥水）。");
}

TEST(CourseExplanationTest, VariantsAreMarkedSameOrSpelledOut) {
  struct Case {
    const char* day;
    int ju;
    int shType;
    TGuiRenType grType;
    const char* shehai;
    const char* noble;
  };
  // 同 marks a variant with the same transmissions and course; otherwise they are written out. When
  // only the noble table's generals differ, they follow 唯, with this table's generals in brackets.
  const std::vector<Case> cases = {
      {"丁卯", 3, 0, TGuiRenType::grJwg, "另一涉害法（按涉害深浅）：三传亥 酉 未，课体涉害。",
       "另一贵人表（甲羊戊庚牛）：同。"},  // 丁 has the same nobles in both tables
      {"丁卯", 3, 1, TGuiRenType::grJwg, "另一涉害法（按孟仲季）：三传丑 亥 酉，课体涉害·察微。",
       "另一贵人表（甲羊戊庚牛）：同。"},
      {"甲子", 2, 0, TGuiRenType::grJwg, "另一涉害法（按涉害深浅）：同。",
       "另一贵人表（甲羊戊庚牛）：同；唯三传天将作后 阴 玄（本表虎 常 玄）。"},
      {"甲子", 2, 0, TGuiRenType::grJyw, "另一涉害法（按涉害深浅）：同。",
       "另一贵人表（甲戊庚牛羊）：同；唯三传天将作虎 常 玄（本表后 阴 玄）。"},
  };
  for (const Case& c : cases) {
    const Note note = NoteFor(c.day, c.ju, static_cast<std::uint8_t>(c.shType), c.grType);
    ASSERT_EQ(note.lines.size(), 5u) << note.text;
    EXPECT_EQ(note.lines[3], c.shehai) << note.text;
    EXPECT_EQ(note.lines[4], c.noble) << note.text;
  }
}

// Every chart's note names each of its transmissions where it says how it was reached, and the
// variants are what a cast under the other settings gives.
TEST(CourseExplanationTest, EveryNoteNamesItsTransmissionsAndEveryVariantIsACast) {
  TransmissionTrace trace;
  VariantCaster variants;
  // There are four combinations of settings, each swept over 60 days, 12 hours and 12 generals.
  // That is 8,640 casts apiece and 34,560 in all.
  for (const std::uint8_t shType : {0, 1}) {
    for (const TGuiRenType grType : {TGuiRenType::grJwg, TGuiRenType::grJyw}) {
      T6r ke(MakeSettings(shType, grType));
      // other_rule flips only shType and other_table flips only grType, so each matches one
      // variant the note describes.
      T6r other_rule(MakeSettings(shType == 1 ? 0 : 1, grType));
      T6r other_table(MakeSettings(
          shType, grType == TGuiRenType::grJwg ? TGuiRenType::grJyw : TGuiRenType::grJwg));
      // The same trace serves every cast of this ke. The checks read it right after each cast, so
      // they expect it to describe the latest one.
      ke.SetTransmissionTrace(&trace);
      for (int day = 1; day <= 60; ++day) {
        const std::string pillar = calendar::JiaziText(calendar::GetJiazi(day));
        for (int hour = 1; hour <= 12; ++hour) {
          for (int general = 1; general <= 12; ++general) {
            Cast(ke, pillar, hour, general);
            const std::string at = pillar + " hour " + std::to_string(hour) + " general " +
                                   std::to_string(general) + " shType " + std::to_string(shType);
            const std::vector<std::string> lines = Lines(ExplainTransmissions(trace));
            ASSERT_EQ(lines.size(), 3u) << at;
            const std::string& decision = lines[1];
            const auto& chuan = ke.Ke().Chuan[2];
            // Each of the three transmissions must be named where the decision line says how it
            // was reached.
            EXPECT_NE(decision.find(chuan[1].Name + "为初传"), std::string::npos) << at;
            EXPECT_NE(decision.find(chuan[2].Name + "为中传"), std::string::npos) << at;
            EXPECT_NE(decision.find(chuan[3].Name + "为末传"), std::string::npos) << at;
            // The course line must begin with 课体： followed by the chart's own KegeNameZhu, at
            // position 0.
            EXPECT_EQ(lines[2].find("课体：" + ke.KegeNameZhu()), 0u) << at;
            EXPECT_EQ(lines[1].find("？"), std::string::npos) << at;

            // Each variant must equal a real cast under the flipped setting: code and
            // transmissions for both, and the generals too for the noble table.
            const CourseVariants v = variants.Variants(ke);
            Cast(other_rule, pillar, hour, general);
            Cast(other_table, pillar, hour, general);
            const CourseOutcome by_rule = OutcomeOf(other_rule);
            const CourseOutcome by_table = OutcomeOf(other_table);
            EXPECT_EQ(v.shehai.code, by_rule.code) << at;
            EXPECT_EQ(v.shehai.transmissions, by_rule.transmissions) << at;
            EXPECT_EQ(v.noble.code, by_table.code) << at;
            EXPECT_EQ(v.noble.transmissions, by_table.transmissions) << at;
            EXPECT_EQ(v.noble.generals, by_table.generals) << at;
            // Ends the whole sweep at the first chart that fails, so one broken rule does not
            // report thousands of failures.
            if (::testing::Test::HasFailure()) return;
          }
        }
      }
    }
  }
}

TEST(CourseExplanationTest, NamesOfRulesReasonsAndSettings) {
  EXPECT_EQ(MethodName(Rule::kZei), "贼克");
  EXPECT_EQ(MethodName(Rule::kKeBi), "比用");
  EXPECT_EQ(MethodName(Rule::kShehaiKe), "涉害");
  EXPECT_EQ(MethodName(Rule::kRiKeShen), "遥克");
  EXPECT_EQ(MethodName(Rule::kFanYin), "反吟");
  EXPECT_EQ(ProcedureName(Rule::kShehaiZei, 0), "孟仲季");
  EXPECT_EQ(ProcedureName(Rule::kShehaiZei, 1), "深浅");
  EXPECT_EQ(ProcedureName(Rule::kZei, 1), "孟仲季");  // only 涉害 weighs depth
  // 伏吟 has no procedure to name, so an empty string comes back.
  EXPECT_EQ(ProcedureName(Rule::kFuYin, 0), "");
  EXPECT_EQ(ReasonName(Reason::kFuDeng), "fudeng");
  EXPECT_EQ(ShehaiRuleName(1), "按涉害深浅");
  EXPECT_EQ(NobleTableName(TGuiRenType::grJyw), "甲羊戊庚牛");
}

}  // namespace
}  // namespace dlr::engine
