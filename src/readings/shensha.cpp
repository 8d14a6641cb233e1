/*
 * Reads a built-in rule table line by line: title lines open groups, and each rule line picks one
 * entry by a number taken from the chart's year, month or day pillar. BuildShenShaGroups parses
 * every line against one chart and keeps only the rules named in the optional selection.
 * BuildShenShaList flattens those groups into display lines, with blank lines between groups.
 */
#include "readings/shensha.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <unordered_set>

namespace dlr::readings {

// Each line is a kind character, a width digit, a two-digit entry count, that many entry
// characters and then the name. Kinds N, R, n, y, r and j key on the year stem, day stem, year
// branch, month branch, day branch and season; any other first character marks a title. Width 1
// gives one character per key value and width 2 a pair, so the N110 lines hold ten entries and the
// r224 line twelve pairs.
const std::string_view ShenShaRuleTable =
    "T000年干神煞\r\n"
    "N110丑寅辰巳辰巳未申戌亥天庭\r\n"
    "N110申申亥亥寅寅巳巳辰辰死符\r\n"
    "T000日干神煞\r\n"
    "R110寅申巳亥巳寅申巳亥巳日德\r\n"
    "R110未申戌亥丑寅辰巳未巳五合\r\n"
    "R110寅卯巳午巳午申酉亥子日禄\r\n"
    "R110亥午寅酉寅酉巳子申卯长生\r\n"
    "R110寅辰巳未巳未申戌亥丑恩赦\r\n"
    "R110午巳辰卯寅丑未申酉戌干奇\r\n"
    "R110亥申未丑酉亥申未丑酉日解\r\n"
    "R110卯亥丑未巳卯亥丑未巳日医\r\n"
    "R110丑申寅寅午丑申寅寅午贤贵\r\n"
    "R110子丑子子未未丑丑巳巳福星\r\n"
    "R110亥亥寅寅午午巳巳申申文星\r\n"
    "R110戌酉申未巳午辰卯寅亥兼务\r\n"
    "R110未戌戌丑戌丑丑辰辰未日墓\r\n"
    "R110巳辰申丑申丑寅未亥戌日刑\r\n"
    "R110巳辰卯寅丑午未申酉戌飞符\r\n"
    "R110卯辰午未午未酉戌子丑羊刃\r\n"
    "R110亥亥未未戌戌寅寅巳巳日下大煞\r\n"
    "R110丑子寅巳申丑子寅巳申游都\r\n"
    "R110未午申亥寅未午申亥寅鲁都\r\n"
    "R110辰午申亥寅辰午申亥寅日贼\r\n"
    "R110子亥卯申巳子亥卯申巳日盗\r\n"
    "R110亥酉辰申巳亥酉辰申巳日奸\r\n"
    "R110午午未未戌戌寅寅巳巳日淫\r\n"
    "R110巳辰卯寅丑午未申酉戌直符\r\n"
    "R110亥亥寅寅申申巳巳申申学堂\r\n"
    "R220子午子午子午子午子午卯酉卯酉卯酉卯酉卯酉进神\r\n"
    "R220丑未丑未丑未丑未丑未辰戌辰戌辰戌辰戌辰戌退神\r\n"
    "T000年支神煞\r\n"
    "n112丑子亥戌酉申未午巳辰卯寅岁合\r\n"
    "n112午未申酉戌亥子丑寅卯辰巳岁破(大耗)\r\n"
    "n112巳午未申酉戌亥子丑寅卯辰小耗\r\n"
    "n112卯戌巳子辰申午丑寅酉未亥岁刑\r\n"
    "n112巳寅亥申巳寅亥申巳寅亥申劫煞\r\n"
    "n112午卯子酉午卯子酉午卯子酉灾煞\r\n"
    "n112未辰丑戌未辰丑戌未辰丑戌岁煞\r\n"
    "n112子酉午卯子酉午卯子酉午卯大煞\r\n"
    "n112酉酉子子子卯卯卯午午午酉大将军\r\n"
    "n112巳丑酉巳丑酉巳丑酉巳丑酉破碎\r\n"
    "n112亥子丑寅卯辰巳午未申酉戌病符\r\n"
    "n112寅卯辰巳午未申酉戌亥子丑丧门\r\n"
    "n112戌亥子丑寅卯辰巳午未申酉吊客\r\n"
    "n112申酉戌亥子丑寅卯辰巳午未白虎\r\n"
    "n112辰戌未未戌戌戌戌丑丑戌辰岁墓\r\n"
    "n112寅亥申巳寅亥申巳寅亥申巳驿马\r\n"
    "n112巳午未申酉戌亥子丑寅卯辰岁宅\r\n"
    "T000月支神煞\r\n"
    "y112亥戌酉申未午巳辰卯寅丑子月合\r\n"
    "y112申酉戌亥子丑寅卯辰巳午未月破\r\n"
    "y112子丑寅卯辰巳午未申酉戌亥生气雨煞\r\n"
    "y112午未申酉戌亥子丑寅卯辰巳死气谩语\r\n"
    "y112巳午未申酉戌亥子丑寅卯辰死神火烛\r\n"
    "y112巳申亥寅巳申亥寅巳申亥寅成神\r\n"
    "y112未戌寅亥酉子丑午巳卯申辰会神\r\n"
    "y112辰午申戌子寅辰午申戌子寅天财\r\n"
    "y112未酉亥丑卯巳未酉亥丑卯巳皇恩\r\n"
    "y112亥巳子午丑未寅申卯酉辰戌圣心\r\n"
    "y112午申戌子寅辰午申戌子寅辰天马\r\n"
    "y112申巳寅亥申巳寅亥申巳寅亥驿马\r\n"
    "y112辰巳午未申酉戌亥子丑寅卯天医\r\n"
    "y112戌亥子丑寅卯辰巳午未申酉地医\r\n"
    "y112亥子丑寅卯辰巳午未申酉戌天诏飞魂\r\n"
    "y112酉戌亥子丑寅卯辰巳午未申信神\r\n"
    "y112酉申未午巳辰卯寅丑子亥戌天鸡\r\n"
    "y112申申戌戌子子寅寅辰辰午午解神\r\n"
    "y112未戌丑辰未戌丑辰未戌丑辰活天赦\r\n"
    "y112巳子辰申午丑寅酉未亥卯戌月刑\r\n"
    "y112丑寅卯辰巳午未申酉戌亥子血支天坑\r\n"
    "y112丑未寅申卯酉辰戌巳亥午子血忌\r\n"
    "y112寅巳申亥寅巳申亥寅巳申亥产煞\r\n"
    "y112申亥寅巳申亥寅巳申亥寅巳奸门\r\n"
    "y112卯子酉午卯子酉午卯子酉午桃花悬索\r\n"
    "y112戌酉申未午巳辰卯寅丑子亥火光月厌\r\n"
    "y112戌巳午未寅卯辰亥子丑申酉飞廉\r\n"
    "y112卯戌巳子未寅酉辰亥午丑申勾神\r\n"
    "y112酉辰亥午丑申卯戌巳子未寅绞神\r\n"
    "y112巳寅亥申巳寅亥申巳寅亥申劫煞\r\n"
    "y112巳寅亥申巳寅亥申巳寅亥申月德亡神\r\n"
    "y112酉午卯子酉午卯子酉午卯子天鬼\r\n"
    "y112丑子亥戌酉申未午巳辰卯寅天怪\r\n"
    "y112亥子丑寅卯辰巳午未申酉戌飞魂\r\n"
    "y112未辰丑戌未辰丑戌未辰丑戌丧魄\r\n"
    "y112巳酉丑巳酉丑巳酉丑巳酉丑孝服\r\n"
    "y112寅亥申巳寅亥申巳寅亥申巳雷公天盗\r\n"
    "y112亥申巳寅亥申巳寅亥申巳寅雷煞\r\n"
    "y112申未午巳辰卯寅丑子亥戌酉风伯天解\r\n"
    "y112寅丑子亥戌酉申未午巳辰卯风煞\r\n"
    "y112巳辰卯寅丑子亥戌酉申未午阴煞\r\n"
    "y112丑戌未辰丑戌未辰丑戌未辰四煞天贼\r\n"
    "T000日支神煞\r\n"
    "r112巳午未申酉戌亥子丑寅卯辰支德\r\n"
    "r112午巳辰卯寅丑未申酉戌亥子支仪\r\n"
    "r112丑子亥戌酉申未午巳辰卯寅支合\r\n"
    "r112午未申酉戌亥子丑寅卯辰巳六冲\r\n"
    "r112酉辰亥午丑申卯戌巳子未寅支破\r\n"
    "r112未午巳辰卯寅丑子亥戌酉申六害\r\n"
    "r112卯戌巳子辰申午丑寅酉未亥三刑\r\n"
    "r112寅亥申巳寅亥申巳寅亥申巳驿马\r\n"
    "r112巳寅亥申巳寅亥申巳寅亥申劫煞\r\n"
    "r112午卯子酉午卯子酉午卯子酉灾煞\r\n"
    "r112未辰丑戌未辰丑戌未辰丑戌四煞\r\n"
    "r112辰戌未未戌戌戌戌丑丑戌辰支墓\r\n"
    "r112辰丑戌未辰丑戌未辰丑戌未华盖\r\n"
    "r112巳丑酉巳丑酉巳丑酉巳丑酉破碎\r\n"
    "r112子酉午卯子酉午卯子酉午卯将星\r\n"
    "r112酉午卯子酉午卯子酉午卯子桃花\r\n"
    "r112辰辰未未戌戌丑丑寅寅卯卯雷电\r\n"
    "r112申酉戌亥子丑寅卯辰巳午未雨师\r\n"
    "r112午未申酉戌亥子丑寅卯辰巳晴朗\r\n"
    "r112子酉午卯子酉午卯子酉午卯将军\r\n"
    "r112卯辰巳午未申酉戌亥子丑寅死神\r\n"
    "r112亥子丑寅卯辰巳午未申酉戌病符\r\n"
    "r112卯戌巳子未寅酉辰亥午丑申勾神\r\n"
    "r112酉辰亥午丑申卯戌巳子未寅绞神\r\n"
    "r112亥申巳寅亥申巳寅亥申巳寅支亡\r\n"
    "r112酉未巳卯丑亥酉未巳卯丑亥白衣翰林\r\n"
    "r224申辰巳酉午戌亥未申子酉丑寅戌亥卯子辰巳丑寅午卯未三合\r\n"
    "T000四季神煞\r\n"
    "j104寅巳申亥皇书战雄\r\n"
    "j104申亥寅巳战雌\r\n"
    "j104巳申亥寅孤辰籥神\r\n"
    "j104丑辰未戌寡宿关神管神三丘\r\n"
    "j104丑戌未辰迷惑\r\n"
    "j104午酉子卯火鬼\r\n"
    "j104酉子卯午丧车\r\n"
    "j104戌丑辰未天喜天耳\r\n"
    "j104辰未戌丑浴盆天目龙神\r\n"
    "j104未戌丑辰五墓哭神\r\n"
    "j104丑子亥戌游神\r\n"
    "j104巳子酉辰戏神\r\n"
    "j104酉子卯午四废\r\n"
    "j104寅寅寅寅天吏\r\n"
    "j104申申申申天城\r\n"
    "j208戊寅甲午戊申甲子天赦";

namespace {

constexpr std::string_view kIdeographicSpace = "\u3000";

// The characters of a UTF-8 text as views into it; a malformed sequence counts as one character.
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> chars;
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c = 0;
    // U8_NEXT moves i past one code point, or past a bad sequence, so every slice is at least one
    // byte long and the loop ends.
    U8_NEXT(s, i, length, c);
    static_cast<void>(c);
    chars.push_back(
        text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
  return chars;
}

std::string Join(const std::vector<std::string_view>& chars, std::size_t from, std::size_t to) {
  std::string s;
  // Indexes past the end are skipped, so a range beyond the text joins only what exists.
  for (std::size_t i = from; i < to && i < chars.size(); ++i) s += chars[i];
  return s;
}

bool IsDigit(std::string_view c) {
  return c.size() == 1 && c[0] >= '0' && c[0] <= '9';
}

bool IsKeyKind(std::string_view c) {
  return c == "N" || c == "R" || c == "n" || c == "y" || c == "r" || c == "j";
}

// The parts of a rule line: its characters, entry width and entry-area length. nullopt when the
// counts are not digits or the entry area runs past the end of the line.
struct RuleShape {
  std::vector<std::string_view> chars;
  int width = 1;
  int length = 0;
};

std::optional<RuleShape> ShapeOf(std::string_view line) {
  RuleShape shape;
  shape.chars = Characters(line);
  if (shape.chars.size() < 4 || !IsDigit(shape.chars[1]) || !IsDigit(shape.chars[2]) ||
      !IsDigit(shape.chars[3]))
    return std::nullopt;
  // Any width digit other than 1 counts as 2.
  shape.width = shape.chars[1] == "1" ? 1 : 2;
  // For R220 the length is 10*2+0 = 20, and the name starts at character index 24.
  shape.length = 10 * (shape.chars[2][0] - '0') + (shape.chars[3][0] - '0');
  // A line shorter than its four header characters plus its entries is rejected.
  if (static_cast<std::size_t>(4 + shape.length) > shape.chars.size()) return std::nullopt;
  return shape;
}

int KeyOf(std::string_view kind, const calendar::TSSObject& chart) {
  if (kind == "N") return chart.NianZhu().Gan.Number;
  if (kind == "R") return chart.RiZhu().Gan.Number;
  if (kind == "n") return chart.NianZhu().Zhi.Number;
  if (kind == "y") {
    int n = chart.YueZhu().Zhi.Number;
    calendar::StepZhi(n, 10);  // 寅 first
    return n;
  }
  if (kind == "r") return chart.RiZhu().Zhi.Number;
  if (kind == "j") return GetSeason(chart.YueZhu().Zhi);
  return 0;
}

}  // namespace

std::vector<std::string_view> ShenShaRuleLines() {
  std::vector<std::string_view> lines;
  std::string_view rest = ShenShaRuleTable;
  for (;;) {
    const std::size_t end = rest.find("\r\n");
    // The last line has no break after it and is taken whole when find returns npos.
    lines.push_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 2);
  }
  return lines;
}

