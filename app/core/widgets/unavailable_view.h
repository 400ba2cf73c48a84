#pragma once

// Stands in for a view whose subsystem is not part of this build yet. It says
// so plainly and offers nothing that could look like working.

#include <QString>
#include <QWidget>

namespace korvel {

class UnavailableView : public QWidget {
  Q_OBJECT
 public:
  explicit UnavailableView(const QString& what, QWidget* parent = nullptr);
};

}  // namespace korvel
