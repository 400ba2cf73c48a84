/*
 * Shows one list of terms as chips under a heading with an add button. The panel does not change
 * its own terms: adding or removing builds a new list and hands it to onChange_, while the chips
 * stay as they were built. Showing the new list therefore takes a new panel.
 */
#include "features/taxonomy/presentation/widgets/term_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/korvel_theme_host.h"
#include "core/utils/word_case.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/shell_look.h"
#include "features/taxonomy/presentation/widgets/text_prompt_dialog.h"
#include "features/triage/presentation/widgets/exclusion_pills.h"

namespace korvel {

// The list is moved into terms_, so the body reads the member and not the parameter.
TermPanel::TermPanel(const QString& title, QStringList terms, std::function<void(const QStringList&)> onChange,
                     QWidget* parent)
    : QWidget(parent), title_(title), terms_(std::move(terms)), onChange_(std::move(onChange)) {
  setMinimumWidth(280);
  setMaximumWidth(460);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 16);
  column->setSpacing(10);
  auto* top = new QHBoxLayout;
  auto* heading = new QLabel(title, this);
  QFont bold = heading->font();
  bold.setWeight(QFont::Bold);
  heading->setFont(bold);
  top->addWidget(heading);
  top->addStretch(1);
  auto* add = new QToolButton(this);
  add->setToolTip(QStringLiteral("Add term"));
  add->setAccessibleName(QStringLiteral("Add term"));
  add->setIcon(shellIcon(QStringLiteral("add"), shellAccent(this)));
  add->setIconSize(QSize(18, 18));
  connect(add, &QToolButton::clicked, this, &TermPanel::addTerm);
  add_ = add;
  top->addWidget(add);
  column->addLayout(top);
  // An empty list gets a line of text and no chip box, and chips_ stays empty.
  if (terms_.isEmpty()) {
    auto* none = new QLabel(QStringLiteral("No terms yet"), this);
    none->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(none);
    return;
  }
  auto* chips = new FlowBox(8, this);
  FlowLayout* flow = chips->flow();
  for (const QString& term : terms_) {
    auto* chip = new ExclusionPill(term, chips);
    // The term is captured by value, because the handler runs long after the loop.
    connect(chip, &QAbstractButton::clicked, this, [this, term] { removeTerm(term); });
    flow->addWidget(chip);
    chips_.push_back(chip);
  }
  column->addWidget(chips);
}

// The chips wrap, so the height depends on the width; it is worked out for 370 pixels, which lies
// between the minimum of 280 and the maximum of 460.
QSize TermPanel::sizeHint() const {
  const int width = 370;
  return {width, layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : layout()->sizeHint().height()};
}

// A title of "Noise" makes the dialog's heading "Add Noise Term".
void TermPanel::addTerm() {
  TextPromptDialog::ask(this, QStringLiteral("Add ") + title_ + QStringLiteral(" Term"), QString(),
                        QStringLiteral("Add"), [this](const QString& typed) { addTypedTerm(typed); });
}

// Trimming and casing come before the duplicate check, so the term is compared in the form in
// which it would be added. Blank input and a term already in the list end here without a call to
// onChange_.
void TermPanel::addTypedTerm(const QString& typed) {
  const QString term = text::keywordCase(typed.trimmed());
  if (term.isEmpty() || terms_.contains(term)) return;
  if (onChange_) onChange_(terms_ + QStringList{term});
}

// Takes out each equal entry, so a term listed twice goes completely, and works on a copy that
// leaves terms_ as it is.
void TermPanel::removeTerm(const QString& term) {
  QStringList next = terms_;
  next.removeAll(term);
  if (onChange_) onChange_(next);
}

void TermPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KorvelColors colors = korvelColors(this);
  // A transparent hairline is replaced by the accent at 20 percent, so the panel keeps an outline.
  p.setPen(QPen(colors.hairline.color.alpha() ? colors.hairline.color : withOpacity(colors.accent, 0.2), 1));
  p.setBrush(withOpacity(palette().color(QPalette::WindowText), 0.03));
  // The half-pixel inset centres the one-pixel pen on whole pixels, so the outline stays crisp and
  // is not cut off at the edge.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), colors.radius, colors.radius);
}

}  // namespace korvel
