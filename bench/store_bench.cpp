// The table store on a table shaped like the case library (ri String 4, gan String 2, title
// String 100, text Memo of about 1 KB, an index over (ri, gan)), against the budgets of the case
// window, with the same work done by SQLite beside it (an index on the same columns) and the
// ratio of the two:
//   - 10,000 appends, each one committed on its own, in under a second;
//   - opening the table of 100,000 records in its index order in under 30 ms;
//   - the case filter (Ri='甲子') and (Gan='子') over 100,000 records in under 100 ms, the
//     first one after the table was opened (every value read from the file) and again.
// The store's time is the benchmark's time; the counters give both times in milliseconds, the
// ratio store / SQLite and the budget. SQLite runs in WAL mode without syncing, as the store
// does not force its writes to the device either. The files live in a temporary directory and
// the 100,000-record ones are built once per run, which takes some seconds.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "tablestore/dataset/table.h"
#include "tablestore/file/file_io.h"

namespace dlr::store {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kStems[] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸"};
constexpr const char* kBranches[] = {"子", "丑", "寅", "卯", "辰", "巳",
                                     "午", "未", "申", "酉", "戌", "亥"};
constexpr const char* kCaseFilter = "(Ri='甲子') and (Gan='子')";

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

class TempDir {
 public:
  TempDir() {
    path_ =
        std::filesystem::temp_directory_path() / ("dlr-store-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

TempDir& Dir() {
  static TempDir dir;
  return dir;
}

// One case: a pillar of the sixty, a branch, a title and about 1 KB of text (1,024 GBK bytes).
struct Case {
  std::string ri, gan, title, text;
};

Case MakeCase(std::mt19937& gen, int n) {
  const auto pair = gen() % 60;
  Case c;
  c.ri = std::string(kStems[pair % 10]) + kBranches[pair % 12];
  c.gan = kBranches[gen() % 12];
  c.title = "案例 " + std::to_string(n);
  for (int i = 0; i < 512; ++i) c.text += kStems[(i * 7 + n) % 10];  // two bytes each in GBK
  return c;
}

// ---- The store -------------------------------------------------------------------------------

void CreateStoreFile(const std::string& path) {
  std::filesystem::remove(path);
  if (!TStoreFileIO::CreateDatabase(path, TMediumType::mtDisk, nullptr, {}))
    throw std::runtime_error("cannot create " + path);
  TStoreFileIO io;
  io.Open(path);
  if (!io.CreateTable("Anli", {{{"ri", TFieldType::ftString, 4},
                                {"gan", TFieldType::ftString, 2},
                                {"title", TFieldType::ftString, 100},
                                {"text", TFieldType::ftMemo}}}) ||
      !io.CreateIndex("Anli", "Index", 0, std::vector<std::string>{"ri", "gan"}))
    throw std::runtime_error("cannot create the table in " + path);
}

void OpenCases(TStoreTable& t, const std::string& path) {
  t.SetDatabaseName(path);
  t.SetTableName("Anli");
  t.SetIndexName("Index");
  t.Open();
}

void StoreAppend(TStoreTable& t, const Case& c) {
  t.Append();
  t.FieldByName("Ri").SetAsString(c.ri);
  t.FieldByName("Gan").SetAsString(c.gan);
  t.FieldByName("Title").SetAsString(c.title);
  t.FieldByName("Text").SetAsString(c.text);
  t.Post();
}

// ---- SQLite ----------------------------------------------------------------------------------

class Sqlite {
 public:
  explicit Sqlite(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
      throw std::runtime_error("cannot open " + path);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=OFF");
  }
  ~Sqlite() { sqlite3_close(db_); }
  Sqlite(const Sqlite&) = delete;
  Sqlite& operator=(const Sqlite&) = delete;

  void Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db_));
  }
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db_));
    return stmt;
  }
  void CreateCaseTable() {
    Exec("CREATE TABLE anli (ri TEXT, gan TEXT, title TEXT, text TEXT)");
    Exec("CREATE INDEX anli_index ON anli (ri, gan)");
  }

 private:
  sqlite3* db_ = nullptr;
};

void SqliteAppend(sqlite3_stmt* insert, const Case& c) {
  sqlite3_bind_text(insert, 1, c.ri.c_str(), -1, SQLITE_STATIC);
  sqlite3_bind_text(insert, 2, c.gan.c_str(), -1, SQLITE_STATIC);
  sqlite3_bind_text(insert, 3, c.title.c_str(), -1, SQLITE_STATIC);
  sqlite3_bind_text(insert, 4, c.text.c_str(), -1, SQLITE_STATIC);
  if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error("insert failed");
  sqlite3_reset(insert);
}

// ---- The 100,000-record files, built once ------------------------------------------------------

constexpr int kBigTable = 100'000;

struct BigFiles {
  std::string store = Dir().File("big.dat");
  std::string sqlite = Dir().File("big.sqlite");
  int matching = 0;  // records the case filter selects
};

const BigFiles& Big() {
  static const BigFiles files = [] {
    BigFiles f;
    CreateStoreFile(f.store);
    std::filesystem::remove(f.sqlite);
    Sqlite sql(f.sqlite);
    sql.CreateCaseTable();
    sql.Exec("BEGIN");
    auto* insert = sql.Prepare("INSERT INTO anli VALUES (?, ?, ?, ?)");
    TStoreSession session;
    TStoreTable t(session);
    OpenCases(t, f.store);
    std::mt19937 gen(1);
    for (int i = 0; i < kBigTable; ++i) {
      const auto c = MakeCase(gen, i);
      StoreAppend(t, c);
      SqliteAppend(insert, c);
      if (c.ri == "甲子" && c.gan == "子") ++f.matching;
    }
    sqlite3_finalize(insert);
    sql.Exec("COMMIT");
    return f;
  }();
  return files;
}