bool IsShenShaTitle(std::string_view line) {
  const std::vector<std::string_view> chars = Characters(line);
  // An empty line counts as a title, and so does any line whose first character is not a key kind.
  return chars.empty() || !IsKeyKind(chars[0]);
}

std::string ShenShaRuleName(std::string_view line) {
  // A title's name is characters 4 to 7, the four that follow a four-character head such as T000.
  if (IsShenShaTitle(line)) return Join(Characters(line), 4, 8);
  const std::optional<RuleShape> shape = ShapeOf(line);
  if (!shape) return {};
  // A rule's name is everything after its entries; a malformed rule has no name.
  return Join(shape->chars, static_cast<std::size_t>(4 + shape->length), shape->chars.size());
}

std::optional<ShenShaEntry> ParseShenShaRule(std::string_view line,
                                             const calendar::TSSObject& chart) {
  // A title comes back as an entry with an empty Value and its title text as Name.
  if (IsShenShaTitle(line)) return ShenShaEntry{{}, ShenShaRuleName(line)};
  const std::optional<RuleShape> shape = ShapeOf(line);
  if (!shape) return std::nullopt;
  const int k = KeyOf(shape->chars[0], chart);
  // Pillars set by hand are records of the tables, so k is a key value; guard all the same.
  if (k < 1 || k * shape->width > shape->length) return std::nullopt;
  ShenShaEntry entry;
  // at is 1-based: at(k + 4) is the k-th entry after the four header characters.
  const auto at = [&](int position) {
    return shape->chars[static_cast<std::size_t>(position - 1)];
  };
  if (shape->width == 1) {
    // A single entry gets an ideographic space after it, so every Value is two characters whatever
    // the width.
    entry.Value = std::string(at(k + 4)) + std::string(kIdeographicSpace);
  } else {
    // For width 2 and k = 3, the pair is at(9) and at(10): the third pair, entry characters five
    // and six.
    entry.Value = std::string(at(2 * k + 3)) + std::string(at(2 * k + 4));
  }
  entry.Name = Join(shape->chars, static_cast<std::size_t>(4 + shape->length), shape->chars.size());
  return entry;
}

