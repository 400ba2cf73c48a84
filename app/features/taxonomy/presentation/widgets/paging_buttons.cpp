/*
 * Builds the paging buttons and their caption; the icon key is stored on each button as a
 * property, so that refreshPagingIcon can make the icon again from the button alone.
 */
#include "features/taxonomy/presentation/widgets/paging_buttons.h"

#include <QPushButton>

#include "core/widgets/shell_look.h"

namespace korvel {

QPushButton* makePagingButton(const QString& label, const QString& iconKey, QWidget* parent) {
  auto* button = new QPushButton(label, parent);
  button->setProperty("korvelButton", QStringLiteral("text"));
  button->setProperty("korvelIconKey", iconKey);
  button->setCursor(Qt::PointingHandCursor);
  refreshPagingIcon(button);
  return button;
}

// Expects a button from makePagingButton, which has set the key.
void refreshPagingIcon(QPushButton* button) {
  button->setIcon(shellIcon(button->property("korvelIconKey").toString(), shellAccent(button)));
}

QString topCaption(int shown, int total) { return QStringLiteral("Top %1 of %2").arg(shown).arg(total); }

}  // namespace korvel
