/*
 * Replaces a damaged library with a fresh one and carries over the rows that can still be read.
 * The damaged file is renamed first, because the fresh library takes its path; reading then works
 * on copies in a scratch folder, or on the renamed file opened as immutable when no copy can be
 * made. A first pass reads the library as it stands, and a second, for a log with a break in it,
 * adds rows the first one lacked. What happened is gathered in one LibraryRecovery report, which
 * is afterwards turned into sentences for the user.
 */
#include "core/database/library_recovery.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include <stdexcept>

#include "core/database/database_connection.h"
#include "core/database/wal_log.h"
#include "core/platform/app_paths.h"
#include "core/utils/logger.h"

namespace korvel {
namespace {

// SQLite finds these files by the library's name plus the suffix, so they must be renamed, copied
// or removed along with it.
const QStringList kLibraryLogSuffixes{QStringLiteral("-wal"), QStringLiteral("-shm")};

// `korvel_event_log.damaged-20250301-140509.sqlite` beside the library; a
// second damage within the same second gets a number.
QString asideName(const QString& path) {
  const QFileInfo info(path);
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  // The first candidate has no number; if it is taken, the next one ends in "-2", then "-3".
  for (int n = 1;; ++n) {
    const QString suffix = n == 1 ? QString() : QStringLiteral("-%1").arg(n);
    const QString candidate = info.dir().filePath(info.completeBaseName() + QStringLiteral(".damaged-") + stamp +
                                                  suffix + '.' + info.suffix());
    if (!QFile::exists(candidate)) return candidate;
  }
}

// Renames the file and its log files; the bytes are not touched.
QString moveAside(const QString& path) {
  const QString aside = asideName(path);
  // The library is renamed before its logs, so a failure here leaves all of them where they were.
  if (!QFile::rename(path, aside)) throw std::runtime_error("the damaged library could not be moved aside");
  for (const QString& suffix : kLibraryLogSuffixes) {
    if (QFile::exists(path + suffix) && !QFile::rename(path + suffix, aside + suffix)) {
      // A log that stays would be replayed into the fresh library.
      QFile::remove(path + suffix);
    }
  }
  return aside;
}

// A copy of the damaged file (and its log, unless `log` says another) for
// SQLite to read, since reading may replay the log into the file. None when
// the copy cannot be made (a full disk).
std::optional<QString> workingCopy(const QString& aside, const QString& folder, const QString& name,
                                   const std::optional<QString>& log = std::nullopt) {
  const QString copy = folder + '/' + name;
  // QFile::copy does not overwrite, and a leftover log would be read as part of the new copy.
  QFile::remove(copy);
  QFile::remove(copy + QStringLiteral("-wal"));
  QFile::remove(copy + QStringLiteral("-shm"));
  if (!QFile::copy(aside, copy)) return std::nullopt;
  // The copy inherits the permissions of its source. A read-only one could not take the header
  // repair or the replay of the log.
  QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const QString sourceLog = log.value_or(aside + QStringLiteral("-wal"));
  // A missing log is fine, but one that exists and cannot be copied voids the copy, which would
  // otherwise lack the changes held there.
  if (QFile::exists(sourceLog) && !QFile::copy(sourceLog, copy + QStringLiteral("-wal"))) return std::nullopt;
  return copy;
}

// The page size the damaged header names, else the usual one.
int damagedPageSize(const LibraryFileCheck& check) { return check.pageSize ? check.pageSize : 4096; }

QString clipCountWords(qint64 n) {
  return n == 1 ? QStringLiteral("1 clip") : QStringLiteral("%1 clips").arg(QLocale().toString(n));
}

// What the tables hold, in the user's words.
QString tableContentsWords(const QString& table) {
  // Several tables share a word: synthesis_blocks and synthesis_exports are both "briefs", so a
  // caller that lists them has to drop repeats. A table not known here goes by its own name.
  if (table == QLatin1String("clip_events")) return QStringLiteral("clips");
  if (table.startsWith(QLatin1String("collection"))) return QStringLiteral("folders");
  if (table.startsWith(QLatin1String("synthesis"))) return QStringLiteral("briefs");
  if (table == QLatin1String("notebooks") || table == QLatin1String("research_profiles"))
    return QStringLiteral("notebooks");
  if (table == QLatin1String("saved_searches")) return QStringLiteral("saved searches");
  if (table == QLatin1String("url_metadata")) return QStringLiteral("link details");
  if (table.startsWith(QLatin1String("halvex"))) return QStringLiteral("keywords");
  if (table == QLatin1String("folder_permissions")) return QStringLiteral("folder access");
  if (table == QLatin1String("user_overrides")) return QStringLiteral("your corrections");
  return table;
}

}  // namespace

// Returns the fresh connection, owned by the caller, and fills `report`. It throws when the
// damaged file cannot be moved or the fresh library cannot be opened; a std::exception while the
// damaged file is being read is logged and noted in the report instead.
std::unique_ptr<DatabaseConnection> recoverLibrary(
    const QString& path, const LibraryFileCheck& check,
    const std::function<std::unique_ptr<DatabaseConnection>()>& openFresh, LibraryRecovery& report) {
  report.findings = check.findings;
  logger().error("The library file is damaged (" + check.findings.join(QStringLiteral("; ")) +
                 "); moving it aside and carrying over what can be read.");
  // Must come before openFresh, which would otherwise meet the damaged file at the same path.
  report.damagedFile = moveAside(path);
  std::unique_ptr<DatabaseConnection> fresh;
  try {
    fresh = openFresh();
  } catch (...) {
    // No fresh library: the damaged one goes back to where it was, untouched.
    QFile::remove(path);
    // Whatever the failed opening left behind is removed first, since QFile::rename does not
    // replace an existing file.
    for (const QString& suffix : kLibraryLogSuffixes) QFile::remove(path + suffix);
    QFile::rename(report.damagedFile, path);
    for (const QString& suffix : kLibraryLogSuffixes) QFile::rename(report.damagedFile + suffix, path + suffix);
    throw;
  }

  const QString work = QFileInfo(path).dir().filePath(QStringLiteral(".korvel-salvage"));
  // Leftovers of an interrupted recovery are cleared before the folder is used.
  QDir(work).removeRecursively();
  AppPaths::ensurePrivateDir(work);
  SalvageOutcome& outcome = report.salvage;
  try {
    std::optional<QString> copy = workingCopy(report.damagedFile, work, QStringLiteral("replayed.sqlite"));
    // The repair changes the copy, not the kept file. If it fails the copy is given up, and the
    // damaged header also rules out reading in place.
    if (copy && check.headerDamaged && !repairLibraryHeader(*copy, QFile::exists(*copy + QStringLiteral("-wal"))))
      copy.reset();
    if (copy) {
      salvageInto(fresh->handle(), *copy, SalvagePass::first, outcome);
    } else if (!check.headerDamaged) {
      // No room for a copy: the damaged file is read in place, read-only,
      // without its log (which SQLite would otherwise write into it).
      QString address = QUrl::fromLocalFile(report.damagedFile).toString(QUrl::FullyEncoded);
      // SQLite takes an immutable file without locks and ignores its log. The encoded address
      // keeps a "?" in a folder name from being read as the start of the options.
      salvageInto(fresh->handle(), address + QStringLiteral("?immutable=1"), SalvagePass::first, outcome);
    } else {
      // Nothing was read, so the clips are listed as lost. Unless the sealed log yields rows
      // below, this entry makes the report say that nothing was readable.
      outcome.tablesLost << QStringLiteral("clip_events");
    }
    // Emptying the folder frees the room of the first copy before a second one is made.
    QDir(work).removeRecursively();
    AppPaths::ensurePrivateDir(work);
    if (check.logDamaged) {
      // The log again, every frame of its generation sealed afresh: the
      // commits behind the break, for the rows the first reading lacks.
      const QString sealed = work + QStringLiteral("/sealed.log");
      // The log's frames are as long as a page plus their header, so the page size has to be known
      // to walk them.
      if (rewriteSealed(report.damagedFile + QStringLiteral("-wal"), damagedPageSize(check), sealed)) {
        std::optional<QString> newer = workingCopy(report.damagedFile, work, QStringLiteral("sealed.sqlite"), sealed);
        if (newer && (!check.headerDamaged || repairLibraryHeader(*newer, true)))
          salvageInto(fresh->handle(), *newer, SalvagePass::addMissing, outcome);
      }
    }
  } catch (const std::exception& e) {
    logger().error("The damaged library could not be read: " + QString::fromUtf8(e.what()));
    report.nothingReadable = true;
  }
  // Runs once, after both passes, and also when reading broke off with an exception.
  finishSalvage(fresh->handle(), outcome);
  QDir(work).removeRecursively();
  // No rows alone is no proof of damage, as the library may have been empty; a lost table has to
  // come with it.
  report.nothingReadable = report.nothingReadable || (outcome.rowsSaved == 0 && outcome.tablesLost.size() > 0);
  logger().warning(QStringLiteral("Library salvage: %1 clips saved (%2 expected), %3 rows in all, %4 unreadable "
                                  "places, %5 rows without their parent dropped, tables lost: %6")
                       .arg(outcome.clipsSaved)
                       .arg(outcome.clipsExpected ? QString::number(*outcome.clipsExpected) : QStringLiteral("?"))
                       .arg(outcome.rowsSaved)
                       .arg(outcome.unreadableParts)
                       .arg(outcome.orphansDropped)
                       .arg(outcome.tablesLost.isEmpty() ? QStringLiteral("none") : outcome.tablesLost.join(", ")));
  return fresh;
}

// The first branch that fits gives the sentence about the clips, so their order matters. Later
// sentences add other losses, an early stop and the place of the damaged file.
QString describeRecovery(const LibraryRecovery& recovery) {
  const SalvageOutcome& s = recovery.salvage;
  // Zero here means either no clips or an unknown number, so branches that must tell them apart
  // test clipsExpected itself.
  const qint64 expected = s.clipsExpected.value_or(0);
  QStringList sentences;
  sentences << QStringLiteral("Korvel found its library damaged (%1) and started a fresh one, where it goes on "
                              "saving your copies.")
                   .arg(recovery.findings.isEmpty() ? QStringLiteral("some of its pages cannot be read")
                                                    : recovery.findings.join(QStringLiteral("; ")));
  if (recovery.nothingReadable) {
    sentences << QStringLiteral("Nothing could be read from the damaged file.");
  } else if (s.clipsSaved == 0 && (s.tablesLost.contains(QStringLiteral("clip_events")) || expected > 0)) {
    // Not "carried over 0 of your 30 clips", nor a list naming the clips apart.
    sentences << (expected == 1   ? QStringLiteral("Your 1 clip could not be read.")
                  : expected > 1 ? QStringLiteral("None of your %1 could be read.").arg(clipCountWords(expected))
                                 : QStringLiteral("None of your clips could be read."));
  } else if (s.clipsExpected && *s.clipsExpected > s.clipsSaved) {
    // With 30 expected and 28 saved this reads "It carried over 28 of your 30 clips; 2 could not
    // be read."
    const qint64 lost = *s.clipsExpected - s.clipsSaved;
    sentences << QStringLiteral("It carried over %1 of your %2; %3 could not be read.")
                     .arg(QLocale().toString(s.clipsSaved), clipCountWords(*s.clipsExpected),
                          lost == 1 ? QStringLiteral("1") : QLocale().toString(lost));
  } else if (s.clipsSaved == 0) {
    // Reached when no clips were expected, or their number is unknown, and clip_events is not
    // among the lost tables.
    sentences << QStringLiteral("No clips were carried over.");
  } else if (!s.anythingLost()) {
    sentences << (s.clipsSaved == 1 ? QStringLiteral("It carried over your 1 clip; nothing was lost.")
                                    : QStringLiteral("It carried over all %1; nothing was lost.")
                                          .arg(clipCountWords(s.clipsSaved)));
  } else if (s.clipsExpected && expected == s.clipsSaved) {
    // Every clip came over, but something else did not (said below).
    sentences << QStringLiteral("It carried over all %1.").arg(clipCountWords(s.clipsSaved));
  } else {
    // Left for an unknown total, or one lower than the number saved, when something was lost: no
    // "all" can be claimed.
    sentences << QStringLiteral("It carried over %1.").arg(clipCountWords(s.clipsSaved));
  }
  if (!recovery.nothingReadable) {
    // Clips are skipped because the sentence above covers them, and each kind is named once
    // however many of its tables were lost.
    QStringList lostKinds;
    for (const QString& table : s.tablesLost)
      if (table != QLatin1String("clip_events") && !lostKinds.contains(tableContentsWords(table)))
        lostKinds << tableContentsWords(table);
    if (!lostKinds.isEmpty()) {
      sentences << QStringLiteral("These could not be read at all: %1.").arg(lostKinds.join(QStringLiteral(", ")));
    } else if (s.anythingLost() && s.clipsSaved > 0 && !(s.clipsExpected && *s.clipsExpected > s.clipsSaved)) {
      // When all expected clips came over, the wording leaves clips out, so as not to contradict
      // the sentence before it.
      const bool everyClip = s.clipsExpected && expected == s.clipsSaved;
      sentences << (everyClip ? QStringLiteral("Some folders, briefs or other details in the damaged parts of the file "
                                               "could not be read.")
                              : QStringLiteral("Some clips, folders or briefs in the damaged parts of the file could "
                                               "not be read."));
    }
  }
  // The text in `interrupted` is set between two sentences, so it has to be a full sentence with
  // its own full stop.
  if (s.interrupted)
    sentences << QStringLiteral("Carrying them over stopped early: %1 The rest are still in the damaged file.")
                     .arg(*s.interrupted);
  sentences << QStringLiteral("The damaged file is kept, untouched, as %1.")
                   .arg(QDir::toNativeSeparators(recovery.damagedFile));
  return sentences.join(QLatin1Char(' '));
}

}  // namespace korvel
