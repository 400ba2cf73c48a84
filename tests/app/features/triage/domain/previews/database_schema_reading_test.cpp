// The database readers: a user's SQLite file opened read-only and left as it
// was, tables in binary order with odd names, unreadable tables left out,
// the row count texts, and SQL dumps with the mended column and table rules.
#include "features/triage/domain/previews/database_schema_reading.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "features/triage/domain/previews/preview_parse_cancel.h"
#include "scratch_files.h"

namespace korvel::database_preview {

void PrintTo(const DatabaseTable& table, std::ostream* out) {
  *out << "{" << table.name.toStdString() << ", " << table.rowCount << " rows, " << table.columnCount << " ["
       << table.columns.join(", ").toStdString() << "]}";
}

namespace {

// Makes a SQLite file by running `sql` on a fresh connection, then closes it.
void makeDatabase(const QString& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// Every name in a folder with its size, modification time and content.
QStringList folderState(const QString& folder) {
  QStringList state;
  for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
    QFile file(info.filePath());
    const QByteArray digest = file.open(QIODevice::ReadOnly)
                                  ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex()
                                  : QByteArray("unreadable");
    state << QStringLiteral("%1 %2 %3 %4")
                 .arg(info.fileName())
                 .arg(info.size())
                 .arg(info.lastModified().toMSecsSinceEpoch())
                 .arg(QString::fromLatin1(digest));
  }
  return state;
}

// Another program with a database open in WAL mode, as a live application
// keeps one: it made a table and `rows` rows that are all still in the log
// (it never copies them into the file), and waits until it is killed.
class LogWriter {
 public:
  LogWriter(const QString& path, int rows) {
    const QByteArray file = QFile::encodeName(path);
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      sqlite3* db = nullptr;
      if (sqlite3_open(file.constData(), &db) != SQLITE_OK) ::_exit(1);
      QByteArray sql = "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; BEGIN;"
                       "CREATE TABLE readings (station TEXT, tide INTEGER);";
      for (int i = 0; i < rows; ++i) sql += "INSERT INTO readings VALUES ('N1', " + QByteArray::number(100 + i) + ");";
      sql += "COMMIT;";
      if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) ::_exit(2);
      [[maybe_unused]] const ssize_t w = ::write(ready[1], "x", 1);
      while (true) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    EXPECT_EQ(::read(ready[0], &byte, 1), 1) << "the writer did not get its rows in";
    ::close(ready[0]);
  }
  ~LogWriter() { killHard(); }
  // As kill -9 does: the log and its index stay behind.
  void killHard() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

QStringList tableNames(const DatabaseResult& result) {
  QStringList names;
  for (const DatabaseTable& table : result.tables) names << table.name;
  return names;
}

class DatabaseReading : public ::testing::Test {
 protected:
  test::ScratchFiles files;
};

TEST_F(DatabaseReading, SqliteTablesInBinaryOrderWithoutSqlitesOwn) {
  const QString path = files.path("library.db");
  makeDatabase(path,
               "CREATE TABLE b (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT);"
               "CREATE TABLE A (x, y, z);"
               "CREATE VIEW v AS SELECT * FROM b;"
               "CREATE INDEX bi ON b(title);"
               "INSERT INTO b (title) VALUES ('one'), ('two');"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1234) "
               "INSERT INTO A SELECT i, i, i FROM n;");
  const DatabaseResult result = loadDatabase(path);
  ASSERT_FALSE(result.error) << result.error->toStdString();
  EXPECT_EQ(result.tables, QList<DatabaseTable>({{"A", 1234, 3, {"x", "y", "z"}}, {"b", 2, 2, {"id", "title"}}}));
}

TEST_F(DatabaseReading, NamesWithBlanksAndQuotesAreQuotedIdentifiers) {
  const QString path = files.path("odd names.sqlite3");
  makeDatabase(path,
               "CREATE TABLE \"my table\" (\"first col\" TEXT, n INT);"
               "CREATE TABLE \"say \"\"hi\"\"\" (q);"
               "CREATE TABLE \"x\"\"; DROP TABLE t; --\" (a);"
               "CREATE TABLE t (a);"
               "INSERT INTO \"my table\" VALUES ('a', 1), ('b', 2), ('c', 3);"
               "INSERT INTO \"say \"\"hi\"\"\" VALUES (1);");
  const DatabaseResult result = loadDatabase(path);
  ASSERT_FALSE(result.error) << result.error->toStdString();
  EXPECT_EQ(result.tables,
            QList<DatabaseTable>({{"my table", 3, 2, {"first col", "n"}},
                                  {"say \"hi\"", 1, 1, {"q"}},
                                  {"t", 0, 1, {"a"}},
                                  {"x\"; DROP TABLE t; --", 0, 1, {"a"}}}));
}

TEST_F(DatabaseReading, UnreadableTablesAreNamed) {
  // A virtual table whose module this SQLite does not have, written into the schema directly.
  const QString path = files.path("vtab.sqlite");
  makeDatabase(path,
               "PRAGMA writable_schema = ON;"
               "INSERT INTO sqlite_master (type, name, tbl_name, rootpage, sql) "
               "VALUES ('table', 'far', 'far', 0, 'CREATE VIRTUAL TABLE far USING nosuchmodule(a)');");
  EXPECT_EQ(loadDatabase(path).error,
            "No readable tables found in database. Could not read 1 table: far (no such module: nosuchmodule).");

  const QString mixed = files.path("mixed.sqlite");
  makeDatabase(mixed,
               "CREATE TABLE kept (a);"
               "PRAGMA writable_schema = ON;"
               "INSERT INTO sqlite_master (type, name, tbl_name, rootpage, sql) "
               "VALUES ('table', 'far', 'far', 0, 'CREATE VIRTUAL TABLE far USING nosuchmodule(a)');");
  const DatabaseResult mixedResult = loadDatabase(mixed);
  EXPECT_EQ(tableNames(mixedResult), QStringList{"kept"});
  EXPECT_EQ(mixedResult.unreadable, (QList<UnreadableTable>{{"far", "no such module: nosuchmodule"}}));

  const QString empty = files.path("empty.db");
  makeDatabase(empty, "CREATE VIEW only AS SELECT 1;");
  EXPECT_EQ(loadDatabase(empty).error, "No readable tables found in database.");
}

TEST_F(DatabaseReading, AFileThatIsNoDatabaseFails) {
  const DatabaseResult result = loadDatabase(files.write("data.sqlite", QByteArray("id,name\n1,Ada\n").repeated(200)));
  EXPECT_EQ(result.error, "Failed to parse SQLite: file is not a database");
}

TEST_F(DatabaseReading, TheFileAndItsFolderAreLeftExactlyAsTheyWere) {
  // A WAL database: a connection that may write would leave -wal and -shm files beside it.
  const QString folder = files.folder() + "/odd ?#%20 folder";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + "/journal?.db";
  makeDatabase(path, "PRAGMA journal_mode = WAL; CREATE TABLE t (a); INSERT INTO t VALUES (1);");
  const QStringList before = folderState(folder);
  ASSERT_EQ(before.size(), 1) << before.join(", ").toStdString();
  QFile(path).setPermissions(QFileDevice::ReadOwner);

  const DatabaseResult result = loadDatabase(path);
  EXPECT_EQ(result.tables, QList<DatabaseTable>({{"t", 1, 1, {"a"}}}));
  EXPECT_EQ(folderState(folder), before);
}

// A database whose rows are still in its log is read as SQLite reads it,
// while its owner runs, after it died, and copied without the log's index;
// the file, its log and its index keep every byte and time, and no file
// appears beside them.
TEST_F(DatabaseReading, RowsStillInTheLogAreCountedAndNothingIsWritten) {
  const QString folder = files.folder() + "/live";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + "/tides.sqlite";
  LogWriter writer(path, 40);
  const QList<DatabaseTable> expected{{"readings", 40, 2, {"station", "tide"}}};

  QStringList before = folderState(folder);
  ASSERT_EQ(before.size(), 3) << before.join(", ").toStdString();  // the file, its log and the log's index
  EXPECT_EQ(loadDatabase(path).tables, expected) << "while its owner has it open";
  EXPECT_EQ(folderState(folder), before);

  writer.killHard();
  before = folderState(folder);
  EXPECT_EQ(loadDatabase(path).tables, expected) << "after its owner died";
  EXPECT_EQ(folderState(folder), before);

  ASSERT_TRUE(QFile::remove(path + "-shm"));
  before = folderState(folder);
  ASSERT_EQ(before.size(), 2);
  EXPECT_EQ(loadDatabase(path).tables, expected) << "without the log's index";
  EXPECT_EQ(folderState(folder), before);

  // Read-only files and folder: still read, still untouched.
  for (const QString& name : {path, path + "-wal"}) QFile(name).setPermissions(QFileDevice::ReadOwner);
  QFile(folder).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(loadDatabase(path).tables, expected) << "in a folder that may not be written";
  QFile(folder).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(folderState(folder), before);
}

TEST_F(DatabaseReading, ACancelledReadGivesNoTables) {
  const QString path = files.path("c.db");
  makeDatabase(path, "CREATE TABLE t (a);");
  PreviewParseCancel cancel;
  cancel.cancel();
  const DatabaseResult result = parseSqlite(path, &cancel);
  EXPECT_TRUE(result.error);
  EXPECT_TRUE(result.tables.isEmpty());
}

TEST(DatabaseNumbers, RowCountTexts) {
  const struct {
    qint64 count;
    const char* text;
  } cases[] = {{0, "0"},           {999, "999"},         {1000, "1.0K"},       {1234, "1.2K"},
               {999949, "999.9K"}, {999999, "1.0M"},      {1000000, "1.0M"},    {2500000, "2.5M"},
               {1250000000, "1250.0M"}};
  for (const auto& c : cases) EXPECT_EQ(formatNumber(c.count), c.text) << c.count;
}

TEST_F(DatabaseReading, LoadingByExtensionOrBySQLitesFirstBytes) {
  EXPECT_EQ(loadDatabase(files.path("gone.sql")).error, "File not found.");
  EXPECT_EQ(loadDatabase(files.write("t.parquet", "PAR1")).error, "Unknown database format: parquet");
  // A browser's or an app's database carries no extension, or one of its own.
  for (const char* name : {"History", "places.sqlite-backup", "cache.bin"}) {
    const QString path = files.path(QString::fromLatin1(name));
    makeDatabase(path, "CREATE TABLE visits (url, at);INSERT INTO visits VALUES ('a', 1);");
    const DatabaseResult result = loadDatabase(path);
    ASSERT_FALSE(result.error) << name << ": " << result.error->toStdString();
    EXPECT_EQ(result.tables, QList<DatabaseTable>({{"visits", 1, 2, {"url", "at"}}})) << name;
  }
  EXPECT_EQ(loadDatabase(files.write("notes", "SQLite format 2")).error,
            "Unknown database format: the file is no SQLite database and its name has no extension.");
}

struct DumpCase {
  const char* name;
  const char* dump;
  QList<DatabaseTable> tables;
};

class SqlDumps : public ::testing::TestWithParam<DumpCase> {};

TEST_P(SqlDumps, TablesColumnsAndRows) {
  test::ScratchFiles files;
  const DatabaseResult result = loadDatabase(files.write("dump.sql", GetParam().dump));
  ASSERT_FALSE(result.error) << result.error->toStdString();
  EXPECT_EQ(result.tables, GetParam().tables);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SqlDumps,
    ::testing::Values(
        DumpCase{"OneTable",
                 "CREATE TABLE a(x INTEGER, y TEXT);\nINSERT INTO a VALUES (1, 'p');\nINSERT INTO a VALUES (2, 'q');\n",
                 {{"a", 2, 2, {"x", "y"}}}},
        // Each table ends at the next CREATE TABLE line, and the last one at the end of the file.
        DumpCase{"TablesBackToBack",
                 "CREATE TABLE a(x);\nINSERT INTO a VALUES (1);\nCREATE TABLE b(y);\nINSERT INTO b VALUES (1);\n"
                 "INSERT INTO b VALUES (2);",
                 {{"a", 1, 1, {"x"}}, {"b", 2, 1, {"y"}}}},
        DumpCase{"ConstraintsAndTypesAddNoColumns",
                 "CREATE TABLE IF NOT EXISTS \"prices\" (id INT, amount DECIMAL(10,2), \"note\" TEXT, "
                 "PRIMARY KEY (id, amount), UNIQUE (note), CHECK (amount > 0), CONSTRAINT fk FOREIGN KEY (id) "
                 "REFERENCES t(id), foreign key (note) references n(x));\n",
                 {{"prices", 0, 3, {"id", "amount", "note"}}}},
        DumpCase{"ColumnsNamedLikeKeywords",
                 "CREATE TABLE k (unique_id INT, checked INT, primary_key TEXT);\n",
                 {{"k", 0, 3, {"unique_id", "checked", "primary_key"}}}},
        // A list over several lines is read whole; a comment inside it adds nothing.
        DumpCase{"MultiLineCreate",
                 "CREATE TABLE t (\n  id INTEGER, -- the author's key\n  name TEXT\n);\nINSERT INTO t VALUES (1, 'a');\n",
                 {{"t", 1, 2, {"id", "name"}}}},
        DumpCase{"ARepeatedCreateStartsAfreshInItsPlace",
                 "-- dump\nCREATE TABLE 'a' (x);\nINSERT INTO a VALUES (1);\n-- next\nCREATE TABLE b (y);\n\n"
                 "CREATE TABLE a (x, z);\nINSERT INTO a VALUES (1, 2);\nINSERT INTO a VALUES (3, 4);\n",
                 {{"a", 2, 2, {"x", "z"}}, {"b", 0, 1, {"y"}}}},
        // What sqlite3 writes: a quoted name with a blank, and the AUTOINCREMENT
        // counter's row for sqlite_sequence, which is no row of the table.
        DumpCase{"SqliteDumpWithQuotedNameAndSequence",
                 "PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\n"
                 "CREATE TABLE IF NOT EXISTS \"book list\"(id INTEGER PRIMARY KEY AUTOINCREMENT, \"first name\" TEXT, "
                 "[year] INT);\n"
                 "INSERT INTO \"book list\" VALUES(1,'It''s (1)',1999);\nINSERT INTO \"book list\" VALUES(2,'b;c',2001);\n"
                 "DELETE FROM sqlite_sequence;\nINSERT INTO sqlite_sequence VALUES('book list',2);\nCOMMIT;\n",
                 {{"book list", 2, 3, {"id", "first name", "year"}}}},
        // Rows count for the table they name, whatever its case; a string that
        // runs over lines hides its lines; a trigger's body inserts nothing.
        DumpCase{"RowsCountForTheTableTheyName",
                 "INSERT INTO a VALUES (1);\nCREATE TABLE t (x);\r\nCREATE TABLE log (m);\n"
                 "insert into T values ('first\nINSERT INTO t VALUES (9);\n');\r\nINSERT INTO elsewhere VALUES (1);\r\n"
                 "CREATE TRIGGER tr AFTER INSERT ON t BEGIN\n  INSERT INTO log VALUES ('x');\nEND;\n"
                 "INSERT INTO log VALUES ('y');\n",
                 {{"t", 1, 1, {"x"}}, {"log", 1, 1, {"m"}}}},
        // MySQL: backquoted names, several rows per INSERT, backslash escapes.
        DumpCase{"MysqlExtendedInserts",
                 "/*!40101 SET NAMES utf8mb4 */;\nCREATE TABLE `order items` (\n  `id` int NOT NULL,\n"
                 "  `note` varchar(20),\n  PRIMARY KEY (`id`),\n  KEY `n` (`note`)\n) ENGINE=InnoDB;\n"
                 "INSERT INTO `order items` VALUES (1,'a\\'),(b'),(2,'(c)'),(3,NULL);\n",
                 {{"order items", 3, 2, {"id", "note"}}}},
        // PostgreSQL: a qualified name and the rows of a COPY.
        DumpCase{"PostgresCopy",
                 "CREATE TABLE public.books (\n    id integer NOT NULL,\n    title text\n);\n"
                 "COPY public.books (id, title) FROM stdin;\n1\tDune\n2\tEmma\n\\.\n",
                 {{"books", 2, 2, {"id", "title"}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqlDumpFailures, NoTablesAndBinaryData) {
  test::ScratchFiles files;
  EXPECT_EQ(loadDatabase(files.write("views.sql", "CREATE VIEW v AS SELECT 1;\nINSERT INTO v VALUES (1);\n")).error,
            "No tables found in SQL dump.");
  EXPECT_EQ(loadDatabase(files.write("empty.sql", "")).error, "No tables found in SQL dump.");
  const DatabaseResult binary = loadDatabase(files.write("binary.sql", QByteArray("CREATE TABLE t (\0\xe9);\n", 23)));
  ASSERT_TRUE(binary.error);
  EXPECT_EQ(*binary.error, "Failed to parse SQL dump: Invalid UTF-8 data at byte 17.");
}

}  // namespace
}  // namespace korvel::database_preview
