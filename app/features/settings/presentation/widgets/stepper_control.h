#pragma once

// The integer stepper of the settings: minus, the value with its unit, plus,
// and optionally the "Unlimited" pill (a value of 0). It stores nothing: each
// press emits the value to apply, and the owner sets the value it then holds.

#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;

namespace korvel {

class LimitModeButton;

struct StepperSpec {
  qint64 value = 0;
  qint64 min = 0;
  qint64 max = 0;
  qint64 step = 1;
  QString unit;
  bool allowUnlimited = false;
  // What the pill restores when leaving Unlimited; the minimum when none.
  std::optional<qint64> restoreValue;
};

// What the stepper shows for a spec and what each control would emit.
struct StepperView {
  bool unlimited = false;
  qint64 shown = 0;
  QString text;  // "50 KB" or "Unlimited"
  bool minusEnabled = false;
  bool plusEnabled = false;
  qint64 minusValue = 0;
  qint64 plusValue = 0;
  qint64 pillValue = 0;
  bool operator==(const StepperView&) const = default;
};

StepperView stepperView(const StepperSpec& spec);

class StepperControl : public QWidget {
  Q_OBJECT
 public:
  explicit StepperControl(StepperSpec spec, QWidget* parent = nullptr);

  void setValue(qint64 value);
  const StepperSpec& spec() const { return spec_; }
  StepperView view() const { return stepperView(spec_); }

  QAbstractButton* minusButton() const { return minus_; }
  QAbstractButton* plusButton() const { return plus_; }
  LimitModeButton* limitButton() const { return limit_; }
  QString valueText() const;

 Q_SIGNALS:
  void changed(qint64 value);

 private:
  void refresh();
  StepperSpec spec_;
  QAbstractButton* minus_;
  QAbstractButton* plus_;
  QLabel* value_;
  LimitModeButton* limit_ = nullptr;
};

}  // namespace korvel
