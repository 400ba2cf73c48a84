#pragma once

// The erase panel of "DATA & CLEANUP": four stores to erase (all ticked at
// first), a line saying what always stays, and the button that asks once and
// then runs the erasure (`eraseSelectedMemory`): the engine halted, the
// chosen stores deleted and scrubbed from their files, the engine booted
// again.

#include <QAbstractButton>
#include <QFuture>
#include <QPointer>
#include <QWidget>

class QDialog;
class QLabel;

namespace korvel {

class ProviderContainer;
class SettingsDangerButton;

// One dense checkbox line: the box before its bold label, red while ticked.
class WipeCheckbox : public QAbstractButton {
  Q_OBJECT
 public:
  explicit WipeCheckbox(const QString& label, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class NuclearWipePanel : public QWidget {
  Q_OBJECT
 public:
  explicit NuclearWipePanel(ProviderContainer& container, QWidget* parent = nullptr);

  bool clearClips() const;
  bool clearVectorIndex() const;
  bool clearTelemetry() const;
  bool clearQuarantine() const;
  bool isWiping() const { return wiping_; }
  const QList<WipeCheckbox*>& checkboxes() const { return boxes_; }
  // What always stays, in words.
  QString keptText() const;
  SettingsDangerButton* eraseButton() const { return erase_; }
  // The confirmation dialog while it is open.
  QDialog* confirmDialog() const { return dialog_; }

  // Asks, then erases; finishes when the panel is idle again.
  QFuture<void> confirmAndWipe();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void setWiping(bool wiping);
  // The heading in the red shade that reads on the panel's tint.
  void colorHeading();
  QWidget* headingIcon_ = nullptr;
  QWidget* headingTitle_ = nullptr;
  ProviderContainer& container_;
  QList<WipeCheckbox*> boxes_;
  QLabel* kept_ = nullptr;
  SettingsDangerButton* erase_;
  QDialog* dialog_ = nullptr;
  QPointer<QWidget> refocus_;
  bool wiping_ = false;
};

}  // namespace korvel
