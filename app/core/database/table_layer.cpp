/*
 * Renders column and table definitions as SQLite statements, checks values against them, and
 * converts values between C++ types and their stored, JSON and text forms. The readers accept more
 * than the declared type, since an SQLite column may hold a value of another storage class, but
 * they throw on NULL, so a nullable column has to be tested before reading. Times are stored as
 * whole epoch seconds, while JSON carries milliseconds.
 */
#include "core/database/table_layer.h"

#include <QHash>

#include <cmath>
#include <typeinfo>

namespace korvel {

// Finds the first column of exactly this name. A missing column throws, whereas a NULL in a
// present one is returned as a value, so a misspelt name is not mistaken for NULL.
const SqlValue& SqlRow::value(const QString& name) const {
  if (names_) {
    const qsizetype index = names_->indexOf(name);
    if (index >= 0) return values_.at(static_cast<size_t>(index));
  }
  throw std::runtime_error("result has no column " + name.toStdString());
}

namespace {

const char* sqlType(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::text: return "TEXT";
    case ColumnKind::real: return "REAL";
    case ColumnKind::integer:
    case ColumnKind::flag:
    case ColumnKind::time: return "INTEGER";
  }
  return "TEXT";
}

QString failureMessage(const QString& subject, const std::vector<ValidationFailure>& failures) {
  QString message = QStringLiteral("Sorry, ") + subject + QStringLiteral(" cannot be used for that because: \n");
  for (const ValidationFailure& f : failures) message += QStringLiteral("• ") + f.field + QStringLiteral(": ") + f.message + '\n';
  return message;
}

}  // namespace

QString ColumnDefinition::render() const {
  QString sql = '"' + name + "\" " + sqlType(kind) + (nullable ? " NULL" : " NOT NULL");
  if (hasDefault()) {
    // Constants are written as they are; an expression goes in parentheses.
    sql += defaultSql == QLatin1String(kCurrentTimeDefault) ? " DEFAULT (" + defaultSql + ")" : " DEFAULT " + defaultSql;
  }
  if (!constraint.isEmpty()) sql += ' ' + constraint;
  return sql;
}

InvalidDataException::InvalidDataException(const QString& subject, std::vector<ValidationFailure> failures)
    : std::runtime_error(failureMessage(subject, failures).toStdString()), failures_(std::move(failures)) {}

TableInfo::TableInfo(QString name, std::vector<ColumnDefinition> columns, QStringList primaryKey)
    : name_(std::move(name)), columns_(std::move(columns)), primaryKey_(std::move(primaryKey)) {}

const ColumnDefinition* TableInfo::column(const QString& name) const {
  for (const ColumnDefinition& c : columns_)
    if (c.name == name) return &c;
  return nullptr;
}

QString TableInfo::createStatement() const {
  QStringList parts;
  bool hasAutoIncrement = false;
  for (const ColumnDefinition& c : columns_) {
    parts << c.render();
    hasAutoIncrement = hasAutoIncrement || c.autoIncrement;
  }
  QString sql = "CREATE TABLE IF NOT EXISTS \"" + name_ + "\" (" + parts.join(", ");
  // SQLite accepts AUTOINCREMENT only in a column's own PRIMARY KEY clause and allows one primary
  // key per table, so the table-level clause is left out when a column has it.
  if (!primaryKey_.isEmpty() && !hasAutoIncrement) {
    QStringList quoted;
    for (const QString& k : primaryKey_) quoted << '"' + k + '"';
    sql += ", PRIMARY KEY (" + quoted.join(", ") + ')';
  }
  return sql + ");";
}

// SQLite refuses to add a NOT NULL column without a non-null default, so such a column needs one
// in its definition.
QString TableInfo::addColumnStatement(const QString& columnName) const {
  const ColumnDefinition* c = column(columnName);
  if (!c) throw std::logic_error("unknown column " + columnName.toStdString());
  return "ALTER TABLE \"" + name_ + "\" ADD COLUMN " + c->render() + ';';
}

// Collects every failure instead of stopping at the first. A NULL given for a NOT NULL column
// fails on insert and update alike; a column not given fails only on insert, as an update leaves
// it untouched. Names that match no column are passed over.
std::vector<ValidationFailure> TableInfo::validateIntegrity(const ColumnMap& values, bool isInserting) const {
  std::vector<ValidationFailure> failures;
  for (const ColumnDefinition& c : columns_) {
    const SqlValue* given = nullptr;
    for (const auto& [name, value] : values) {
      if (name == c.name) {
        given = &value;
        break;
      }
    }
    if (given) {
      if (isNull(*given) && !c.nullable) failures.push_back({c.fieldName, QString::fromUtf8(kNotNullableMessage)});
    } else if (isInserting && c.requiredOnInsert()) {
      failures.push_back({c.fieldName, QString::fromUtf8(kRequiredMessage)});
    }
  }
  return failures;
}

