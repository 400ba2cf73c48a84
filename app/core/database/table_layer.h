#pragma once

// The typed table layer: column definitions and their SQL rendering, the
// stored forms of values, optional values of companions, validation before a
// write, and the row of a result set. The table, row and companion classes of
// every table (korvel_tables.g.h) are built on these pieces.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

#include "core/utils/json.h"

namespace korvel {

// One SQL value: NULL, a 64-bit integer, a real or a text.
using SqlValue = std::variant<std::monostate, qint64, double, QString>;
using SqlArgs = std::vector<SqlValue>;

inline bool isNull(const SqlValue& value) { return std::holds_alternative<std::monostate>(value); }

// Column name to value, in column order.
using ColumnMap = std::vector<std::pair<QString, SqlValue>>;

// One row of a result set: the column names (shared by every row of the set)
// and the values.
class SqlRow {
 public:
  SqlRow() = default;
  SqlRow(std::shared_ptr<const QStringList> names, std::vector<SqlValue> values)
      : names_(std::move(names)), values_(std::move(values)) {}

  int size() const { return static_cast<int>(values_.size()); }
  const QStringList& names() const { return *names_; }
  const SqlValue& at(int index) const { return values_.at(static_cast<size_t>(index)); }
  // The first column of that name; throws when the result has none.
  const SqlValue& value(const QString& name) const;
  bool contains(const QString& name) const { return names_ && names_->contains(name); }

 private:
  std::shared_ptr<const QStringList> names_;
  std::vector<SqlValue> values_;
};

enum class ColumnKind { text, integer, real, flag, time };

// The SQL text of the current-time default: whole Unix seconds as SQLite computes them.
inline constexpr const char* kCurrentTimeDefault = "CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)";

struct ColumnDefinition {
  QString name;         // SQL name, snake case
  QString tableName;    // owning table
  bool nullable = false;
  ColumnKind kind = ColumnKind::text;
  QString defaultSql;   // empty: no default
  QString constraint;   // empty: none
  bool autoIncrement = false;
  QString fieldName;    // lower camel case

  bool hasDefault() const { return !defaultSql.isEmpty(); }
  // NOT NULL, no default and not autoincrement: an insert must give it.
  bool requiredOnInsert() const { return !nullable && !hasDefault() && !autoIncrement; }
  // `"name" TYPE NOT NULL DEFAULT ... CONSTRAINT`
  QString render() const;
};

struct ValidationFailure {
  QString field;
  QString message;
};

inline constexpr const char* kNotNullableMessage =
    "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.";
inline constexpr const char* kRequiredMessage = "This value was required, but isn't present";

// A write refused before any SQL ran.
class InvalidDataException : public std::runtime_error {
 public:
  InvalidDataException(const QString& subject, std::vector<ValidationFailure> failures);
  const std::vector<ValidationFailure>& failures() const { return failures_; }

 private:
  std::vector<ValidationFailure> failures_;
};

// Describes one table: its name, columns and key. Immutable and shared.
class TableInfo {
 public:
  TableInfo(QString name, std::vector<ColumnDefinition> columns, QStringList primaryKey);
  virtual ~TableInfo() = default;
  TableInfo(const TableInfo&) = delete;
  TableInfo& operator=(const TableInfo&) = delete;

  const QString& aliasedName() const { return name_; }
  const std::vector<ColumnDefinition>& columns() const { return columns_; }
  const QStringList& primaryKey() const { return primaryKey_; }
  const ColumnDefinition* column(const QString& name) const;

  // `CREATE TABLE IF NOT EXISTS "name" (...);`
  QString createStatement() const;
  // `ALTER TABLE "name" ADD COLUMN ...;`
  QString addColumnStatement(const QString& columnName) const;

  std::vector<ValidationFailure> validateIntegrity(const ColumnMap& values, bool isInserting = false) const;

  bool operator==(const TableInfo& other) const { return typeid(*this) == typeid(other) && name_ == other.name_; }

 private:
  QString name_;
  std::vector<ColumnDefinition> columns_;
  QStringList primaryKey_;
};

size_t qHash(const TableInfo& table, size_t seed = 0);

// An optional value of a companion: absent, or present with a value that may be null.
template <class T>
class Value {
 public:
  Value() = default;
  Value(T value) : present_(true), value_(std::move(value)) {}  // NOLINT: implicit by design
  Value(std::optional<T> value) : present_(true), value_(std::move(value)) {}  // NOLINT
  Value(std::nullopt_t) : present_(true) {}  // NOLINT: a present null
  template <class U = T, std::enable_if_t<std::is_same_v<U, QString>, int> = 0>
  Value(const char* text) : present_(true), value_(QString::fromUtf8(text)) {}  // NOLINT

