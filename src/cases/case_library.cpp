/*
 * Wraps one store dataset over the case table. Open creates a missing file and opens the table,
 * asking for a password when the store denies access. Row accessors map 0-based list rows onto the
 * dataset's 1-based RecNo through MoveTo. Changes run Append or Edit, then WriteFields, then Post,
 * and every store error after Open leaves as LibraryError through Fail. The filter caption is kept
 * beside the dataset's own filtered flag: ToggleFilter changes both, while SetFiltered and
 * ShowPair change only the dataset.
 */
#include "cases/case_library.h"

#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "tablestore/file/file_io.h"
#include "tablestore/format/database_error.h"

namespace dlr::cases {
namespace {

// Matched exactly against the store's message to tell an encrypted file from other failures; any
// other message is rethrown.
constexpr std::string_view kAccessDenied = "Access denied";

// Doubles each single quote, so O'x becomes O''x inside the quoted filter literal.
std::string Quote(std::string_view value) {
  std::string out;
  for (const char c : value) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

}  // namespace

std::string CaseFilter(std::string_view ri, std::string_view gan) {
  return "(Ri='" + Quote(ri) + "') and (Gan='" + Quote(gan) + "')";
}

CaseLibrary::CaseLibrary(store::TStoreSession& session, std::filesystem::path file)
    : session_(session), path_(std::move(file)), table_(session) {}

CaseLibrary::~CaseLibrary() {
  Close();
}

void CaseLibrary::CreateEmpty() const {
  // Built under a side name and renamed into place: a crash leaves no half-made library.
  if (const auto dir = path_.parent_path(); !dir.empty()) std::filesystem::create_directories(dir);
  std::filesystem::path side = path_;
  // The side file is the library path plus ".new", for example Anli.dat.new.
  side += ".new";
  const std::string side_name = side.string();
  try {
    if (!store::TStoreFileIO::CreateDatabase(side_name, store::TMediumType::mtDisk, nullptr, {}))
      throw store::DatabaseError(store::FormatMessage("Cannot write file %s", side_name));
    store::TStoreFileIO io;
    io.Open(side_name);
    const std::vector<store::TNewField> fields = {
        {"ri", store::TFieldType::ftString, 4, store::TFieldMode::fdDefault},
        {"gan", store::TFieldType::ftString, 2, store::TFieldMode::fdDefault},
        {"title", store::TFieldType::ftString, 100, store::TFieldMode::fdDefault},
        {"text", store::TFieldType::ftMemo, 0, store::TFieldMode::fdDefault},
    };
    // The index runs over ri, then gan, which gives the list its order by pillar and branch.
    const std::vector<std::string> key = {"ri", "gan"};
    if (!io.CreateTable(kCaseTableName, fields) ||
        !io.CreateIndex(kCaseTableName, kCaseIndexName, 0, key))
      throw store::DatabaseError(store::FormatMessage("Cannot write file %s", side_name));
    // Flushed and closed before the rename, so the file is complete when it appears under the real
    // name.
    io.Flush();
    io.Close();
    // Another program may have made the library meanwhile: its file wins.
    if (std::filesystem::exists(path_))
      std::filesystem::remove(side);
    else
      std::filesystem::rename(side, path_);
  } catch (...) {
    // Uses the error_code overload so that a failed cleanup cannot replace the original exception,
    // which throw; then rethrows.
    std::error_code ignored;
    std::filesystem::remove(side, ignored);
    throw;
  }
}

bool CaseLibrary::Open(CasePasswordPrompt* prompt, bool create_if_missing) {
  // An open library is left as it is: its error and caption are not reset.
  if (IsOpen()) return true;
  error_.reset();
  // A fresh open starts with the caption "筛选", to match the unfiltered dataset set up below.
  filter_caption_ = kFilterOnCaption;
  const std::string name = path_.string();
  try {
    if (create_if_missing && !std::filesystem::exists(path_)) CreateEmpty();
    table_.SetDatabaseName(name);
    table_.SetTableName(kCaseTableName);
    table_.SetIndexName(kCaseIndexName);
    // Switched off before opening, so a filter left from an earlier open does not narrow the new
    // list.
    table_.SetFiltered(false);
    bool retry = false;
    // retry is false on the first password request and true on every later one.
    for (;;) {
      try {
        table_.Open();
        break;
      } catch (const store::DatabaseError& e) {
        // Without a prompt, access denied is handled like any other failure and ends in kFailed.
        if (prompt == nullptr || std::string_view(e.what()) != kAccessDenied) throw;
        auto password = prompt->AskPassword(path_, retry);
        if (!password) {
          state_ = CaseLibraryState::kCancelled;
          return false;
        }
        // The password goes to the session's database of this name, and the loop opens the table
        // again.
        session_.OpenDatabase(name).SetPassword(*password);
        retry = true;
      }
    }
  } catch (const store::OperationCancelled&) {
    state_ = CaseLibraryState::kCancelled;
    return false;
  } catch (const std::exception& e) {
    // This catch also takes failures of CreateEmpty, so a library that cannot be created reports
    // kFailed instead of throwing.
    error_.emplace(e.what(), path_);
    state_ = CaseLibraryState::kFailed;
    return false;
  }
  state_ = CaseLibraryState::kOpen;
  return true;
}

void CaseLibrary::Close() {
  table_.Close();
  // kCancelled and kFailed are kept, so State() still tells why the last Open did not succeed.
  if (state_ == CaseLibraryState::kOpen) state_ = CaseLibraryState::kClosed;
}

// Declared [[noreturn]], so the catch blocks that call it need no return statement after it.
void CaseLibrary::Fail(const std::exception& e) const {
  throw LibraryError(e.what(), path_);
}

int CaseLibrary::RecordCount() const {
  // A closed library counts 0 rows, so MoveTo rejects every row.
  return IsOpen() ? table_.RecordCount() : 0;
}

void CaseLibrary::MoveTo(int row) {
  if (row < 0 || row >= RecordCount())
    throw std::out_of_range("case row " + std::to_string(row) + " is not in the list");
  // RecNo is 1-based: row 0 is RecNo 1. The dataset is moved only when it is not already there.
  if (table_.RecNo() != row + 1) table_.SetRecNo(row + 1);
}

CaseRow CaseLibrary::Row(int row) {
  // MoveTo runs outside the try, so std::out_of_range reaches the caller unwrapped.
  MoveTo(row);
  try {
    return {table_.FieldByName("Ri").AsString(), table_.FieldByName("Gan").AsString(),
            table_.FieldByName("Title").AsString()};
  } catch (const store::DatabaseError& e) {
    Fail(e);
  }
}

TAnliFormData CaseLibrary::Record(int row) {
  MoveTo(row);
  try {
    return {table_.FieldByName("Ri").AsString(), table_.FieldByName("Gan").AsString(),
            table_.FieldByName("Title").AsString(), table_.FieldByName("Text").AsString()};
  } catch (const store::DatabaseError& e) {
    Fail(e);
  }
}

int CaseLibrary::CurrentRow() const {
  return IsOpen() ? table_.RecNo() - 1 : -1;
}

void CaseLibrary::Refresh() {
  if (!IsOpen()) return;
  try {
    table_.Refresh();
  } catch (const store::DatabaseError& e) {
    Fail(e);
  }
}

// Needs the dataset in append or edit state; Add and Modify call it only after Append or Edit.
void CaseLibrary::WriteFields(const TAnliFormData& data) {
  table_.FieldByName("Ri").SetAsString(data.Ri);
  table_.FieldByName("Gan").SetAsString(data.Gan);
  table_.FieldByName("Title").SetAsString(data.Title);
  table_.FieldByName("Text").SetAsString(data.Text);
}

namespace {

// Leaves the dataset browsing after a failed change; the change's own error is the one to tell.
void CancelQuietly(store::TStoreTable& table) {
  try {
    // Cancel is tried only on an active dataset, and any error from it is dropped so that Fail
    // reports the original one.
    if (table.Active()) table.Cancel();
  } catch (const std::exception&) {
  }
}

}  // namespace

int CaseLibrary::Add(const TAnliFormData& data) {
  try {
    table_.Append();
    WriteFields(data);
    table_.Post();
    // Read after Post, so the row is where the posted record stands in the list's order, which
    // need not be the last row.
    return table_.RecNo() - 1;
  } catch (const store::DatabaseError& e) {
    CancelQuietly(table_);
    Fail(e);
  }
}

int CaseLibrary::Modify(int row, const TAnliFormData& data) {
  MoveTo(row);
  try {
    table_.Edit();
    WriteFields(data);
    table_.Post();
    return table_.RecNo() - 1;
  } catch (const store::DatabaseError& e) {
    CancelQuietly(table_);
    Fail(e);
  }
}

void CaseLibrary::Delete(int row) {
  MoveTo(row);
  try {
    table_.Delete();
  } catch (const store::DatabaseError& e) {
    Fail(e);
  }
}

void CaseLibrary::ToggleFilter(int row) {
  // On an empty list the caption stays unchanged.
  if (RecordCount() == 0) return;
  if (filter_caption_ == kFilterOnCaption) {
    // Row can throw before the caption changes, so a failed read leaves the caption and the filter
    // as they were.
    const CaseRow pair = Row(row);
    ShowPair(pair.Ri, pair.Gan);
    filter_caption_ = kFilterOffCaption;
  } else {
    // Only filtering goes off; the filter text set by ShowPair stays in the dataset.
    SetFiltered(false);
    filter_caption_ = kFilterOnCaption;
  }
}

bool CaseLibrary::Filtered() const {
  return IsOpen() && table_.Filtered();
}

void CaseLibrary::SetFiltered(bool filtered) {
  if (!IsOpen()) return;
  try {
    table_.SetFiltered(filtered);
  } catch (const store::DatabaseError& e) {
    Fail(e);
  }
}

void CaseLibrary::ShowPair(std::string_view ri, std::string_view gan) {
  if (!IsOpen()) return;
  try {
    // The filter text is set before filtering is switched on.
    table_.SetFilter(CaseFilter(ri, gan));
    table_.SetFiltered(true);
  } catch (const store::DatabaseError& e) {
    Fail(e);
  }
}

}  // namespace dlr::cases
