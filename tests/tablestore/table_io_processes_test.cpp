// Several processes on one database file: a writer killed at random moments, and two writers
// appending and modifying the same table at once. Children are forked and report through
// pipes; the parent checks the file afterwards as a user would find it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "support/temp_dir.h"
#include "tablestore/dataset/table.h"
#include "tablestore/file/checker.h"
#include "tablestore/format/database_error.h"

namespace dlr::store {
namespace {

using TempDir = dlr::testing::TempDir;

const char* const kPillars[] = {"甲子", "乙丑", "丙寅", "丁卯", "戊辰", "己巳", "庚午", "辛未"};
const char* const kBranches[] = {"子", "丑", "寅", "卯", "辰", "巳"};

// The case table with an auto-increment primary key, the (ri, gan) index and titles unique.
void CreateCaseFile(const std::string& path) {
  ASSERT_TRUE(TStoreFileIO::CreateDatabase(path, TMediumType::mtDisk, nullptr, {}));
  TStoreFileIO io;
  io.Open(path);
  ASSERT_TRUE(io.CreateTable("Anli", {{{"Id", TFieldType::ftAutoInc},
                                       {"ri", TFieldType::ftString, 4},
                                       {"gan", TFieldType::ftString, 2},
                                       {"title", TFieldType::ftString, 100},
                                       {"text", TFieldType::ftMemo}}}));
  ASSERT_TRUE(io.CreateIndex("Anli", "Index", 0, std::vector<std::string>{"ri", "gan"}));
  ASSERT_TRUE(io.CreateIndex("Anli", "ByTitle", tiUnique, std::vector<std::string>{"title"}));
}

void OpenCases(TStoreTable& t, const std::string& path) {
  t.SetDatabaseName(path);
  t.SetTableName("Anli");
  t.SetIndexName("Index");
  t.Open();
}

void AppendCase(TStoreTable& t, std::mt19937& gen, const std::string& title) {
  t.Append();
  t.FieldByName("ri").SetAsString(kPillars[gen() % 8]);
  t.FieldByName("gan").SetAsString(kBranches[gen() % 6]);
  t.FieldByName("title").SetAsString(title);
  t.FieldByName("text").SetAsString(std::string(gen() % 300, 'x'));
  t.Post();
}

// Writes a line to the pipe in one write, so a reader never sees half of it.
void Report(int fd, const std::string& line) {
  const std::string text = line + "\n";
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(3);
}

std::vector<std::string> ReadLines(int fd) {
  std::string all;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
    all.append(buf, static_cast<std::size_t>(n));
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(all.substr(start, end - start));
  return lines;
}

// The file as a user finds it next: it opens (a writable open repairs what an interrupted
// change left), passes the check, and holds these titles each once. Returns the titles found.
std::map<std::string, int> Inspect(const std::string& path) {
  {
    TStoreSession session;
    TStoreTable t(session);
    OpenCases(t, path);
  }
  TStoreFileIO io;
  TOpenParams p;
  p.ReadOnly = true;
  io.Open(path, p);
  const auto report = CheckDatabase(io);
  EXPECT_TRUE(report.Sound()) << report.Problems.front();
  std::map<std::string, int> titles;
  TStoreSession session;
  TStoreTable t(session);
  OpenCases(t, path);
  for (t.First(); !t.Eof(); t.Next()) ++titles[t.FieldByName("title").AsString()];
  EXPECT_EQ(static_cast<std::int64_t>(titles.size()), report.Records);
  return titles;
}

TEST(ProcessesTest, AWriterKilledAtRandomMomentsLeavesEveryReturnedAppendInASoundFile) {
  TempDir dir;
  const auto path = dir.File("Anli.dat");
  CreateCaseFile(path);
  std::mt19937 gen(20240601);
  std::vector<std::string> returned;
  constexpr int kRounds = 30;
  for (int round = 0; round < kRounds; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      try {
        TStoreSession session;
        TStoreTable t(session);
        OpenCases(t, path);
        std::mt19937 child_gen(static_cast<unsigned>(round));
        Report(fds[1], "ready");
        for (int i = 0;; ++i) {
          const auto title = "r" + std::to_string(round) + "-" + std::to_string(i);
          AppendCase(t, child_gen, title);
          Report(fds[1], title);  // the append has returned
        }
      } catch (...) {
        _exit(2);
      }
    }
    ::close(fds[1]);
    char c = 0;
    ASSERT_EQ(::read(fds[0], &c, 1), 1);  // the first byte of "ready"
    std::this_thread::sleep_for(std::chrono::microseconds(gen() % 20000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself in round " << round;
    for (const auto& line : ReadLines(fds[0]))
      if (line != "eady") returned.push_back(line);
    ::close(fds[0]);

    const auto titles = Inspect(path);
    for (const auto& title : returned) EXPECT_EQ(titles.count(title), 1u) << title;
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(returned.size(), static_cast<std::size_t>(kRounds));  // the writers got going
}

TEST(ProcessesTest, TwoWritersAppendingAndModifyingAtOnceLoseNothing) {
  TempDir dir;
  const auto path = dir.File("Anli.dat");
  CreateCaseFile(path);
  constexpr int kWriters = 2;
  constexpr int kAppends = 1000;
  int go[2];
  int reports[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(reports), 0);
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(go[1]);
      ::close(reports[0]);
      try {
        TStoreSession session;
        // Short waits: the two hold the lock for a fraction of a millisecond at a time.
        session.SetLockWaitTime(1);
        session.SetLockRetryCount(0);
        TStoreTable t(session);
        OpenCases(t, path);
        std::mt19937 gen(static_cast<unsigned>(w + 1));
        char c = 0;
        if (::read(go[0], &c, 1) != 0) _exit(3);  // both start when the parent closes it
        for (int i = 0; i < kAppends; ++i) {
          AppendCase(t, gen, "w" + std::to_string(w) + "-" + std::to_string(i));
          if (i % 3 != 2) continue;
          // Move a record it knows of, its own or the other's, to another key.
          if (i % 30 == 29) t.Refresh();
          t.SetRecNo(static_cast<int>(gen() % static_cast<unsigned>(t.RecordCount())) + 1);
          t.Edit();
          t.FieldByName("ri").SetAsString(kPillars[gen() % 8]);
          t.FieldByName("gan").SetAsString(kBranches[gen() % 6]);
          t.FieldByName("text").SetAsString(std::string(gen() % 500, 'y'));
          t.Post();
        }
        // How often its orders had to be read again because of the other writer.
        Report(reports[1], std::to_string(t.TableIO().Version() - 1));
      } catch (const std::exception& e) {
        std::fprintf(stderr, "writer %d: %s\n", w, e.what());
        _exit(2);
      }
      _exit(0);
    }
    children.push_back(child);
  }
  ::close(go[0]);
  ::close(reports[1]);
  ::close(go[1]);
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  int reloads = 0;
  for (const auto& line : ReadLines(reports[0])) reloads += std::stoi(line);
  ::close(reports[0]);
  EXPECT_GT(reloads, 0) << "the writers never met";
  const auto titles = Inspect(path);
  EXPECT_EQ(titles.size(), static_cast<std::size_t>(kWriters * kAppends));
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kAppends; ++i)
      EXPECT_EQ(titles.count("w" + std::to_string(w) + "-" + std::to_string(i)), 1u);
  TStoreFileIO io;
  io.Open(path);
  const auto header = io.ReadTableHeader(0);
  EXPECT_EQ(header.RecordTotal, kWriters * kAppends);
  EXPECT_EQ(header.AutoIncCounter, kWriters * kAppends);
}

}  // namespace
}  // namespace dlr::store
