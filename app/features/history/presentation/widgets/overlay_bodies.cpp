/*
 * Each call builds a new widget that keeps no link to the search it reports on, so the caller
 * swaps one in by hand and picks the vertical margin that suits its overlay.
 */
#include "features/history/presentation/widgets/overlay_bodies.h"

#include <QHBoxLayout>
#include <QLabel>

#include "core/widgets/busy_spinner.h"
#include "core/widgets/ink_label.h"

namespace korvel {

QLabel* overlayErrorBody(const QString& message, const QFont& font, const QColor& ink, int verticalMargin,
                         QWidget* parent) {
  QLabel* text = inkLabel(QStringLiteral("Error: ") + message, font, ink, parent);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  text->setContentsMargins(24, verticalMargin, 24, verticalMargin);
  return text;
}

QWidget* overlayLoadingBody(int spinnerSize, int verticalMargin, QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, verticalMargin, 0, verticalMargin);
  auto* spinner = new BusySpinner(holder, spinnerSize);
  // Started here because the caller gets back only the holder, not the spinner.
  spinner->setRunning(true);
  row->addWidget(spinner, 0, Qt::AlignCenter);
  return holder;
}

}  // namespace korvel
