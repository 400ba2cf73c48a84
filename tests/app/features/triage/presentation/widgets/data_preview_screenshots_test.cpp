// Renders the table, database, spreadsheet and log panes offscreen in the
// default colour theme, dark and light, from small generated files, and
// saves them under <build>/screenshots/previews/ for review.
#include <QFile>

#include <sqlite3.h>

#include "pane_screenshots.h"
#include "features/triage/presentation/widgets/previews/data_table_preview.h"
#include "features/triage/presentation/widgets/previews/database_preview.h"
#include "features/triage/presentation/widgets/previews/database_table_cards.h"
#include "features/triage/presentation/widgets/previews/log_preview.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/spreadsheet_preview.h"

namespace korvel {
namespace {

using DataPreviewScreenshots = test::PaneScreenshots;



// Two panes share one picture: a table of 240 rows and a file with no content at all.
TEST_P(DataPreviewScreenshots, DataTable) {
  QByteArray csv = "id,name,city,joined,notes\n";
  const char* names[] = {"Ada Lovelace", "Grace Hopper", "Alan Turing", "Katherine Johnson", "Edsger Dijkstra",
                         "Barbara Liskov", "Donald Knuth", "Margaret Hamilton", "Ken Thompson", "Frances Allen"};
  const char* cities[] = {"London", "New York", "Wilmslow", "Hampton", "Nuenen",
                          "Boston", "Stanford", "Cambridge", "Murray Hill", "Peru"};
  // Names and cities use the same index, so each person keeps one city through all 24 repeats.
  // Months run from 1 to 9 and days from 10 to 19, which keeps every date valid with fixed zero
  // padding. For i = 11 the row is 12,Grace Hopper,New York,2024-03-11,—. Only i = 1 gets the long
  // note, which is quoted because it contains a comma.
  for (int i = 0; i < 240; ++i) {
    csv += QByteArray::number(i + 1) + "," + names[i % 10] + "," + cities[i % 10] + ",2024-0" +
           QByteArray::number(i % 9 + 1) + "-1" + QByteArray::number(i % 10) + "," +
           (i == 1 ? "\"Wrote the first compiler, then spent decades teaching the Navy and industry that "
                     "programs could be written in something close to English.\""
                   : "—") +
           "\n";
  }
  add<DataTableArtifactPreview>(files_.write("people.csv", csv));
  // A zero-byte file has not even a header row, so this pane is added with Shows::notice.
  add<DataTableArtifactPreview>(files_.write("empty.csv", ""), Shows::notice);
  save("data-table");
}

TEST_P(DataPreviewScreenshots, DataTableRecords) {
  add<DataTableArtifactPreview>(files_.write("quoted-lines.csv", test::trickyPreviewFixtureBytes("quoted-lines.csv")));
  add<DataTableArtifactPreview>(files_.write("semicolon.csv", test::trickyPreviewFixtureBytes("semicolon.csv")));
  save("data-table-records");
}

// Builds a real SQLite file with four tables, then opens it in the pane and toggles the first
// card.
TEST_P(DataPreviewScreenshots, Database) {
  const QString path = files_.path("shop.sqlite");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
  // One call runs all the statements in order and stops at the first that fails. Each recursive
  // query starts at 1 and adds rows while i is below its limit, so orders gets exactly 1234 rows
  // and products 999, while customers and "order items" stay empty. The latter name needs its
  // quotes because of the space.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT, email TEXT, phone TEXT, "
                         "street TEXT, city TEXT, postal_code TEXT, country TEXT, created_at TEXT, notes TEXT);"
                         "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER, total REAL, placed_at TEXT);"
                         "CREATE TABLE \"order items\" (order_id, sku, quantity);"
                         "CREATE TABLE products (sku, title, price);"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1234) "
                         "INSERT INTO orders (customer_id, total) SELECT i, i FROM n;"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
                         "INSERT INTO products SELECT i, i, i FROM n;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // The connection is closed before the pane is given the file, so the pane doesn't share it with
  // an open writer.
  sqlite3_close(db);
  auto* pane = add<DatabaseArtifactPreview>(path);
  // Stops the test here if there are no cards, since the next line uses the pointer.
  ASSERT_NE(pane->cards(), nullptr);
  pane->cards()->toggle(0);
  save("database");
}

TEST_P(DataPreviewScreenshots, Spreadsheet) {
  add<SpreadsheetArtifactPreview>(files_.write("book.xlsx", test::dataPreviewFixture("cell-types.xlsx")));
  add<SpreadsheetArtifactPreview>(files_.write("sizes.xlsx", test::dataPreviewFixture("sizes.xlsx")));
  save("spreadsheet");
}

// The sample has a line for each level from TRACE to FATAL, then an indented stack line without a
// timestamp, an empty line, one long enough to need wrapping or cutting at ordinary widths, and
// one with no level.
TEST_P(DataPreviewScreenshots, Log) {
  add<LogArtifactPreview>(files_.write(
      "service.log",
      "2024-05-01 08:00:01 TRACE entering poll loop\n"
      "2024-05-01 08:00:01 DEBUG config loaded from /etc/korvel/service.toml\n"
      "2024-05-01 08:00:02 INFO listening on 127.0.0.1:8080\n"
      "2024-05-01 08:00:05 WARN slow response from upstream (812 ms)\n"
      "2024-05-01 08:00:07 ERROR request 4711 failed: connection reset by peer\n"
      "2024-05-01 08:00:07 FATAL critical: disk full, shutting down\n"
      "    at Store.flush (store.rs:88)\n"
      "\n"
      "2024-05-01 08:00:09 INFO restarted after 2 s; replaying 14 queued requests that arrived while the service "
      "was down, oldest first, each with its original deadline\n"
      "plain line without a level\n"));
  save("log");
}

TEST_P(DataPreviewScreenshots, LongLog) {
  QByteArray lines;
  for (int i = 1; i <= 50001; ++i)
    lines += "2024-05-01 08:" + QByteArray::number(i / 60 % 60).rightJustified(2, '0') + ":" +
             QByteArray::number(i % 60).rightJustified(2, '0') + (i % 97 == 0 ? " WARN" : " INFO") + " reading " +
             QByteArray::number(i) + "\n";
  auto* pane = add<LogArtifactPreview>(files_.write("harbour.log", lines));
  // The count is an optional that can still be empty after the pane is added, so the picture waits
  // until it has a value.
  ASSERT_TRUE(test::waitUntil([&] { return pane->lineCount().has_value(); }));
  save("log-long");
}

// Runs each test with true for dark and false for light, and puts that word in the test's name
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Themes, DataPreviewScreenshots, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace korvel
