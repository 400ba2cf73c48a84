/*
 * Shows one wrapped sentence, such as "Maps is not available yet." when `what` is "Maps", held in
 * the vertical middle by equal stretches above and below.
 */
#include "core/widgets/unavailable_view.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvel {

UnavailableView::UnavailableView(const QString& what, QWidget* parent) : QWidget(parent) {
  setObjectName("UnavailableView");
  auto* v = new QVBoxLayout(this);
  auto* label = new QLabel(what + QStringLiteral(" is not available yet."), this);
  label->setObjectName("unavailableText");
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  // Muted text that follows the theme.
  label->setForegroundRole(QPalette::PlaceholderText);
  v->addStretch(1);
  v->addWidget(label);
  v->addStretch(1);
}

}  // namespace korvel
