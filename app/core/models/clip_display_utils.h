#pragma once

// How a clip appears in lists: its title and the short age of its time.

#include <QDateTime>
#include <QLocale>
#include <QString>

#include "core/database/korvel_tables.g.h"

namespace korvel {

// The host (with port) of a link, the file name of a path, else the trimmed text.
QString getDisplayTitle(const ClipEvent& clip);

// "12min" below an hour, the clock time below a day, else the numeric month
// and day, in `locale` (the application's default locale when not given).
QString formatTimestamp(const QDateTime& time, const QDateTime& now = QDateTime::currentDateTime(),
                        const QLocale& locale = QLocale());

}  // namespace korvel
