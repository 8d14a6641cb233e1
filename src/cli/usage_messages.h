// The command line's own messages about how it was called: an unknown verb or option with the
// closest known name, a missing value, a value the option cannot take. CLI11 reports these in
// texts of its own ("Could not convert: --layout = abc", "A subcommand is required"); they are
// rewritten here into the program's form, which names the option or word first, so that every
// error reads the same whichever part of the program found it. Messages about the values
// themselves (a pillar, a date, a database) stay the system's own texts and are not touched.
//
// Pure functions; nothing here throws.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dlr::cli {

// The number of single-character insertions, deletions and substitutions that turn a into b.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The candidate closest to word, when it is close enough to be a likely slip of the keyboard.
std::optional<std::string> ClosestName(std::string_view word,
                                       const std::vector<std::string>& candidates);

// The message for a word where a verb of `app` was expected, when the word is not one:
// "unknown verb 'csat'; did you mean 'cast'?". `path` is how the user reaches app ("dlr",
// "dlr db").
std::string UnknownVerbMessage(std::string_view word, std::string_view path, const CLI::App& app);

// Looks for the first word of args (the words after the program's name) that stands where a
// verb is expected and names none; returns its message. Options of the apps on the way, and
// their values, are passed over.
std::optional<std::string> FindUnknownVerb(std::span<const std::string> args, const CLI::App& app);

// The program's message for a parse error that CLI11 raised while parsing `app` (the deepest
// verb reached, or a batch line's parser), whose path is `path`; without the "dlr: " prefix.
std::string ParseErrorMessage(const CLI::Error& e, const CLI::App& app, std::string_view path);

}  // namespace dlr::cli
