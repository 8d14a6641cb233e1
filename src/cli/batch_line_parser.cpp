/*
 * Applies one batch line's words directly to the options of an already built CLI11 parser, without
 * a full parse, when every word is a known long option. The constructor indexes the long names of
 * flags and single-value options. It marks the whole parser unusable when any option has a
 * requirement, dependency, exclusion, environment name or parse-time behaviour that this path does
 * not reproduce. TryApply checks the whole line before changing any option, and a false result
 * leaves every option untouched.
 */
#include "cli/batch_line_parser.h"

#include <algorithm>

namespace dlr::cli {

BatchLineParser::BatchLineParser(CLI::App& parser) {
  const CLI::Option* help = parser.get_help_ptr();
  const CLI::Option* help_all = parser.get_help_all_ptr();
  const std::vector<CLI::Option*> options = parser.get_options();
  for (std::size_t i = 0; i < options.size(); ++i) {
    CLI::Option* option = options[i];
    // Help options are not indexed, so a line with --help makes TryApply return false.
    if (option == help || option == help_all) continue;
    if (option->get_required() || !option->get_needs().empty() || !option->get_excludes().empty() ||
        !option->get_envname().empty() || option->get_trigger_on_parse() ||
        option->get_force_callback() || option->get_inject_separator()) {
      usable_ = false;
      return;
    }
    const int most = option->get_items_expected_max();
    // Only flags (at most 0 values) and options taking exactly one value are indexed; an option
    // with a variable or larger count makes any line that uses it return false.
    if (most != 0 && (most != 1 || option->get_items_expected_min() != 1)) continue;
    for (const std::string& name : option->get_lnames()) {
      Entry entry;
      entry.option = option;
      // The option's position in the parser, used later to run callbacks in definition order.
      entry.order = i;
      entry.flag = most == 0;
      // Fetched per name, so each name of a flag carries the value that flag gives under that
      // name.
      if (entry.flag) entry.flag_value = option->get_flag_value(name, std::string());
      // emplace keeps the first entry if two options share a name.
      by_name_.emplace("--" + name, std::move(entry));
    }
  }
}

const BatchLineParser::Entry* BatchLineParser::Find(std::string_view word) const {
  const auto it = by_name_.find(std::string(word));
  return it == by_name_.end() ? nullptr : &it->second;
}

bool BatchLineParser::TryApply(const std::vector<std::string>& words) {
  if (!usable_) return false;
  pending_.clear();
  for (std::size_t i = 0; i < words.size(); ++i) {
    const Entry* entry = Find(words[i]);
    if (entry == nullptr) return false;
    if (entry->flag) {
      pending_.emplace_back(entry, &entry->flag_value);
      continue;
    }
    // The value must exist and must not be empty or start with '-'; "--x -1" therefore returns
    // false.
    if (i + 1 >= words.size() || words[i + 1].empty() || words[i + 1].front() == '-') return false;
    // Consumes the value word. pending_ points into words, so it is valid only during this call.
    pending_.emplace_back(entry, &words[++i]);
  }

  // From here on the line is ours: results in line order, callbacks in definition order, as a
  // full parse gives them, so a repeated option takes its last value and errors come in the
  // same order.
  for (const Entry* entry : touched_) entry->option->clear();
  // Options set by the previous line are cleared first, so their values do not carry over to this
  // one.
  touched_.clear();
  for (const auto& [entry, value] : pending_) {
    const auto same_option = [entry](const Entry* e) { return e->option == entry->option; };
    // Only an option's first occurrence clears it; later occurrences add further results, and the
    // last one wins.
    if (std::none_of(touched_.begin(), touched_.end(), same_option)) {
      entry->option->clear();
      touched_.push_back(entry);
    }
    entry->option->add_result(*value);
  }
  std::sort(touched_.begin(), touched_.end(),
            [](const Entry* a, const Entry* b) { return a->order < b->order; });
  // Callbacks run once per option, after all of its results are in, in definition order.
  for (const Entry* entry : touched_) entry->option->run_callback();
  return true;
}

}  // namespace dlr::cli
