// Nested transactions: a failed part is taken back alone, and a part that
// cannot be taken back fails the whole transaction.
#include <atomic>
#include <stdexcept>

#include "database_fixture.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"

namespace korvel::test {
namespace {

class TransactionTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable();
  }
  void createTable() {
    awaitFuture(db->run([](DatabaseConnection& c) {
      return c.execute("CREATE TABLE IF NOT EXISTS written (word TEXT)");
    }));
  }
};

// The outer action writes, a nested part writes and fails, the outer action
// carries on past that failure and writes again.
void writeAroundAFailingPart(DatabaseConnection& c) {
  c.transaction([&c] {
    c.execute("INSERT INTO written (word) VALUES ('before')");
    try {
      c.transaction([&c] {
        c.execute("INSERT INTO written (word) VALUES ('inner')");
        throw std::runtime_error("the part fails");
      });
    } catch (const std::runtime_error&) {
    }
    c.execute("INSERT INTO written (word) VALUES ('after')");
  });
}

TEST_F(TransactionTest, AFailedNestedPartIsTakenBackAloneAndTheRestCommits) {
  awaitFuture(db->run([](DatabaseConnection& c) {
    writeAroundAFailingPart(c);
    return 0;
  }));
  EXPECT_EQ(column("SELECT word FROM written ORDER BY rowid"), (QStringList{"before", "after"}));
}

// Were the commit to go on, the nested part's row would be kept beside the
// others although its action failed.
TEST_F(TransactionTest, ANestedPartThatCannotBeRolledBackFailsTheWholeTransaction) {
  auto refuse = std::make_shared<std::atomic<bool>>(true);
  open({.onStatement = [refuse](const QString& sql) {
    if (*refuse && sql.startsWith("ROLLBACK TO")) throw std::runtime_error("disk I/O error");
  }});
  createTable();
  LogCapture log;
  const std::string failure = failureOf(db->run([](DatabaseConnection& c) {
    writeAroundAFailingPart(c);
    return 0;
  }));
  EXPECT_EQ(failure,
            "The transaction was abandoned: a nested part of it could not be rolled back (disk I/O error)");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM written"), 0);
  EXPECT_EQ(log.messages(LogLevel::error),
            QStringList{"A nested transaction could not be rolled back; the enclosing one is abandoned"});

  // The connection is whole again: the next transaction commits.
  *refuse = false;
  awaitFuture(db->run([](DatabaseConnection& c) {
    c.transaction([&c] { c.execute("INSERT INTO written (word) VALUES ('next')"); });
    return 0;
  }));
  EXPECT_EQ(column("SELECT word FROM written"), QStringList{"next"});
}

}  // namespace
}  // namespace korvel::test
