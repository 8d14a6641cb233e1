// The reference library: the table "zzb" of the table-store file 002.dat (fields ri Smallint,
// ju Smallint, text Memo; primary index "index" over ri and ju), one analysis text per day
// pillar (甲子 = 1 … 癸亥 = 60) and course number (1 … 12). The program only reads it.
//
// Where it is found: the data directory first (a library the user put there wins), then the
// data folder the program was installed with (<prefix>/share/dlr beside <prefix>/bin), then the
// folder "data" beside the program (the build tree).
//
// Callers' contract: the session outlives the object; one thread at a time. Errors raise
// LibraryError with the store's message and the file's path.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cases/library_error.h"
#include "tablestore/store_session.h"
#include "tablestore/store_table.h"

namespace dlr::cases {

inline constexpr std::string_view kReferenceFileName = "002.dat";
inline constexpr std::string_view kReferenceTableName = "zzb";
inline constexpr std::string_view kReferenceIndexName = "index";

// The filter that picks one entry: (ri=1) and (ju=1).
std::string ReferenceFilter(int ri, int ju);

// The places 002.dat is looked for, in order; the program directory's ones only when it is
// known.
std::vector<std::filesystem::path> ReferenceLibraryCandidates(
    const std::filesystem::path& data_directory, const std::filesystem::path& program_directory);
// The first candidate that exists, else the data directory's (so that a missing library is
// reported under the name the user can fix).
std::filesystem::path FindReferenceLibrary(const std::filesystem::path& data_directory,
                                           const std::filesystem::path& program_directory);

class ReferenceLibrary {
 public:
  ReferenceLibrary(store::TStoreSession& session, std::filesystem::path file);
  ReferenceLibrary(const ReferenceLibrary&) = delete;
  ReferenceLibrary& operator=(const ReferenceLibrary&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // Opens the table with its index as the order; does nothing when open.
  void Open();
  bool IsOpen() const { return table_.Active(); }
  // The text of the pillar and course, nothing when the library has no entry for them. Opens
  // the table when it is not open.
  std::optional<std::string> Lookup(int ri, int ju);

  store::TStoreTable& Table() { return table_; }

 private:
  std::filesystem::path path_;
  store::TStoreTable table_;
};

}  // namespace dlr::cases
