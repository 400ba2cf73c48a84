/*
 * Lets the user move an integer up and down by a step, or switch it to unlimited. stepperView()
 * works out from a spec what is shown, which buttons are live and what each would emit, and
 * StepperControl puts that into its widgets. A press leaves the spec alone, so the display moves
 * only when the owner calls setValue(), which refreshes it.
 */
#include "features/settings/presentation/widgets/stepper_control.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>

#include "core/icons/korvel_icons.h"
#include "core/theme/korvel_theme_host.h"
#include "features/settings/presentation/widgets/settings_building_blocks.h"

namespace korvel {

namespace {

// A round icon button of the stepper; grey while disabled.
class StepButton : public QAbstractButton {
 public:
  StepButton(QString key, const QString& name, QWidget* parent) : QAbstractButton(parent), key_(std::move(key)) {
    setAccessibleName(name);
    setToolTip(name);
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = isEnabled() ? accentInk(this)
                                     : withOpacity(palette().color(QPalette::WindowText), 0.25);
    if (isEnabled() && (underMouse() || hasFocus())) {
      p.setPen(Qt::NoPen);
      p.setBrush(korvelColors(this).hoverFill);
      p.drawEllipse(QRectF(rect()));
    }
    p.drawImage(QRectF(4, 4, 20, 20), KorvelIcons::render(key_, 20, color, devicePixelRatioF()));
  }

 private:
  QString key_;
};

}  // namespace

StepperView stepperView(const StepperSpec& s) {
  StepperView v;
  // Zero means unlimited only if the spec allows it; otherwise it is clamped like other numbers.
  v.unlimited = s.allowUnlimited && s.value == 0;
  // std::clamp needs min to be no greater than max. A value out of range is shown clamped while
  // the spec keeps it as given.
  v.shown = v.unlimited ? s.min : std::clamp(s.value, s.min, s.max);
  v.text = v.unlimited ? QStringLiteral("Unlimited") : QStringLiteral("%1 %2").arg(v.shown).arg(s.unit);
  v.minusEnabled = !v.unlimited && v.shown > s.min;
  v.plusEnabled = !v.unlimited && v.shown < s.max;
  // Clamping shortens the last step: with a range of 10 to 100, a step of 25 and 90 shown, minus
  // gives 65 and plus gives 100 instead of 115.
  v.minusValue = std::clamp(v.shown - s.step, s.min, s.max);
  v.plusValue = std::clamp(v.shown + s.step, s.min, s.max);
  // Outside unlimited the pill emits 0, the very value that switches unlimited on.
  v.pillValue = v.unlimited ? s.restoreValue.value_or(s.min) : 0;
  return v;
}

StepperControl::StepperControl(StepperSpec spec, QWidget* parent) : QWidget(parent), spec_(std::move(spec)) {
  setObjectName(QStringLiteral("stepper"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  minus_ = new StepButton(QStringLiteral("minus_circle"), QStringLiteral("Decrease"), this);
  plus_ = new StepButton(QStringLiteral("add_circled"), QStringLiteral("Increase"), this);
  value_ = settingsLabel(QString(), 14, QFont::Bold, QPalette::Link, this);
  value_->setAlignment(Qt::AlignCenter);
  // The fixed width keeps the plus button in place as the number gains or loses digits.
  value_->setFixedWidth(92);
  value_->setObjectName(QStringLiteral("stepperValue"));
  row->addWidget(minus_);
  row->addWidget(value_);
  row->addWidget(plus_);
  // view() is worked out at the press, so the number follows the latest setValue().
  connect(minus_, &QAbstractButton::clicked, this, [this] { Q_EMIT changed(view().minusValue); });
  connect(plus_, &QAbstractButton::clicked, this, [this] { Q_EMIT changed(view().plusValue); });
  if (spec_.allowUnlimited) {
    row->addSpacing(8);
    limit_ = new LimitModeButton(QStringLiteral("Unlimited"), false, std::nullopt, this);
    row->addWidget(limit_);
    connect(limit_, &QAbstractButton::clicked, this, [this] { Q_EMIT changed(view().pillValue); });
  }
  refresh();
}

void StepperControl::setValue(qint64 value) {
  if (spec_.value == value) return;
  spec_.value = value;
  refresh();
}

QString StepperControl::valueText() const { return value_->text(); }

void StepperControl::refresh() {
  const StepperView v = view();
  value_->setText(v.text);
  minus_->setEnabled(v.minusEnabled);
  plus_->setEnabled(v.plusEnabled);
  // The pill exists only when the spec allowed unlimited at construction.
  if (limit_) limit_->setSelected(v.unlimited);
}

}  // namespace korvel