size_t qHash(const TableInfo& table, size_t seed) { return ::qHash(table.aliasedName(), seed); }

// ---- stored forms ----

SqlValue toSql(const QString& v) { return v; }
SqlValue toSql(qint64 v) { return v; }
SqlValue toSql(int v) { return static_cast<qint64>(v); }
SqlValue toSql(double v) { return v; }
SqlValue toSql(bool v) { return static_cast<qint64>(v ? 1 : 0); }
// Drops the milliseconds: 1700000000750 ms is stored as 1700000000 and reads back as 1700000000000
// ms.
SqlValue toSql(const QDateTime& v) { return static_cast<qint64>(v.toSecsSinceEpoch()); }

QString readText(const SqlValue& v) {
  if (const auto* s = std::get_if<QString>(&v)) return *s;
  if (const auto* i = std::get_if<qint64>(&v)) return QString::number(*i);
  // Seventeen significant digits are enough to get the same double back from the text.
  if (const auto* d = std::get_if<double>(&v)) return QString::number(*d, 'g', 17);
  throw std::runtime_error("NULL where a text was expected");
}

// Reals are cut toward zero (2.9 gives 2, -2.9 gives -2). Text must be a whole number apart from
// surrounding spaces: " 42 " gives 42, but "4.5" throws although the real 4.5 gives 4.
qint64 readInteger(const SqlValue& v) {
  if (const auto* i = std::get_if<qint64>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) {
    // Converting NaN or infinity to an integer is undefined, so they are stopped before the cast.
    if (!std::isfinite(*d)) throw std::runtime_error("stored real is not a finite number");
    return static_cast<qint64>(std::trunc(*d));
  }
  if (const auto* s = std::get_if<QString>(&v)) {
    bool ok = false;
    const qint64 parsed = s->trimmed().toLongLong(&ok);
    if (!ok) throw std::runtime_error("stored text is not an integer: " + s->left(40).toStdString());
    return parsed;
  }
  throw std::runtime_error("NULL where an integer was expected");
}

double readReal(const SqlValue& v) {
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* i = std::get_if<qint64>(&v)) return static_cast<double>(*i);
  if (const auto* s = std::get_if<QString>(&v)) {
    bool ok = false;
    const double parsed = s->trimmed().toDouble(&ok);
    if (!ok) throw std::runtime_error("stored text is not a number: " + s->left(40).toStdString());
    return parsed;
  }
  throw std::runtime_error("NULL where a real was expected");
}

// Goes through readInteger, so any non-zero integer is true, a real 0.5 is cut to 0 and false, and
// the text "true" throws.
bool readFlag(const SqlValue& v) { return readInteger(v) != 0; }

QDateTime timeFromSeconds(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime); }

// Built from whole seconds so that a time taken now equals the same time after it has been stored
// and read back.
QDateTime currentTime() { return timeFromSeconds(QDateTime::currentSecsSinceEpoch()); }

QDateTime readTime(const SqlValue& v) { return timeFromSeconds(readInteger(v)); }

// ---- JSON forms ----

OrderedJson jsonOf(const QString& v) { return v.toStdString(); }
OrderedJson jsonOf(qint64 v) { return static_cast<std::int64_t>(v); }
OrderedJson jsonOf(double v) { return v; }
OrderedJson jsonOf(bool v) { return v; }
// Milliseconds, unlike toSql; the two numbers for one time must not be interchanged.
OrderedJson jsonOf(const QDateTime& v) { return static_cast<std::int64_t>(v.toMSecsSinceEpoch()); }

// ---- text forms ----

QString textOf(const QString& v) { return v; }
QString textOf(qint64 v) { return QString::number(v); }
QString textOf(double v) {
  QString text = QString::number(v, 'g', 17);
  // Keeps a whole real recognisable as a real: 3 becomes "3.0". "1e+20" already shows it by its
  // exponent, and infinity and NaN are left as they are.
  if (std::isfinite(v) && !text.contains('.') && !text.contains('e')) text += QStringLiteral(".0");
  return text;
}
QString textOf(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString textOf(const QDateTime& v) { return v.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }

// With prefix "c" and column "id" the row is asked for "c.id", so a query using prefixes must name
// its result columns that way. The reference points into the row and must not outlive it.
const SqlValue& columnOf(const SqlRow& row, const QString& prefix, const char* column) {
  if (prefix.isEmpty()) return row.value(QString::fromLatin1(column));
  return row.value(prefix + '.' + QString::fromLatin1(column));
}

void throwNullColumn(const char* table, const char* column) {
  throw std::runtime_error(std::string("NULL in the NOT NULL column ") + table + "." + column);
}

}  // namespace korvel
