#pragma once

// The "Show more" and "Show all" text buttons under a paged list, with the
// caption "Top N of M" above it.

#include <QString>

class QPushButton;
class QWidget;

namespace korvel {

// A text button with a leading icon in the accent; the icon follows theme switches through `refreshPagingIcon`.
QPushButton* makePagingButton(const QString& label, const QString& iconKey, QWidget* parent);
void refreshPagingIcon(QPushButton* button);
QString topCaption(int shown, int total);

}  // namespace korvel
