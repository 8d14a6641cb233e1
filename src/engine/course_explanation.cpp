/*
 * Turns a TransmissionTrace into a Chinese note on why the chart has its three transmissions, and
 * compares the chart's course with the courses given by the other 涉害 rule and the other noble
 * table. ExplainTransmissions builds the note from three parts: a line on the four lessons, a
 * sentence on the last recorded rule, and the course and transmissions. That sentence comes from
 * WritingSentence or ChoiceSentence, with earlier rules summed up by Overwritten. The naming
 * functions give short captions for rules, reasons, classes and settings. VariantCaster recasts
 * the chart's own plate in one engine whose shared settings it changes before each cast, and
 * ExplainVariants reports the differences.
 */
#include "engine/course_explanation.h"

#include <utility>
#include <vector>

#include "engine/transmissions.h"

namespace dlr::engine {
namespace {

using calendar::DiZhi;
using calendar::TianGan;

// The separator goes only between parts, so an empty vector gives an empty string and a single
// part comes back unchanged.
std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

// Chinese numerals for the small counts of a note (0..99).
std::string Numeral(int n) {
  static const char* const kDigits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  // Counts outside 0..99 fall back to ASCII digits rather than numerals.
  if (n < 0 || n > 99) return std::to_string(n);
  if (n < 10) return kDigits[n];
  // Tens below 20 have no leading digit: 10 gives "十", 12 gives "十二", 20 gives "二十" and 35 gives
  // "三十五".
  std::string out = n >= 20 ? std::string(kDigits[n / 10]) + "十" : "十";
  if (n % 10 != 0) out += kDigits[n % 10];
  return out;
}

std::string ZhiName(int n) {
  // DiZhi is read at 1..12, so its slot 0 is never used; any other number prints a full-width
  // question mark.
  return n >= 1 && n <= 12 ? DiZhi[static_cast<std::size_t>(n)].Name : "？";
}
std::string GanName(int n) {
  return n >= 1 && n <= 10 ? TianGan[static_cast<std::size_t>(n)].Name : "？";
}

// Wuxing 1..5 maps to wood, fire, earth, metal and water; any other value adds nothing to the
// phrase.
std::string WuxingName(const TGanzhiBase& x) {
  static const char* const kNames[] = {"", "木", "火", "土", "金", "水"};
  return x.Wuxing >= 1 && x.Wuxing <= 5 ? kNames[x.Wuxing] : "";
}

std::string LessonName(int k) {
  return Numeral(k) + "课";
}

std::string YinYang(bool yang) {
  return yang ? "阳" : "阴";
}

const LessonTrace& LessonOf(const TransmissionTrace& t, int k) {
  // The lessons are read at 1..4; any other k reads slot 0 instead of indexing out of range.
  return t.lessons[static_cast<std::size_t>(k >= 1 && k <= 4 ? k : 0)];
}

// "三课丑": a lesson by its upper element.
std::string Who(const TransmissionTrace& t, int k) {
  return LessonName(k) + LessonOf(t, k).upper.Name;
}

// The upper element of a lesson as practitioners call the two that have names of their own.
std::string UpperOf(const TransmissionTrace& t, int k) {
  // Lessons 1 and 3 are named after the stem and the branch; lessons 2 and 4 take the generic
  // "N课上神" form.
  if (k == 1) return "干上神" + LessonOf(t, 1).upper.Name;
  if (k == 3) return "支上神" + LessonOf(t, 3).upper.Name;
  return LessonName(k) + "上神" + LessonOf(t, k).upper.Name;
}

std::string_view TransmissionName(std::size_t i) {
  static constexpr std::string_view kNames[] = {"初传", "中传", "末传"};
  // An index past the third falls back to 初传.
  return kNames[i < 3 ? i : 0];
}

std::string CourseName(std::uint16_t code) {
  const std::string_view zhu = KegeNameZhu(code);
  const std::string_view cong = KegeNameCong(code);
  // The secondary name is added after "·" only when it exists and differs from the main one.
  if (zhu == cong || cong.empty()) return std::string(zhu);
  return std::string(zhu) + "·" + std::string(cong);
}

// 四课：… the lessons in order, neighbours of the same relation together, the controlling
// pairs named by their phases.
std::string LessonsLine(const TransmissionTrace& t) {
  // R is reduced to 2 (lower controls upper, 下贼上), -2 (upper controls lower, 上克下) or 0; every
  // other value counts as no control.
  const auto relation = [&t](int k) {
    const int r = LessonOf(t, k).R;
    return r == 2 || r == -2 ? r : 0;
  };
  std::vector<std::string> groups;
  // The inner loop advances k, so each pass of the outer loop takes one run of consecutive lessons
  // with the same relation. Relations 2, 2, 0, -2 give three groups: "一课…、二课…，俱下贼上（…）", then
  // "三课…，上下不相克", then "四课…，上克下（…）".
  for (int k = 1; k <= 4;) {
    const int rel = relation(k);
    std::vector<std::string> names;
    std::vector<std::string> phases;
    for (; k <= 4 && relation(k) == rel; ++k) {
      const LessonTrace& l = LessonOf(t, k);
      names.push_back(LessonName(k) + l.lower.Name + "上" + l.upper.Name);
      // The controlling element comes first in the phase text. The phases are also built for a run
      // with no control but are not printed for it.
      const TGanzhiBase& by = rel == 2 ? l.lower : l.upper;
      const TGanzhiBase& of = rel == 2 ? l.upper : l.lower;
      phases.push_back(by.Name + WuxingName(by) + "克" + of.Name + WuxingName(of));
    }
    // "俱" is used only when the run holds more than one lesson.
    const bool all = names.size() > 1;
    std::string group = Join(names, "、") + "，";
    if (rel == 2) {
      group += (all ? "俱下贼上（" : "下贼上（") + Join(phases, "，") + "）";
    } else if (rel == -2) {
      group += (all ? "俱上克下（" : "上克下（") + Join(phases, "，") + "）";
    } else {
      group += all ? "上下俱不相克" : "上下不相克";
    }
    groups.push_back(std::move(group));
  }
  return "四课：" + Join(groups, "；") + "。";
}

// The pointers refer into t.candidates and keep the recorded order, so they stay valid only while
// the trace lives.
std::vector<const CandidateTrace*> CandidatesOf(const TransmissionTrace& t, Rule rule) {
  std::vector<const CandidateTrace*> out;
  for (const CandidateTrace& c : t.candidates)
    if (c.rule == rule) out.push_back(&c);
  return out;
}

std::string DepthText(const TransmissionTrace& t, const CandidateTrace& c) {
  const std::string& x = c.upper.Name;
  std::string out =
      LessonName(c.lesson) + x + "临" + LessonOf(t, c.lesson).stands_on.Name + "，归" + x;
  // With depth 0, no controllers are listed.
  if (c.depth == 0) return out + "无所涉害";
  std::vector<std::string> by;
  for (const DepthStep& step : c.depth_steps)
    for (const TGanzhiBase& b : step.by)
      by.push_back(b.Number == step.at.Number && b.Name == step.at.Name
                       ? b.Name
                       : b.Name + "寄" + step.at.Name);
  return out + "涉害" + Numeral(c.depth) + "重（" + Join(by, "、") + "）";
}

// The candidates one rule's procedure weighed, retold decision by decision. The choice each
// decision compares with is followed the way the procedure moves it; `choice` is where it ends.
std::string CandidateStory(const TransmissionTrace& t, Rule rule, int& choice) {
  const std::vector<const CandidateTrace*> cands = CandidatesOf(t, rule);
  // When there is no story to tell, choice is the last candidate's recorded choice, or 0 when
  // there are no candidates; with fewer than two candidates nothing was weighed, so the text is
  // empty.
  choice = cands.empty() ? 0 : cands.back()->choice;
  if (cands.size() < 2) return "";
  // A lesson that is not among the candidates counts as depth 0.
  const auto depth_of = [&cands](int lesson) {
    for (const CandidateTrace* c : cands)
      if (c->lesson == lesson) return c->depth;
    return 0;  // a lesson that is no candidate goes nowhere
  };
  const auto on = [&t](int k) {
    const LessonTrace& l = LessonOf(t, k);
    return "临" + l.stands_on.Name + "为" + std::string(ClassName(l.cls));
  };
  const std::string yy = YinYang(t.yang);
  std::vector<std::string> parts;
  // The per-candidate depth texts come first, and only when the first candidate is marked as
  // weighed by depth.
  if (cands.front()->deep)
    for (const CandidateTrace* c : cands) parts.push_back(DepthText(t, *c));
  // The first candidate is the starting choice. Each later candidate is compared against the
  // choice it recorded as previous, and cur follows every reason in order, so a candidate can move
  // the choice more than once.
  for (std::size_t i = 1; i < cands.size(); ++i) {
    const CandidateTrace& c = *cands[i];
    const int k = c.lesson;
    int cur = c.previous;
    for (const Reason why : c.why) {
      const LessonTrace& lk = LessonOf(t, k);
      const LessonTrace& lc = LessonOf(t, cur);
      switch (why) {
        case Reason::kFirst:
          // The first pick moves the choice silently.
          cur = k;
          break;
        case Reason::kBi:
          parts.push_back(Who(t, k) + "与日干同" + yy + "（比），" + Who(t, cur) + "不比，改取" +
                          Who(t, k));
          cur = k;
          break;
        case Reason::kNotBi:
          parts.push_back(Who(t, k) + "与日干不同" + yy + "（不比），仍取" + Who(t, cur));
          break;
        case Reason::kClass:
          parts.push_back(Who(t, k) + on(k) + "，" + Who(t, cur) + on(cur) + "，" +
                          std::string(ClassName(lk.cls)) + "先于" + std::string(ClassName(lc.cls)) +
                          "，改取" + Who(t, k));
          cur = k;
          break;
        case Reason::kClassLower:
          parts.push_back(Who(t, k) + on(k) + "，不及" + Who(t, cur) + on(cur) + "，仍取" +
                          Who(t, cur));
          break;
        case Reason::kClassTie:
          parts.push_back(Who(t, k) + "临" + lk.stands_on.Name + "、" + Who(t, cur) + "临" +
                          lc.stands_on.Name + "，同为" + std::string(ClassName(lk.cls)) +
                          "，仍取先见之" + Who(t, cur));
          break;
        case Reason::kDeeper:
          parts.push_back(Who(t, k) + "涉害" + Numeral(depth_of(k)) + "重，深于" + Who(t, cur) +
                          "之" + Numeral(depth_of(cur)) + "重，改取" + Who(t, k));
          cur = k;
          break;
        case Reason::kShallower:
          parts.push_back(Who(t, k) + "涉害" + Numeral(depth_of(k)) + "重，浅于" + Who(t, cur) +
                          "之" + Numeral(depth_of(cur)) + "重，仍取" + Who(t, cur));
          break;
        case Reason::kFuDeng: {
          // 复等 overrides the comparison: a yang day takes lesson 1 and a yin day lesson 3, whether
          // or not that lesson is a candidate.
          const int to = t.yang ? 1 : 3;
          parts.push_back(Who(t, k) + "与" + Who(t, cur) + "涉害俱" + Numeral(depth_of(k)) +
                          "重，所临又同为" + std::string(ClassName(lk.cls)) + "，复等：" + yy +
                          "日取" + LessonName(to) + "，即" + Who(t, to));
          cur = to;
          break;
        }
      }
    }
  }
  return Join(parts, "；");
}

// "二贼俱比" and the like: how the candidates of a 涉害 rule stand to the day stem.
std::string BiSummary(const TransmissionTrace& t, int n, int n_bi, std::string_view what) {
  const std::string yy = YinYang(t.yang);
  const std::string count = Numeral(n) + std::string(what);
  // For three 贼 on a yang day: none 比 gives "三贼俱与日干不同阳（俱不比）", all three give "…俱比", and two give
  // "三贼之中与日干同阳者二（比者非一）".
  if (n_bi == n) return count + "俱与日干同" + yy + "（俱比）";
  if (n_bi == 0) return count + "俱与日干不同" + yy + "（俱不比）";
  return count + "之中与日干同" + yy + "者" + Numeral(n_bi) + "（比者非一）";
}

// The list of lessons with a given remote relation.
std::string RemoteList(const TransmissionTrace& t, int y) {
  std::vector<std::string> parts;
  for (int k = 1; k <= 4; ++k) {
    const LessonTrace& l = LessonOf(t, k);
    // Y is -2 when the lesson's upper element controls the day stem and 2 when the day stem
    // controls it; other lessons are left out.
    if (l.Y != y) continue;
    parts.push_back(y == -2
                        ? LessonName(k) + "上神" + l.upper.Name + "克日干" + t.day_stem.Name
                        : "日干" + t.day_stem.Name + "克" + LessonName(k) + "上神" + l.upper.Name);
  }
  return Join(parts, "，");
}

std::string Upper(const TransmissionTrace& t, int k) {
  return LessonOf(t, k).upper.Name;
}

// The decision of a rule that chose a lesson (rules 1-11), up to "取X为初传".
std::string ChoiceSentence(const TransmissionTrace& t, const RuleTrace& r) {
  const TraceCounts& n = t.counts;
  const std::string yy = YinYang(t.yang);
  const std::string cong(KegeNameCong(r.code));
  int choice = r.lesson;
  // told decides how take phrases the ending. story() must run before take reads choice and told.
  // That is why each case builds s in its own statement first: the operands of + are not
  // sequenced.
  bool told = false;  // the candidates were retold, ending on the choice
  const auto take = [&](int k) {
    if (told) return "；是为" + cong + "，以" + Who(t, k) + "为初传";
    return "，" + cong + "：取" + Who(t, k) + "为初传";
  };
  const auto story = [&]() {
    const std::string s = CandidateStory(t, r.rule, choice);
    told = !s.empty();
    return told ? "：" + s : s;
  };
  const std::string no_zei = "无下贼上；";
  switch (r.rule) {
    case Rule::kZei:
      // When both kinds of control exist, the note says that 下贼上 takes precedence.
      return "唯" + LessonName(r.lesson) + "下贼上" +
             (n.nKe > 0 ? "，虽有上克下，先取下贼上" : "") + take(r.lesson);
    case Rule::kKe:
      return no_zei + "唯" + LessonName(r.lesson) + "上克下" + take(r.lesson);
    case Rule::kZeiBi:
    case Rule::kKeBi: {
      const bool zei = r.rule == Rule::kZeiBi;
      // The 克 variants begin by stating that there is no 下贼上, because their condition requires
      // nZei = 0.
      return (zei ? "" : no_zei) + Numeral(zei ? n.nZei : n.nKe) + (zei ? "贼" : "克") + "之中唯" +
             Who(t, r.lesson) + "与日干同" + yy + "（比）" + take(r.lesson);
    }
    case Rule::kShehaiZei:
    case Rule::kShehaiKe: {
      const bool zei = r.rule == Rule::kShehaiZei;
      const std::string s =
          (zei ? "" : no_zei) +
          BiSummary(t, zei ? n.nZei : n.nKe, zei ? n.nZeiBi : n.nKeBi, zei ? "贼" : "克") +
          "，不能知一，论涉害（" + std::string(ShehaiRuleName(t.shType)) + "）" + story();
      return s + take(choice);
    }
    case Rule::kSameZei:
    case Rule::kSameKe: {
      const bool zei = r.rule == Rule::kSameZei;
      return (zei ? "" : no_zei) + (zei ? "二贼" : "二克") + "上神同为" + Upper(t, r.lesson) +
             "，作" + (zei ? "一贼" : "一克") + "论" + take(r.lesson);
    }
    case Rule::kShenKeRi: {
      const std::string s = "四课无贼克，论遥克：" + RemoteList(t, -2) + "（神克日）" + story();
      return s + take(choice);
    }
    case Rule::kRiKeShen: {
      const std::string s =
          "四课无贼克，亦无神克日，论遥克：" + RemoteList(t, 2) + "（日克神）" + story();
      return s + take(choice);
    }
    case Rule::kTwoKindsZei: {
      std::vector<std::string> kinds;
      for (int k = 1; k <= 4; ++k) {
        bool seen = false;
        // kinds holds the distinct upper elements in order of first appearance; the rule's
        // condition makes this two names.
        for (int j = 1; j < k; ++j) seen = seen || Upper(t, j) == Upper(t, k);
        if (!seen) kinds.push_back(Upper(t, k));
      }
      const std::string s =
          "四课上神只" + Join(kinds, "、") + "二神而贼神重见，依孟仲季取之" + story();
      return s + take(choice);
    }
    default:
      return "";
  }
}

std::string SameAsLesson(const TransmissionTrace& t, const TransmissionStep& s) {
  // A step taken from a lesson is named by that lesson's upper element: 干上神, 支上神, or the generic
  // form.
  return UpperOf(t, s.lesson);
}

// 中传 and 末传 of a 伏吟 course: punishment, or the exceptions the step records.
std::string FuYinStep(const TransmissionTrace& t, const TransmissionStep& s, std::size_t i,
                      bool du_chuan) {
  const std::string from = ZhiName(s.from);
  const std::string x = ZhiName(s.branch);
  // i is 1 or 2 here, giving 中传 or 末传.
  const std::string name(TransmissionName(i));
  switch (s.source) {
    case Source::kPunish:
      return from + "刑" + x + "，" + x + "为" + name;
    case Source::kLessonUpper:
      // du_chuan adds "杜传" to a self-punishing step that falls back to a lesson's upper element.
      return from + "自刑，" + (du_chuan ? "杜传，" : "") + "改取" + SameAsLesson(t, s) + "为" +
             name;
    case Source::kClash:
      // The 子卯 case is worded as a punishment pair whose clash a yin day takes; any other clash
      // step is a self-punishment.
      if (s.note == StepNote::kZiMao) return from + "为子卯之刑，阴日取其冲" + x + "为" + name;
      return from + "自刑，取其冲" + x + "为" + name;
    default:
      return x + "为" + name;
  }
}

// The decision of a rule that writes the transmissions itself (rules 12-16).
std::string WritingSentence(const TransmissionTrace& t, const RuleTrace& r) {
  const TraceCounts& n = t.counts;
  const auto& s = r.steps;
  const std::string cong(KegeNameCong(r.code));
  const std::string yy = YinYang(t.yang);
  const std::string chu = ZhiName(s[0].branch);
  const std::string mid = ZhiName(s[1].branch);
  const std::string last = ZhiName(s[2].branch);
  switch (r.rule) {
    case Rule::kMaoXing:
      // The two branches differ only in wording: looking up from 酉 on the earth plate on a yang
      // day, down from 酉 on the heaven plate on a yin day.
      if (t.yang)
        return "四课上神各异，无贼克，亦无遥克，昴星，" + cong + "：阳日仰视，取地盘酉上" + chu +
               "为初传，" + SameAsLesson(t, s[1]) + "为中传，" + SameAsLesson(t, s[2]) + "为末传";
      return "四课上神各异，无贼克，亦无遥克，昴星，" + cong + "：阴日俯视，取天盘酉下" + chu +
             "为初传，" + SameAsLesson(t, s[1]) + "为中传，" + SameAsLesson(t, s[2]) + "为末传";
    case Rule::kBieZe: {
      std::string out = "四课上神只三种，无贼克，亦无遥克，别责：";
      // kAbove marks the yang-day path (the stem's partner, lodged at a branch); every other
      // source gets the yin-day wording.
      if (s[0].source == Source::kAbove) {
        out += "阳日取日干" + t.day_stem.Name + "所合之" + GanName(s[0].stem) + "，寄" +
               ZhiName(s[0].from) + "，" + ZhiName(s[0].from) + "上见" + chu + "为初传";
      } else {
        out += "阴日取日支" + ZhiName(s[0].from) + "三合之前一位" + chu + "为初传";
      }
      return out + "，" + SameAsLesson(t, s[1]) + "为中传，又以" + last + "为末传";
    }
    case Rule::kBaZhuan: {
      std::string out = "四课上神只二种，无贼克";
      // The remote controls are mentioned only to say they are disregarded under 八专.
      if (n.nShenKe + n.nRiKe > 0) out += "（遥克不论）";
      out += "，八专：";
      if (s[0].source == Source::kForward2) {
        out += "阳日自干上神" + ZhiName(s[0].from) + "顺行二位得" + chu + "为初传";
      } else {
        out += "阴日自四课上神" + ZhiName(s[0].from) + "逆行二位得" + chu + "为初传";
      }
      return out + "，" + SameAsLesson(t, s[1]) + "为中传，又以" + last + "为末传";
    }
    case Rule::kFuYin: {
      std::string out = "天盘与地盘同位，伏吟：";
      const LessonTrace& first = LessonOf(t, 1);
      // Course code 90 means lesson 1 itself has a control: R of 2 reads 下贼上, any other value 上克下.
      // Code 93 adds the 杜传 wording, and only to the 中传 step.
      if (r.code == 90) {
        out += std::string("一课") + (first.R == 2 ? "下贼上" : "上克下") + "，取干上神" + chu +
               "为初传";
      } else if (s[0].lesson == 1) {
        out += "阳日一课无贼克，自任，取干上神" + chu + "为初传";
      } else {
        out += "阴日一课无贼克，自信，取支上神" + chu + "为初传";
      }
      return out + "；" + FuYinStep(t, s[1], 1, r.code == 93) + "；" + FuYinStep(t, s[2], 2, false);
    }
    case Rule::kFanYin: {
      std::string out = "天盘子加地盘午，反吟：";
      // The post-horse case returns early with its own full sentence.
      if (s[0].source == Source::kPostHorse)
        return out + "四课无贼克，" + cong + "：取日支" + ZhiName(s[0].from) + "之驿马" + chu +
               "为初传，" + SameAsLesson(t, s[1]) + "为中传，" + SameAsLesson(t, s[2]) + "为末传";
      // choice is discarded here; the story is only for its text, and the first transmission comes
      // from the recorded step.
      int choice = 0;
      const std::string story = CandidateStory(t, Rule::kFanYin, choice);
      out += n.nZei > 0 ? "有下贼上" : "有上克下";
      if (!story.empty()) out += "：" + story;
      // There are three endings: a fixed 巳 for the exceptional days, "；以X为初传" after a story, or
      // "，取X为初传" when nothing was weighed.
      if (s[0].source == Source::kFixed) {
        out += "；唯" + t.day_stem.Name + t.day_branch.Name + "日例取巳为初传";
      } else if (!story.empty()) {
        out += "；以" + Who(t, s[0].lesson) + "为初传";
      } else {
        out += "，取" + Who(t, s[0].lesson) + "为初传";
      }
      return out + "；其冲" + mid + "为中传，仍以" + last + "为末传，" + cong;
    }
    default:
      return "";
  }
}

// Rules that held but were overwritten, in a few words: neighbours that came to the same choice
// together, each method named once.
std::string Overwritten(const TransmissionTrace& t) {
  // Rules that wrote the transmissions, or chose no lesson, are named by the branch they produced;
  // choosing rules are named by their lesson.
  const auto target = [&t](const RuleTrace& r) {
    if (r.writes || r.lesson == 0) return "本得初传" + r.chosen.Name;
    return "本取" + Who(t, r.lesson);
  };
  std::vector<std::string> clauses;
  // The last rule is left out, because it is the final decision. Consecutive rules with equal
  // targets share one clause, and each method is named once. Rules kZei and kZeiBi both on lesson
  // 2, then kShehaiZei on lesson 3, give "依贼克、比用本取二课X；依涉害本取三课Y".
  for (std::size_t i = 0; i + 1 < t.rules.size();) {
    const std::string what = target(t.rules[i]);
    std::vector<std::string> methods;
    for (; i + 1 < t.rules.size() && target(t.rules[i]) == what; ++i) {
      const std::string method(MethodName(t.rules[i].rule));
      bool named = false;
      for (const std::string& m : methods) named = named || m == method;
      if (!named) methods.push_back(method);
    }
    clauses.push_back("依" + Join(methods, "、") + what);
  }
  return Join(clauses, "；");
}

}  // namespace

// The trailing return covers values outside the enumerators.
std::string_view MethodName(Rule rule) {
  switch (rule) {
    case Rule::kZei:
    case Rule::kKe:
    case Rule::kSameZei:
    case Rule::kSameKe:
      return "贼克";
    case Rule::kZeiBi:
    case Rule::kKeBi:
      return "比用";
    case Rule::kShehaiZei:
    case Rule::kShehaiKe:
    case Rule::kTwoKindsZei:
      return "涉害";
    case Rule::kShenKeRi:
    case Rule::kRiKeShen:
      return "遥克";
    case Rule::kMaoXing:
      return "昴星";
    case Rule::kBieZe:
      return "别责";
    case Rule::kBaZhuan:
      return "八专";
    case Rule::kFuYin:
      return "伏吟";
    case Rule::kFanYin:
      return "反吟";
  }
  return "";
}

// These strings are descriptive only; nothing here evaluates them.
std::string_view RuleCondition(Rule rule) {
  switch (rule) {
    case Rule::kZei:
      return "nZei = 1";
    case Rule::kKe:
      return "nZei = 0 and nKe = 1";
    case Rule::kZeiBi:
      return "nZei > 1 and nZeiBi = 1";
    case Rule::kKeBi:
      return "nZei = 0 and nKe > 1 and nKeBi = 1";
    case Rule::kShehaiZei:
      return "nZei > 1 and nZeiBi != 1";
    case Rule::kShehaiKe:
      return "nZei = 0 and nKe > 1 and nKeBi != 1";
    case Rule::kSameZei:
      return "nZei = 2 and SameZei = 2";
    case Rule::kSameKe:
      return "nZei = 0 and nKe = 2 and SameKe = 2";
    case Rule::kShenKeRi:
      return "CountZhiKinds >= 3 and nZei = 0 and nKe = 0 and nShenKe > 0";
    case Rule::kRiKeShen:
      return "CountZhiKinds >= 3 and nZei = 0 and nKe = 0 and nShenKe = 0 and nRiKe > 0";
    case Rule::kTwoKindsZei:
      return "CountZhiKinds = 2 and nZei > 0 and SameZei = 2";
    case Rule::kMaoXing:
      return "CountZhiKinds = 4 and nZei + nKe + nRiKe + nShenKe = 0";
    case Rule::kBieZe:
      return "CountZhiKinds = 3 and nZei + nKe + nRiKe + nShenKe = 0";
    case Rule::kBaZhuan:
      return "CountZhiKinds = 2 and nZei = 0 and nKe = 0";
    case Rule::kFuYin:
      return "FuYinPlate";
    case Rule::kFanYin:
      return "FanYinPlate";
  }
  return "";
}

std::string_view ProcedureName(Rule rule, std::uint8_t shType) {
  switch (rule) {
    case Rule::kShehaiZei:
    case Rule::kShehaiKe:
      // Only shType 1 means 深浅; any other value reads as 孟仲季.
      return shType == 1 ? "深浅" : "孟仲季";
    case Rule::kMaoXing:
    case Rule::kBieZe:
    case Rule::kBaZhuan:
    case Rule::kFuYin:
      return "";
    default:
      return "孟仲季";
  }
}

std::string_view ReasonName(Reason why) {
  switch (why) {
    case Reason::kFirst:
      return "first";
    case Reason::kBi:
      return "bi";
    case Reason::kNotBi:
      return "not_bi";
    case Reason::kClass:
      return "class";
    case Reason::kClassLower:
      return "class_lower";
    case Reason::kClassTie:
      return "class_tie";
    case Reason::kDeeper:
      return "deeper";
    case Reason::kShallower:
      return "shallower";
    case Reason::kFuDeng:
      return "fudeng";
  }
  return "";
}

std::string_view ClassName(int cls) {
  switch (cls) {
    case 0:
      return "孟";
    case 1:
      return "仲";
    case 2:
      return "季";
    default:
      return "";
  }
}

std::string_view ShehaiRuleName(std::uint8_t shType) {
  // Same convention as ProcedureName: 1 is by depth, anything else by 孟仲季.
  return shType == 1 ? "按涉害深浅" : "按孟仲季";
}

std::string_view NobleTableName(TGuiRenType grType) {
  // Any table other than grJyw gets the 甲戊庚牛羊 caption.
  return grType == TGuiRenType::grJyw ? "甲羊戊庚牛" : "甲戊庚牛羊";
}

std::string ExplainTransmissions(const TransmissionTrace& t) {
  std::string out = LessonsLine(t) + "\n";
  // With no recorded rule, only the lessons line is returned.
  if (t.rules.empty()) return out;

  const RuleTrace& last = t.rules.back();
  // The last rule decides; rules before it held but were overwritten, and are summed up before
  // "然".
  std::string decision = last.writes ? WritingSentence(t, last) : ChoiceSentence(t, last);
  if (t.rules.size() > 1) decision = Overwritten(t) + "；然" + decision;
  // Chaining from the first transmission is added only for rules that chose a lesson; rules that
  // write the transmissions already told all three.
  if (!last.writes && t.chained) {
    const auto& c = t.chain;
    decision += "；" + ZhiName(c[0].branch) + "上见" + ZhiName(c[1].branch) + "为中传，" +
                ZhiName(c[1].branch) + "上见" + ZhiName(c[2].branch) + "为末传";
  }
  out += decision + "。\n";

  std::string course = "课体：" + CourseName(t.code);
  if (t.override_code) {
    const std::string day = t.day_stem.Name + t.day_branch.Name;
    const std::string upper = LessonOf(t, 1).upper.Name;
    const std::string to(KegeNameCong(t.override_code->to));
    const std::string from(KegeNameCong(t.override_code->from));
    // When the fixed rule agrees with the computed one, the note says so instead of giving both
    // names.
    course += t.override_code->from == t.override_code->to
                  ? "（" + day + "日干上" + upper + "，例定亦为" + to + "）"
                  : "（" + day + "日干上" + upper + "，例定为" + to + "；依法本为" + from + "）";
  }
  out += course + "。三传：" + t.transmissions[0].Name + " " + t.transmissions[1].Name + " " +
         t.transmissions[2].Name + "。\n";
  return out;
}

CourseOutcome OutcomeOf(const T6r& chart) {
  CourseOutcome o;
  o.code = chart.ZongMen9Ke();
  for (std::size_t i = 0; i < 3; ++i) {
    // Row 2 of Chuan holds the transmission branches and row 3 their generals, at columns 1..3.
    o.transmissions[i] = chart.Ke().Chuan[2][i + 1];
    o.generals[i] = chart.Ke().Chuan[3][i + 1];
  }
  return o;
}

bool SameCourse(const CourseOutcome& a, const CourseOutcome& b) {
  // Courses are compared by name, so two codes with the same names count as the same. Generals are
  // ignored, and transmissions are compared by Number only.
  if (KegeNameZhu(a.code) != KegeNameZhu(b.code) || KegeNameCong(a.code) != KegeNameCong(b.code))
    return false;
  for (std::size_t i = 0; i < 3; ++i)
    if (a.transmissions[i].Number != b.transmissions[i].Number) return false;
  return true;
}

std::string ExplainVariants(const CourseVariants& v) {
  const auto transmissions = [](const CourseOutcome& o) {
    return o.transmissions[0].Name + " " + o.transmissions[1].Name + " " + o.transmissions[2].Name;
  };
  const auto generals = [](const CourseOutcome& o) {
    return o.generals[0].Name + " " + o.generals[1].Name + " " + o.generals[2].Name;
  };
  const auto same_generals = [](const CourseOutcome& a, const CourseOutcome& b) {
    for (std::size_t i = 0; i < 3; ++i)
      if (a.generals[i].Number != b.generals[i].Number) return false;
    return true;
  };
  // Any shType other than 1 is treated as rule 0, so its alternative is 1.
  const std::uint8_t other_sh = v.shType == 1 ? 0 : 1;
  const TGuiRenType other_gr =
      v.grType == TGuiRenType::grJyw ? TGuiRenType::grJwg : TGuiRenType::grJyw;

  std::string out = "另一涉害法（" + std::string(ShehaiRuleName(other_sh)) + "）：";
  out += SameCourse(v.chart, v.shehai)
             ? "同。\n"
             : "三传" + transmissions(v.shehai) + "，课体" + CourseName(v.shehai.code) + "。\n";
  out += "另一贵人表（" + std::string(NobleTableName(other_gr)) + "）：";
  // A different noble table can change the course, only the generals, or nothing; the three
  // branches report these in that order.
  if (!SameCourse(v.chart, v.noble)) {
    out += "三传" + transmissions(v.noble) + "，课体" + CourseName(v.noble.code) + "。\n";
  } else if (same_generals(v.chart, v.noble)) {
    out += "同。\n";
  } else {
    out += "同；唯三传天将作" + generals(v.noble) + "（本表" + generals(v.chart) + "）。\n";
  }
  return out;
}

// The engine shares settings_ with this object, so writes through settings_ reach the next cast.
VariantCaster::VariantCaster() : settings_(std::make_shared<EngineSettings>()), ke_(settings_) {}

CourseOutcome VariantCaster::Under(const T6r& chart, std::uint8_t shType, TGuiRenType grType) {
  // The settings are changed before the cast that reads them. Each call recasts ke_, replacing
  // what an earlier call left there; the returned outcome is taken before that happens.
  settings_->shType = shType;
  settings_->grType = grType;
  ke_.SetRiZhu(chart.RiZhu());
  // The plate turns with the branch over the day stem's lodging, so this is the chart's plate.
  ke_.QiKe(chart.Ke().SiKe[2][1], chart.ZhouYe());
  return OutcomeOf(ke_);
}

CourseVariants VariantCaster::Variants(const T6r& chart) {
  CourseVariants v;
  // The settings are normalized the same way the other functions read them: shType 1 or else 0,
  // grJyw or else grJwg.
  v.shType = chart.settings().shType == 1 ? 1 : 0;
  v.grType =
      chart.settings().grType == TGuiRenType::grJyw ? TGuiRenType::grJyw : TGuiRenType::grJwg;
  v.chart = OutcomeOf(chart);
  // Each variant changes only one setting and keeps the other as in force.
  v.shehai = Under(chart, v.shType == 1 ? 0 : 1, v.grType);
  v.noble = Under(chart, v.shType,
                  v.grType == TGuiRenType::grJyw ? TGuiRenType::grJwg : TGuiRenType::grJyw);
  return v;
}

}  // namespace dlr::engine
