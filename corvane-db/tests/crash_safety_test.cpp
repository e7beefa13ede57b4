// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "corvane/db/database.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/testing/files.hpp"
#include "db_fixture.hpp"

namespace corvane::db {
namespace {

using corvane::testing::TempDir;
using testing::count;
using testing::text;

// The child commits transactions of several rows each and reports every
// committed transaction's number through the pipe; the parent kills it with
// SIGKILL mid-stream, so the kill lands inside a write transaction or a commit.
[[noreturn]] void writer(const std::string& path, int report_fd) {
  ConnectionPool pool(path);
  auto conn = pool.get();
  if (!conn) _exit(2);
  for (std::int64_t n = 0;; ++n) {
    auto committed = with_transaction(**conn, [n](Connection& c) -> Status {
      for (int k = 0; k < 20; ++k) {
        auto ok = c.execute("INSERT INTO settings (key, value, updated_at) VALUES (?1, ?2, datetime('now'))",
                            "row-" + std::to_string(n) + "-" + std::to_string(k), std::string(200, 'x'));
        if (!ok) return std::unexpected(ok.error());
      }
      return {};
    });
    if (!committed) _exit(3);
    if (write(report_fd, &n, sizeof n) != sizeof n) _exit(4);
  }
}

TEST(CrashSafety, KillDuringWritesLosesNothingCommitted) {
  TempDir dir;
  std::string path = (dir / "launcher.db").string();
  ASSERT_TRUE(init_database(path));  // closes its connection: nothing open crosses the fork

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    writer(path, fds[1]);
  }
  close(fds[1]);
  std::vector<std::int64_t> reported;
  std::int64_t n = 0;
  while (reported.size() < 150 && read(fds[0], &n, sizeof n) == sizeof n) reported.push_back(n);
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended on its own with " << WEXITSTATUS(status);
  // Reports already in the pipe were committed before the kill too.
  while (read(fds[0], &n, sizeof n) == sizeof n) reported.push_back(n);
  close(fds[0]);
  ASSERT_GE(reported.size(), 150u);

  auto conn = Connection::open(path, kPoolOpenFlags);
  ASSERT_TRUE(conn.has_value());
  EXPECT_EQ(text(*conn, "PRAGMA integrity_check"), "ok");
  for (std::int64_t committed : reported) {
    auto rows = conn->query_value<std::int64_t>("SELECT COUNT(*) FROM settings WHERE key LIKE ?1",
                                                "row-" + std::to_string(committed) + "-%");
    ASSERT_TRUE(rows && *rows);
    EXPECT_EQ(**rows, 20) << "transaction " << committed;
  }
  // Whatever was not committed is gone whole: only complete transactions remain.
  EXPECT_EQ(count(*conn, "SELECT COUNT(*) FROM settings") % 20, 0);
  // And the file is still usable for writes.
  EXPECT_TRUE(init_database(path));
}

}  // namespace
}  // namespace corvane::db