void Report(benchmark::State& state, double store_ms, double sqlite_ms, double budget_ms) {
  const auto n = static_cast<double>(state.iterations());
  state.counters["store_ms"] = store_ms / n;
  state.counters["sqlite_ms"] = sqlite_ms / n;
  state.counters["ratio"] = sqlite_ms > 0 ? store_ms / sqlite_ms : 0;
  state.counters["budget_ms"] = budget_ms;
}

// ---- Benchmarks ------------------------------------------------------------------------------

void BM_Append10000(benchmark::State& state) {
  constexpr int kAppends = 10'000;
  const auto store_path = Dir().File("append.dat");
  const auto sqlite_path = Dir().File("append.sqlite");
  double store_ms = 0;
  double sqlite_ms = 0;
  for (auto _ : state) {
    std::mt19937 gen(2);
    std::vector<Case> cases;
    for (int i = 0; i < kAppends; ++i) cases.push_back(MakeCase(gen, i));
    CreateStoreFile(store_path);
    {
      TStoreSession session;
      TStoreTable t(session);
      OpenCases(t, store_path);
      const auto start = Clock::now();
      for (const auto& c : cases) StoreAppend(t, c);
      const auto took = Clock::now() - start;
      state.SetIterationTime(std::chrono::duration<double>(took).count());
      store_ms += Ms(took);
    }
    std::filesystem::remove(sqlite_path);
    std::filesystem::remove(sqlite_path + "-wal");
    std::filesystem::remove(sqlite_path + "-shm");
    Sqlite sql(sqlite_path);
    sql.CreateCaseTable();
    auto* insert = sql.Prepare("INSERT INTO anli VALUES (?, ?, ?, ?)");
    const auto start = Clock::now();
    for (const auto& c : cases) SqliteAppend(insert, c);  // each in its own transaction
    sqlite_ms += Ms(Clock::now() - start);
    sqlite3_finalize(insert);
  }
  Report(state, store_ms, sqlite_ms, 1000);
}
BENCHMARK(BM_Append10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Open100000(benchmark::State& state) {
  const auto& files = Big();
  TStoreSession session;  // its ICU collator and formats are not part of opening a table
  double store_ms = 0;
  double sqlite_ms = 0;
  for (auto _ : state) {
    {
      TStoreTable t(session);
      const auto start = Clock::now();
      OpenCases(t, files.store);
      const auto took = Clock::now() - start;
      state.SetIterationTime(std::chrono::duration<double>(took).count());
      store_ms += Ms(took);
      if (t.RecordCount() != kBigTable) state.SkipWithError("records missing");
    }
    const auto start = Clock::now();
    {
      Sqlite sql(files.sqlite);
      auto* first = sql.Prepare("SELECT rowid FROM anli ORDER BY ri, gan");
      sqlite3_step(first);
      sqlite3_finalize(first);
    }
    sqlite_ms += Ms(Clock::now() - start);
  }
  Report(state, store_ms, sqlite_ms, 30);
}
BENCHMARK(BM_Open100000)->UseManualTime()->Unit(benchmark::kMillisecond);

int SqliteCaseFilter(Sqlite& sql) {
  auto* select = sql.Prepare("SELECT rowid FROM anli WHERE ri = ? AND gan = ?");
  sqlite3_bind_text(select, 1, "甲子", -1, SQLITE_STATIC);
  sqlite3_bind_text(select, 2, "子", -1, SQLITE_STATIC);
  int n = 0;
  while (sqlite3_step(select) == SQLITE_ROW) ++n;
  sqlite3_finalize(select);
  return n;
}

// The first filter after the table was opened: nothing of the file is in the store's memory.
void BM_CaseFilterFirst100000(benchmark::State& state) {
  const auto& files = Big();
  TStoreSession session;
  Sqlite sql(files.sqlite);
  double store_ms = 0;
  double sqlite_ms = 0;
  for (auto _ : state) {
    TStoreTable t(session);
    OpenCases(t, files.store);
    const auto start = Clock::now();
    t.SetFilter(kCaseFilter);
    t.SetFiltered(true);
    const auto took = Clock::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    store_ms += Ms(took);
    if (t.RecordCount() != files.matching) state.SkipWithError("wrong records");
    const auto sql_start = Clock::now();
    if (SqliteCaseFilter(sql) != files.matching) state.SkipWithError("wrong rows");
    sqlite_ms += Ms(Clock::now() - sql_start);
  }
  Report(state, store_ms, sqlite_ms, 100);
}
BENCHMARK(BM_CaseFilterFirst100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same filter applied again on the open table.
void BM_CaseFilterAgain100000(benchmark::State& state) {
  const auto& files = Big();
  TStoreSession session;
  TStoreTable t(session);
  OpenCases(t, files.store);
  t.SetFilter(kCaseFilter);
  Sqlite sql(files.sqlite);
  double store_ms = 0;
  double sqlite_ms = 0;
  for (auto _ : state) {
    t.SetFiltered(false);
    const auto start = Clock::now();
    t.SetFiltered(true);
    const auto took = Clock::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    store_ms += Ms(took);
    const auto sql_start = Clock::now();
    SqliteCaseFilter(sql);
    sqlite_ms += Ms(Clock::now() - sql_start);
  }
  Report(state, store_ms, sqlite_ms, 100);
}
BENCHMARK(BM_CaseFilterAgain100000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dlr::store

BENCHMARK_MAIN();
