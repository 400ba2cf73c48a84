#pragma once

// The card of a file clip whose text the engine owes: while the file waits
// for the engine it says so; when the engine could not read the file it
// says that, with "Try Again". Hidden for every other clip, and it follows
// the clip's state while shown.

#include <QWidget>

#include "core/database/korvel_tables.g.h"

class QLabel;

namespace korvel {

class ClipFileTextStates;
class KorvelIconView;
class SecondaryActionButton;

class FileTextStateSection : public QWidget {
  Q_OBJECT
 public:
  FileTextStateSection(ClipFileTextStates& states, const ClipEvent& clip, QWidget* parent = nullptr);

  QString text() const;
  bool offersTryAgain() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void applyLook();

  ClipFileTextStates& states_;
  QString clipId_;
  KorvelIconView* waitingIcon_ = nullptr;
  KorvelIconView* unreadableIcon_ = nullptr;
  QLabel* text_ = nullptr;
  SecondaryActionButton* tryAgain_ = nullptr;
  bool unreadable_ = false;
};

}  // namespace korvel
