/*
 * Builds the library text for one day pillar and course number by casting the chart three times
 * with the engine. The base cast uses noble table grJwg with shehai 0, the second changes only
 * shehai to 1, and the third uses grJyw. The base cast supplies the heading, lessons and
 * transmissions, and the other two casts are compared with it and add lines only where they
 * differ. Each course type named by the two shehai casts is then described from kDescriptions, and
 * every line ends in CR LF.
 */
#include "reference_text.h"

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>

#include "calendar/ganzhi.h"

namespace dlr::reference {
namespace {

constexpr std::string_view kCrLf = "\r\n";
// The full-width space separates fields within a line, and a hidden stem equal to it counts as
// none.
constexpr std::string_view kWideSpace = "\u3000";

// Written for practitioners who look a course up: what the course is, how its first
// transmission is taken, and how it is commonly read.
const std::vector<CourseDescription> kDescriptions = {
    {"贼克",
     "四课之中有上下相克者，先取相克之课发用，是九宗门的第一法。下克上为贼，上克下为克；有贼先取贼"
     "，"
     "无贼才取克。相克之处即事端所起之处。"},
    {"元首",
     "四课中只有一课上克下，取这一课的上神为初传。上克下如尊长教导晚辈，顺理成章，事情从上而起、名"
     "正言顺。"
     "占事多主顺遂，利于先动，利见尊长，求官谋事较易成就。"},
    {"重审",
     "四课中只有一课下贼上，取这一课的上神为初传。下犯上为逆，事情起于下面或内部，不可轻率，须再三"
     "审察。"
     "多主先难后易，宜守正待时，以柔克刚，不宜冒进。"},
    {"知一",
     "四课中有两课以上相克，取与日干阴阳相同的一课发用，又称比用。比者为亲近，故舍远取近、知一而行"
     "。"
     "主事有两端、心中犹豫，宜择其亲近可靠者专一而行，和解为上，争竞不利。"},
    {"涉害",
     "几课同时相克，与日干阴阳或俱比或俱不比，就比较各课经历克害的深浅，取受害深者发用；"
     "另一种取法依地盘孟仲季定先后。涉者跋涉，害者克害，主事多阻碍、迟滞，须历经艰难方能成就。"},
    {"见机",
     "涉害课中以孟神之上发用。孟为四时之始，事在萌芽，吉凶已见端倪，宜见机而作，及早决断，迟则生变"
     "。"},
    {"察微",
     "涉害课中以仲神之上发用。仲为四时之中，事势已成而内情隐微，宜细察暗处，谨防小人与暗中的损耗"
     "。"},
    {"复等",
     "涉害课中各课深浅相同、孟仲季又不能分先后，阳日取日上神、阴日取辰上神发用。"
     "主事情反复不定，彼此势均力敌，宜就近处、自身处取决，不可舍近求远。"},
    {"遥克",
     "四课上下都不相克，取与日干遥相克的上神发用。克在远处，事从外来，力量轻缓，吉凶都不深重。"},
    {"蒿矢",
     "遥克课中上神遥克日干而发用。如以蒿草为箭，射来而无力，主外来的惊扰、口舌，虽有惊恐，伤害不深"
     "。"},
    {"弹射",
     "遥克课中日干遥克上神而发用。如以弹丸射物，主我去求人、谋事，力量有限，声势大而实效小。"},
    {"昴星",
     "四课无上下相克，也无遥克，且四课上神各不相同，就取酉位发用：阳日取地盘酉上的天盘神，阴日取天"
     "盘酉下的地盘神。"
     "昴星居西方，主刑狱、惊恐之事，行动宜慎。"},
    {"虎视转蓬",
     "昴星课逢阳日，仰视酉上之神发用。如猛虎远望、蓬草随风，主动荡不安、出行有惊，事多变迁，宜防意"
     "外。"},
    {"冬蛇掩目",
     "昴星课逢阴日，俯取酉下之神发用。如冬日之蛇掩目而伏，主暗昧不明、事多隐藏，宜静守待时，不宜妄"
     "动。"},
    {"别责",
     "四课中只有三课不同，又无相克与遥克，另取别处发用：阳日取日干所合之干的寄宫上神，阴日取日支三"
     "合的前一位。"
     "主事不由己，须借助他人，依附而成，也主事有牵连、别有所图。"},
    {"八专",
     "干支同位，四课只有两课不同，又无相克。阳日从日上神顺数三位，阴日从第四课上神逆数三位发用。"
     "主内外合一、人事混杂，利于合作同谋，不利于独断和私密之事。"},
    {"伏吟",
     "天盘与地盘同位，十二神各伏本位不动。主静止、守旧、呻吟，事多停滞，欲动不能，宜守不宜进，"
     "占行人多不至，占失物多在家中。"},
    {"自任格",
     "伏吟课逢阳日而日上无克，以日上神发用。刚日自任其能，主自信自为，事由己出，但须防刚愎自用。"},
    {"自信格",
     "伏吟课逢阴日而日上无克，以辰上神发用。柔日自信其心，主守静待时，事从家宅内部发动。"},
    {"杜传格",
     "伏吟课中初传自刑，转取他神为中传。传递受阻，主事到中途被堵塞、改道而行，宜另寻出路。"},
    {"反吟",
     "天盘与地盘对冲，十二神都在相冲之位。主反复、动荡、往来不定，事多变化，去而复来，得而复失。"},
    {"无亲格", "反吟课中上下无克，取日支的驿马发用。主孤立无援、奔波劳碌，亲友难以倚靠。"},
    {"无依格",
     "反吟课中有上下相克，取相克之神发用，中传为其冲。主事起突然、上下相背，进退无所依靠。"},
};

// Searches kDescriptions linearly for an exact name; a name missing from the table throws
// logic_error rather than writing an undescribed course type.
std::string_view DescriptionOf(std::string_view name) {
  for (const auto& d : kDescriptions)
    if (d.Name == name) return d.Text;
  throw std::logic_error("no description of the course type " + std::string(name));
}

// One cast under one pair of rule settings.
struct Course {
  // Index 0 is unused, so t runs 1 to 3 as in the engine's Chuan rows.
  std::array<calendar::TGanzhiBase, 4> Transmission;  // 1..3
  std::array<calendar::TGanzhiBase, 4> HiddenStem;
  std::string Zhu;
  std::string Cong;
  calendar::TGanzhiBase DayNoble;
  calendar::TGanzhiBase NightNoble;
  engine::TKeBase Ke;
};

// Each call builds fresh settings and a new engine, so the casts share no state. Transmissions
// come from Chuan row 2 and hidden stems from row 4; the day and night nobles are GuiRen entries 1
// and 2.
Course CastUnder(int ri, int ju, engine::TGuiRenType noble, std::uint8_t shehai) {
  auto settings = std::make_shared<engine::EngineSettings>();
  settings->grType = noble;
  settings->shType = shehai;
  engine::T6r ke(settings);
  CastCourse(ke, ri, ju);
  Course c;
  for (std::size_t t = 1; t <= 3; ++t) {
    c.Transmission[t] = ke.Ke().Chuan[2][t];
    c.HiddenStem[t] = ke.Ke().Chuan[4][t];
  }
  c.Zhu = ke.KegeNameZhu();
  c.Cong = ke.KegeNameCong();
  c.DayNoble = ke.GuiRen()[1];
  c.NightNoble = ke.GuiRen()[2];
  c.Ke = ke.Ke();
  return c;
}

// Two casts count as equal when the three transmission branches and both course names match.
// Nobles and lessons are not compared; they are only ever compared across the two shehai casts,
// which share a noble table.
bool SameCourse(const Course& a, const Course& b) {
  for (std::size_t t = 1; t <= 3; ++t)
    if (a.Transmission[t].Name != b.Transmission[t].Name) return false;
  return a.Zhu == b.Zhu && a.Cong == b.Cong;
}

std::string CourseName(const Course& c) {
  // Gives one name when Zhu and Cong agree, otherwise both names joined by a middle dot.
  return c.Zhu == c.Cong ? c.Zhu : c.Zhu + "·" + c.Cong;
}

// The three transmissions are separated by wide spaces, and each shows its 六亲 relation to the day
// stem and its hidden stem; an empty or wide-space hidden stem is written as 无.
std::string TransmissionsLine(const Course& c, const calendar::TGanzhiBase& day_stem) {
  static constexpr std::array<std::string_view, 4> kNames = {"", "初传", "中传", "末传"};
  std::string line;
  for (std::size_t t = 1; t <= 3; ++t) {
    if (t > 1) line += kWideSpace;
    const auto& branch = c.Transmission[t];
    const std::string& hidden = c.HiddenStem[t].Name;
    line += std::string(kNames[t]) + branch.Name + "（" +
            calendar::GetLiuQinName(day_stem, branch, false) + "，遁干" +
            (hidden.empty() || hidden == kWideSpace ? std::string("无") : hidden) + "）";
  }
  return line;
}

std::string NoblesLine(const Course& c) {
  return "昼贵" + c.DayNoble.Name + std::string(kWideSpace) + "夜贵" + c.NightNoble.Name;
}

void AddLine(std::string& text, std::string_view line) {
  text += line;
  text += kCrLf;
}

// Keeps names in the order first seen and skips empty and repeated names, so each description
// appears once.
void AddName(std::vector<std::string>& names, const std::string& name) {
  if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
    names.push_back(name);
}

}  // namespace

void CastCourse(engine::T6r& ke, int ri, int ju) {
  if (ri < 1 || ri > kPillarCount || ju < 1 || ju > kCourseCount)
    throw std::out_of_range("no course " + std::to_string(ri) + "/" + std::to_string(ju));
  const calendar::TJiazi pillar = calendar::GetJiazi(ri);
  ke.SetRiZhu(pillar);
  // The course number counts backward steps from the stem's lodging to the branch above it.
  int above = calendar::GetJiGong(pillar.Gan).Number - (ju - 1);
  if (above < 1) above += 12;
  ke.QiKe(calendar::GetZhi(above), true);
}

const std::vector<CourseDescription>& CourseDescriptions() {
  return kDescriptions;
}

std::string ReferenceText(int ri, int ju) {
  const Course base = CastUnder(ri, ju, engine::TGuiRenType::grJwg, 0);
  const Course deep = CastUnder(ri, ju, engine::TGuiRenType::grJwg, 1);
  const Course other_nobles = CastUnder(ri, ju, engine::TGuiRenType::grJyw, 0);
  const calendar::TJiazi pillar = calendar::GetJiazi(ri);
  const calendar::TGanzhiBase& day_stem = pillar.Gan;

  std::string text;
  static constexpr std::array<std::string_view, 13> kNumerals = {
      "", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "十二"};
  // kNumerals is indexed by ju, which CastCourse has already confined to 1 to 12 inside CastUnder.
  AddLine(text, calendar::JiaziText(pillar) + std::string(kNumerals[static_cast<std::size_t>(ju)]) +
                    "局");
  // This finds the xun's first pillar: ri 1 to 10 gives 1 and ri 11 to 20 gives 11; for ri 23, (22
  // / 10) × 10 + 1 = 21.
  const calendar::TJiazi xun = calendar::GetJiazi((ri - 1) / 10 * 10 + 1);
  AddLine(text, "旬空：" + calendar::GetXunKong(xun) + "（" + calendar::JiaziText(xun) + "旬）");

  // One nobles line is written when both tables give the same day and night nobles; otherwise both
  // lines appear, each tagged with its table.
  if (base.DayNoble.Name == other_nobles.DayNoble.Name &&
      base.NightNoble.Name == other_nobles.NightNoble.Name) {
    AddLine(text, "贵人：" + NoblesLine(base));
  } else {
    AddLine(text, "贵人：" + NoblesLine(base) + "（甲戊庚牛羊）");
    AddLine(text, "　　　" + NoblesLine(other_nobles) + "（甲羊戊庚牛）");
  }

  std::string lessons = "四课：";
  static constexpr std::array<std::string_view, 5> kLessons = {"", "一课", "二课", "三课", "四课"};
  for (std::size_t k = 1; k <= 4; ++k) {
    if (k > 1) lessons += kWideSpace;
    // Lesson k is written as its SiKe row 1 name, then 上, then its row 2 name.
    lessons += std::string(kLessons[k]) + base.Ke.SiKe[1][k].Name + "上" + base.Ke.SiKe[2][k].Name;
  }
  AddLine(text, lessons);

  std::vector<std::string> names;
  // When the shehai setting does not change the result only one block is written; otherwise each
  // rule gets its own headed block.
  if (SameCourse(base, deep)) {
    AddLine(text, "三传：" + TransmissionsLine(base, day_stem));
    AddLine(text, "课体：" + CourseName(base));
  } else {
    AddLine(text, "涉害取法按孟仲季：");
    AddLine(text, "三传：" + TransmissionsLine(base, day_stem));
    AddLine(text, "课体：" + CourseName(base));
    AddLine(text, "涉害取法按涉害深浅：");
    AddLine(text, "三传：" + TransmissionsLine(deep, day_stem));
    AddLine(text, "课体：" + CourseName(deep));
  }
  // Names from both casts are collected even when the casts agree, and AddName drops the
  // duplicates.
  for (const Course* c : {&base, &deep}) {
    AddName(names, c->Zhu);
    AddName(names, c->Cong);
  }

  // An empty line separates the chart from the descriptions.
  AddLine(text, "");
  AddLine(text, "课体说明：");
  for (const auto& name : names) AddLine(text, name + "：" + std::string(DescriptionOf(name)));
  return text;
}

}  // namespace dlr::reference