int GetSeason(const calendar::TGanzhiBase& month_zhi) {
  int n = month_zhi.Number;
  // For a shifted number 1..12, (n - 1) / 3 + 1 gives 1 for 1-3, 2 for 4-6, 3 for 7-9 and 4 for
  // 10-12.
  calendar::StepZhi(n, 10);
  return (n - 1) / 3 + 1;
}

std::vector<ShenShaGroup> BuildShenShaGroups(
    const calendar::TSSObject& chart, const std::optional<std::vector<std::string>>& selection) {
  // The set holds views into the selection's strings, which live as long as the call.
  std::unordered_set<std::string_view> selected;
  if (selection) selected.insert(selection->begin(), selection->end());
  std::vector<ShenShaGroup> groups;
  for (const std::string_view line : ShenShaRuleLines()) {
    std::optional<ShenShaEntry> entry = ParseShenShaRule(line, chart);
    if (!entry) continue;
    // Only titles have an empty Value, since each rule entry has two characters. A title opens a
    // group even when none of its rules are kept.
    if (entry->Value.empty()) {
      groups.push_back({std::move(entry->Name), {}});
    } else if (!selection || selected.contains(entry->Name)) {
      // A nullopt selection keeps every rule and an empty list keeps none; a rule that failed to
      // parse was already skipped above.
      if (groups.empty()) groups.emplace_back();  // a rule before any title
      groups.back().Items.push_back(std::move(*entry));
    }
  }
  return groups;
}

std::vector<std::string> BuildShenShaList(
    const calendar::TSSObject& chart, const std::optional<std::vector<std::string>>& selection) {
  std::vector<std::string> list;
  for (const ShenShaGroup& group : BuildShenShaGroups(chart, selection)) {
    // A blank line goes before every group but the first.
    if (!list.empty()) list.emplace_back();
    list.push_back(group.Title);
    // Width-1 values already end in an ideographic space, so their lines carry two before the
    // name.
    for (const ShenShaEntry& item : group.Items)
      list.push_back(item.Value + std::string(kIdeographicSpace) + item.Name);
  }
  return list;
}

}  // namespace dlr::readings
