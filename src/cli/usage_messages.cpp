/*
 * Turns CLI11's parse failures into the program's own messages. ParseErrorMessage picks a rewriter
 * by the error's dynamic type. Each rewriter takes CLI11's text apart at fixed markers such as ":
 * ", " = " and " not in range ", and returns the text unchanged when it has another shape. Unknown
 * names get a suggestion from ClosestName, which ranks candidates by EditDistance and otherwise
 * accepts a unique prefix. FindUnknownVerb walks the argument words down the subcommand tree on
 * its own, so a misspelt verb is named together with the path that reaches it.
 */
#include "cli/usage_messages.h"

#include <algorithm>
#include <numeric>

namespace dlr::cli {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr clamps its length, so a prefix longer than the text compares unequal instead of
  // throwing.
  return text.substr(0, prefix.size()) == prefix;
}

std::string Join(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

std::vector<std::string> VerbNames(const CLI::App& app) {
  std::vector<std::string> names;
  // The filtered overload of get_subcommands lists every subcommand; the overload without
  // arguments gives only those already parsed.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    names.push_back(sub->get_name());
  // Sorted, so lists read alphabetically and ClosestName, which keeps the first of equal
  // distances, breaks ties alphabetically.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> OptionNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options())
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  return names;
}

// " for 'dlr cast'", or nothing when the path is not known.
std::string ForPath(std::string_view path) {
  return path.empty() ? std::string() : " for '" + std::string(path) + "'";
}

// The option of app or of an app above it (options such as --data-dir fall through).
const CLI::Option* FindOption(const CLI::App& app, const std::string& name) {
  // Climbs the parents up to the root app, whose parent is null.
  for (const CLI::App* a = &app; a != nullptr; a = a->get_parent())
    if (const CLI::Option* option = a->get_option_no_throw(name)) return option;
  return nullptr;
}

// A number as CLI11 prints a double bound: "0.000000" becomes "0".
std::string Trimmed(std::string number) {
  if (number.find('.') != std::string::npos) {
    // Trailing zeros go only when there is a point, so "100" keeps its zeros while "2.500" becomes
    // "2.5" and "0.000000" becomes "0." and then "0".
    number.erase(number.find_last_not_of('0') + 1);
    if (number.back() == '.') number.pop_back();
  }
  return number;
}

std::string UnknownOptionMessage(std::string_view word, const CLI::App& app,
                                 std::string_view path) {
  // "--lyaout=3" is looked up as "--lyaout".
  const std::string name(word.substr(0, word.find('=')));
  std::string message = "unknown option '" + name + "'" + ForPath(path);
  if (const auto closest = ClosestName(name, OptionNames(app)))
    message += "; did you mean '" + *closest + "'?";
  return message;
}

std::string ExtrasMessage(const std::string& what, const CLI::App& app, std::string_view path) {
  const std::size_t colon = what.find(": ");
  std::vector<std::string> words;
  // The words are what follows the first ": ", split at single spaces. Without a colon the list
  // stays empty and the text is returned as it is.
  if (colon != std::string::npos) {
    std::string_view rest = std::string_view(what).substr(colon + 2);
    while (!rest.empty()) {
      const std::size_t space = rest.find(' ');
      words.emplace_back(rest.substr(0, space));
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
  }
  // Any word that looks like an option wins over the first plain word.
  for (const std::string& word : words)
    if (StartsWith(word, "-")) return UnknownOptionMessage(word, app, path);
  if (words.empty()) return what;
  return "unexpected word '" + words.front() + "'" + ForPath(path);
}

std::string ConversionMessage(const std::string& what, const CLI::App& app) {
  // "Could not convert: NAME = VALUE"
  const std::string prefix = "Could not convert: ";
  const std::size_t equals = what.find(" = ");
  if (!StartsWith(what, prefix) || equals == std::string::npos) return what;
  // "Could not convert: --layout = abc" gives name "--layout" and value "abc".
  const std::string name = what.substr(prefix.size(), equals - prefix.size());
  const std::string value = what.substr(equals + 3);
  std::string kind = "a valid value";
  if (const CLI::Option* option = FindOption(app, name)) {
    const std::string type = option->get_type_name();
    if (type == "INT" || type == "UINT") {
      // A leading '-' is skipped, so "-12" counts as digits.
      const bool digits =
          !value.empty() && std::all_of(value.begin() + (value[0] == '-'), value.end(),
                                        [](char c) { return c >= '0' && c <= '9'; });
      // A whole number that still failed to convert is taken as too large or too small for the
      // option's type.
      if (digits) return name + ": " + value + " is out of range";
      kind = "a whole number";
    } else if (type == "FLOAT") {
      kind = "a number";
    }
  }
  return name + ": '" + value + "' is not " + kind;
}

std::string ValidationMessage(const std::string& what) {
  // "NAME: Value V not in range LOW to HIGH", whose bound may be a 300-digit double.
  const std::size_t colon = what.find(": Value ");
  const std::size_t in_range = what.find(" not in range ");
  // The last " to " is taken, and it must follow " not in range ", so it belongs to the range.
  const std::size_t to = what.rfind(" to ");
  if (colon == std::string::npos || in_range == std::string::npos || to == std::string::npos ||
      to < in_range)
    return what;
  const std::string name = what.substr(0, colon);
  // ": Value " is 8 characters and " not in range " is 14. "--layout: Value 9 not in range 0 to 5"
  // gives name "--layout", value "9", low "0" and high "5".
  const std::string value = what.substr(colon + 8, in_range - colon - 8);
  const std::string low = Trimmed(what.substr(in_range + 14, to - in_range - 14));
  const std::string high = Trimmed(what.substr(to + 4));
  // A high bound longer than 15 characters, such as a huge double printed in full, is read as no
  // upper bound.
  if (high.size() > 15) return name + ": must be " + low + " or more, not " + value;
  return name + ": must be " + low + " to " + high + ", not " + value;
}

}  // namespace

std::size_t EditDistance(std::string_view a, std::string_view b) {
  // Optimal string alignment: a swap of two neighbours counts as one slip, as in "csat".
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // A swap of neighbours is one step: "csat" against "cast" costs 1 here, not the 2 that two
      // substitutions would cost.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

std::optional<std::string> ClosestName(std::string_view word,
                                       const std::vector<std::string>& candidates) {
  std::optional<std::string> best;
  std::size_t best_distance = 0;
  for (const std::string& candidate : candidates) {
    const std::size_t distance = EditDistance(word, candidate);
    // Strict less-than keeps the earliest candidate among equal distances. With no candidates,
    // best stays empty and nothing is suggested.
    if (!best || distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  }
  // Slack grows with length: up to 4 bytes allows 1, 5 to 8 allows 2, longer allows 3. "csat" at
  // distance 1 from "cast" is accepted.
  const std::size_t allowed = word.size() <= 4 ? 1 : word.size() <= 8 ? 2 : 3;
  if (best && best_distance <= allowed) return best;
  // A word that begins exactly one name, such as "cal" for "calendar".
  std::optional<std::string> prefixed;
  for (const std::string& candidate : candidates) {
    // A prefix must be at least two bytes. A second match makes the prefix ambiguous, and nothing
    // is suggested.
    if (word.size() >= 2 && StartsWith(candidate, word)) {
      if (prefixed) return std::nullopt;
      prefixed = candidate;
    }
  }
  return prefixed;
}

std::string UnknownVerbMessage(std::string_view word, std::string_view path, const CLI::App& app) {
  const std::vector<std::string> verbs = VerbNames(app);
  std::string message =
      "unknown verb '" + std::string(word) + "'" + (path == "dlr" ? std::string() : ForPath(path));
  if (const auto closest = ClosestName(word, verbs))
    return message + "; did you mean '" + *closest + "'?";
  // Without a close name the message lists every verb instead.
  return message + "; the verbs are " + Join(verbs);
}

std::optional<std::string> FindUnknownVerb(std::span<const std::string> args, const CLI::App& app) {
  const CLI::App* current = &app;
  std::string path = "dlr";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // Words after "--" are never checked.
    if (word == "--") return std::nullopt;
    if (StartsWith(word, "-")) {
      // An option: pass over its value too when it takes one and was not given as --name=value.
      if (word.find('=') != std::string::npos) continue;
      const CLI::Option* option = FindOption(*current, word);
      // The next word is skipped only for a known option that takes a value; a flag does not skip
      // it.
      if (option != nullptr && option->get_items_expected_max() > 0) ++i;
      continue;
    }
    // An app without verbs takes the remaining words as its own arguments.
    if (VerbNames(*current).empty()) return std::nullopt;  // the verb's own arguments
    const CLI::App* sub = nullptr;
    for (const CLI::App* s : current->get_subcommands([](const CLI::App*) { return true; }))
      if (s->check_name(word)) sub = s;
    if (sub == nullptr) return UnknownVerbMessage(word, path, *current);
    current = sub;
    // The path grows as verbs are entered, e.g. "dlr" becomes "dlr db".
    path += " " + word;
  }
  return std::nullopt;
}

std::string ParseErrorMessage(const CLI::Error& e, const CLI::App& app, std::string_view path) {
  const std::string what = e.what();
  if (dynamic_cast<const CLI::CallForHelp*>(&e) != nullptr ||
      dynamic_cast<const CLI::CallForAllHelp*>(&e) != nullptr) {
    // An empty path marks a batch line.
    if (path.empty()) return "--help is not available in a batch line";
    return "--help is not available here; run '" + std::string(path) + " --help'";
  }
  // Only this exact CLI11 text is taken as a missing verb; other required errors fall through.
  if (dynamic_cast<const CLI::RequiredError*>(&e) != nullptr && what == "A subcommand is required")
    return "'" + std::string(path.empty() ? "dlr" : path) +
           "' needs a verb: " + Join(VerbNames(app));
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) return ExtrasMessage(what, app, path);
  if (dynamic_cast<const CLI::ConversionError*>(&e) != nullptr) return ConversionMessage(what, app);
  if (dynamic_cast<const CLI::ValidationError*>(&e) != nullptr) return ValidationMessage(what);
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
    // "NAME: 1 required TEXT missing"
    const std::size_t colon = what.find(": ");
    // The length check keeps the substr in range. "--file: 1 required TEXT missing" becomes
    // "--file needs a value".
    if (colon != std::string::npos && what.find(" required ") != std::string::npos &&
        what.size() > 8 && what.substr(what.size() - 8) == " missing")
      return what.substr(0, colon) + " needs a value";
  }
  return what;
}

}  // namespace dlr::cli
