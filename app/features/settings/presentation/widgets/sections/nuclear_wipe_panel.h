#pragma once

// The erase panel of "DATA & CLEANUP": four stores to erase (all ticked at
// first), and the button that asks once and then runs the engine client's
// wipe, which halts the engine, deletes the chosen stores and boots it again.

#include <QAbstractButton>
#include <QFuture>
#include <QPointer>
#include <QWidget>

class QDialog;

namespace korvel {

class KorvelDatabase;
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
  NuclearWipePanel(KorvelDatabase* database, QWidget* parent = nullptr);

  bool clearClips() const;
  bool clearVectorIndex() const;
  bool clearTelemetry() const;
  bool clearQuarantine() const;
  bool isWiping() const { return wiping_; }
  const QList<WipeCheckbox*>& checkboxes() const { return boxes_; }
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
  KorvelDatabase* database_;
  QList<WipeCheckbox*> boxes_;
  SettingsDangerButton* erase_;
  QDialog* dialog_ = nullptr;
  QPointer<QWidget> refocus_;
  bool wiping_ = false;
};

}  // namespace korvel
