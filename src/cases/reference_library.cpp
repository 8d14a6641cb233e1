/*
 * Finds and reads the read-only reference table. The candidate functions choose the file,
 * ReferenceLibrary opens it only when first needed, and Lookup narrows the table to one pillar and
 * course pair and reads that entry's text. Store errors and a cancelled password request both
 * leave as LibraryError carrying the path.
 */
#include "cases/reference_library.h"

#include <system_error>
#include <utility>

#include "tablestore/database_error.h"

namespace dlr::cases {

std::string ReferenceFilter(int ri, int ju) {
  // The values are not quoted because the fields are numeric; for example, 5 and 3 give (ri=5) and
  // (ju=3).
  return "(ri=" + std::to_string(ri) + ") and (ju=" + std::to_string(ju) + ")";
}

std::vector<std::filesystem::path> ReferenceLibraryCandidates(
    const std::filesystem::path& data_directory, const std::filesystem::path& program_directory) {
  const std::filesystem::path file(kReferenceFileName);
  std::vector<std::filesystem::path> places;
  if (!data_directory.empty()) places.push_back(data_directory / file);
  if (!program_directory.empty()) {
    // The parent of the program directory is the install prefix: /usr/bin gives
    // /usr/share/dlr/002.dat.
    places.push_back(program_directory.parent_path() / "share" / "dlr" / file);
    places.push_back(program_directory / "data" / file);
  }
  return places;
}

std::filesystem::path FindReferenceLibrary(const std::filesystem::path& data_directory,
                                           const std::filesystem::path& program_directory) {
  const auto places = ReferenceLibraryCandidates(data_directory, program_directory);
  for (const auto& place : places) {
    // The error_code overload makes a place that cannot be examined count as absent, and the
    // search goes on.
    std::error_code ec;
    if (std::filesystem::is_regular_file(place, ec)) return place;
  }
  // With no candidates this is the bare file name, relative to the working directory.
  return places.empty() ? std::filesystem::path(kReferenceFileName) : places.front();
}

ReferenceLibrary::ReferenceLibrary(store::TStoreSession& session, std::filesystem::path file)
    : path_(std::move(file)), table_(session) {}

void ReferenceLibrary::Open() {
  // The Active check makes repeated calls, such as one per Lookup, cost nothing once the table is
  // open.
  if (table_.Active()) return;
  try {
    table_.SetDatabaseName(path_.string());
    table_.SetTableName(kReferenceTableName);
    table_.SetIndexName(kReferenceIndexName);
    table_.SetReadOnly(true);
    table_.Open();
  } catch (const store::DatabaseError& e) {
    throw LibraryError(e.what(), path_);
  } catch (const store::OperationCancelled&) {
    // A cancelled password request is reported with the same message as a denied one.
    throw LibraryError("Access denied", path_);
  }
}

std::optional<std::string> ReferenceLibrary::Lookup(int ri, int ju) {
  Open();
  try {
    // Each lookup replaces the filter, and the table stays narrowed to the last pair afterwards.
    table_.SetFilter(ReferenceFilter(ri, ju));
    table_.SetFiltered(true);
    if (table_.IsEmpty()) return std::nullopt;
    // Reads the text of the current record of the narrowed table.
    return table_.FieldByName("text").AsString();
  } catch (const store::DatabaseError& e) {
    throw LibraryError(e.what(), path_);
  }
}

}  // namespace dlr::cases