  static Value absent() { return Value(); }

  bool present() const { return present_; }
  const std::optional<T>& value() const { return value_; }
  bool operator==(const Value& other) const = default;

 private:
  bool present_ = false;
  std::optional<T> value_;
};

// ---- stored forms ----

SqlValue toSql(const QString& v);
SqlValue toSql(qint64 v);
SqlValue toSql(int v);
SqlValue toSql(double v);
SqlValue toSql(bool v);
SqlValue toSql(const QDateTime& v);
template <class T>
SqlValue toSql(const std::optional<T>& v) {
  return v ? toSql(*v) : SqlValue{};
}

// Reads a stored value by column kind; throws when it cannot be converted.
QString readText(const SqlValue& v);
qint64 readInteger(const SqlValue& v);
double readReal(const SqlValue& v);
bool readFlag(const SqlValue& v);
QDateTime readTime(const SqlValue& v);

// A point in time from whole Unix seconds, in the local time zone.
QDateTime timeFromSeconds(qint64 seconds);
// The current time, whole seconds.
QDateTime currentTime();

// ---- JSON forms ----

OrderedJson jsonOf(const QString& v);
OrderedJson jsonOf(qint64 v);
OrderedJson jsonOf(double v);
OrderedJson jsonOf(bool v);
OrderedJson jsonOf(const QDateTime& v);  // milliseconds since the epoch
template <class T>
OrderedJson jsonOf(const std::optional<T>& v) {
  return v ? jsonOf(*v) : OrderedJson(nullptr);
}

// ---- text forms (logs and error messages only) ----

QString textOf(const QString& v);
QString textOf(qint64 v);
QString textOf(double v);
QString textOf(bool v);
QString textOf(const QDateTime& v);
template <class T>
QString textOf(const std::optional<T>& v) {
  return v ? textOf(*v) : QStringLiteral("null");
}
template <class T>
QString textOfValue(const Value<T>& v) {
  return v.present() ? QStringLiteral("Value(") + textOf(v.value()) + QStringLiteral(")")
                     : QStringLiteral("Value.absent()");
}

// ---- hashing of rows (consistent with their equality) ----

inline size_t hashCombine(size_t seed, size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}
template <class T>
size_t hashField(const T& v) {
  using ::qHash;
  return qHash(v);
}
template <class T>
size_t hashField(const std::optional<T>& v) {
  return v ? hashCombine(1, hashField(*v)) : 0;
}

// Adds `column` to `map` when the companion value is present.
template <class T>
void putIfPresent(ColumnMap& map, const char* column, const Value<T>& v) {
  if (v.present()) map.emplace_back(QString::fromLatin1(column), toSql(v.value()));
}
// Adds a row field; a null optional field is left out.
template <class T>
void putField(ColumnMap& map, const char* column, const T& v) {
  map.emplace_back(QString::fromLatin1(column), toSql(v));
}
template <class T>
void putField(ColumnMap& map, const char* column, const std::optional<T>& v) {
  if (v) map.emplace_back(QString::fromLatin1(column), toSql(*v));
}

// Reads a column of a result row for a row class: the key is the SQL name,
// or `prefix.name` with a prefix. A NULL in a NOT NULL column throws.
const SqlValue& columnOf(const SqlRow& row, const QString& prefix, const char* column);
[[noreturn]] void throwNullColumn(const char* table, const char* column);

template <class T>
T readAs(const SqlValue& v);
template <>
inline QString readAs<QString>(const SqlValue& v) { return readText(v); }
template <>
inline qint64 readAs<qint64>(const SqlValue& v) { return readInteger(v); }
template <>
inline double readAs<double>(const SqlValue& v) { return readReal(v); }
template <>
inline bool readAs<bool>(const SqlValue& v) { return readFlag(v); }
template <>
inline QDateTime readAs<QDateTime>(const SqlValue& v) { return readTime(v); }

template <class T>
T readRequired(const SqlRow& row, const QString& prefix, const char* table, const char* column) {
  const SqlValue& v = columnOf(row, prefix, column);
  if (isNull(v)) throwNullColumn(table, column);
  return readAs<T>(v);
}
template <class T>
std::optional<T> readOptional(const SqlRow& row, const QString& prefix, const char* column) {
  const SqlValue& v = columnOf(row, prefix, column);
  if (isNull(v)) return std::nullopt;
  return readAs<T>(v);
}

}  // namespace korvel
