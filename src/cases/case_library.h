// The user's case library: the table "Anli" of the table-store file Anli.dat (fields ri String
// 4, gan String 2, title String 100, text Memo; index "Index" over ri and gan, neither primary
// nor unique, the current order), seen through one dataset of the store. It adds, modifies and
// deletes cases, keeps the filter toggle of the case list, and gives a list view its rows one
// at a time, so that a library of any size opens without reading its records.
//
// Assumptions: the session outlives the library and has no password callback of its own (the
// library asks through the CasePasswordPrompt given to Open); one thread at a time. Rows are
// 0-based positions in the list as it is shown: ordered by day pillar and branch, narrowed by
// the filter when it is on.
//
// Guarantees: every change is written to the file at once through the dataset, or not at all;
// a failed change leaves the dataset browsing and raises LibraryError with the store's message
// and the file's path. Open never throws: a library that cannot be opened reports why in
// Error() and stays closed, so the program goes on without it; a missing file is created empty
// with the table and index above, written aside and renamed into place so that no half-made
// file is ever seen under the name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "cases/case_form.h"
#include "cases/library_error.h"
#include "tablestore/store_session.h"
#include "tablestore/store_table.h"

namespace dlr::cases {

inline constexpr std::string_view kCaseFileName = "Anli.dat";
inline constexpr std::string_view kCaseTableName = "Anli";
inline constexpr std::string_view kCaseIndexName = "Index";

// The captions of the filter button.
inline constexpr std::string_view kFilterOnCaption = "筛选";
inline constexpr std::string_view kFilterOffCaption = "取消筛选";

// The filter that shows the cases of one pair: (Ri='甲子') and (Gan='子'). A quote inside a
// value is doubled, so no stored text can break the expression.
std::string CaseFilter(std::string_view ri, std::string_view gan);

// Asked for the password of an encrypted case file. retry is true after a wrong password.
// Returns the password, or nothing when the user cancels.
class CasePasswordPrompt {
 public:
  virtual ~CasePasswordPrompt() = default;
  virtual std::optional<std::string> AskPassword(const std::filesystem::path& file, bool retry) = 0;
};

// The three columns of a row of the case list.
struct CaseRow {
  std::string Ri;
  std::string Gan;
  std::string Title;
  bool operator==(const CaseRow&) const = default;
};

enum class CaseLibraryState { kClosed, kOpen, kCancelled, kFailed };

class CaseLibrary {
 public:
  CaseLibrary(store::TStoreSession& session, std::filesystem::path file);
  ~CaseLibrary();
  CaseLibrary(const CaseLibrary&) = delete;
  CaseLibrary& operator=(const CaseLibrary&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // Opens the case table; when the file does not exist and create_if_missing is set, creates
  // it first. An encrypted file asks prompt (if any) until the password fits or the user
  // cancels. True when open; otherwise State() tells kCancelled or kFailed and Error() why.
  bool Open(CasePasswordPrompt* prompt = nullptr, bool create_if_missing = true);
  void Close();
  CaseLibraryState State() const { return state_; }
  bool IsOpen() const { return state_ == CaseLibraryState::kOpen; }
  const std::optional<LibraryError>& Error() const { return error_; }

  // ---- The list. A closed library shows no rows.
  int RecordCount() const;
  // Row `row` of the list (0 <= row < RecordCount()), read from the file when asked.
  CaseRow Row(int row);
  // The whole case at that row, text included.
  TAnliFormData Record(int row);
  // The row of the dataset's current record, -1 on an empty list.
  int CurrentRow() const;
  // Reads the table again, for the changes of other programs; keeps the current case.
  void Refresh();

  // ---- Changes; each returns the row the case stands at afterwards.
  int Add(const TAnliFormData& data);
  int Modify(int row, const TAnliFormData& data);
  void Delete(int row);

  // ---- The filter toggle of the case list. On an empty list it does nothing. With the caption
  // "筛选" it narrows the list to the pair of the case at `row` and the caption becomes
  // "取消筛选"; with any other caption it switches filtering off and the caption back to
  // "筛选". The filter text stays when filtering goes off.
  void ToggleFilter(int row);
  std::string_view FilterCaption() const { return filter_caption_; }
  bool Filtered() const;
  // Filtering on or off without touching the caption (the analysis window's narrowing, and
  // switching it off when that window closes).
  void SetFiltered(bool filtered);
  void ShowPair(std::string_view ri, std::string_view gan);

  // The dataset, for whoever needs more than this class offers (the tests, the tools).
  store::TStoreTable& Table() { return table_; }

 private:
  void CreateEmpty() const;
  void MoveTo(int row);
  void WriteFields(const TAnliFormData& data);
  [[noreturn]] void Fail(const std::exception& e) const;

  store::TStoreSession& session_;
  std::filesystem::path path_;
  store::TStoreTable table_;
  CaseLibraryState state_ = CaseLibraryState::kClosed;
  std::optional<LibraryError> error_;
  std::string_view filter_caption_ = kFilterOnCaption;
};

}  // namespace dlr::cases
