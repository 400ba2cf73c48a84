#pragma once

// The question an export asks when the brief holds a secret: export it
// masked (the default), export it as it is, or cancel. The file is a plain
// file that anyone who gets it can read, so nothing secret is written
// without a word.

#include <QFuture>
#include <QList>
#include <QString>

#include "features/brief_studio/domain/services/brief_secrets.h"

class QWidget;

namespace korvel {

enum class SecretExportChoice { cancel, masked, asIs };

// "This brief holds a password in “Deploy notes”." and the like, naming up
// to two sections and counting the rest.
QString secretExportText(const QList<BriefSecret>& secrets);

// Opens the question over `window` and returns at once. Escape, Cancel or
// the box going with its window give `cancel`.
QFuture<SecretExportChoice> askSecretExport(QWidget* window, const QList<BriefSecret>& secrets);

}  // namespace korvel
