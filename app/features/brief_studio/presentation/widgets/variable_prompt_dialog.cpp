/*
 * Finds out which fields of a brief still need a value and collects them in a dialog.
 * resolveBriefVariables compiles the brief, returns at once if no names are left, and otherwise
 * opens a VariablePromptDialog whose rows are built from those names. The result travels through a
 * shared promise that is finished once, either when the dialog finishes or when it is destroyed
 * before that.
 */
#include "features/brief_studio/presentation/widgets/variable_prompt_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

#include "core/widgets/dismiss_barrier.h"
#include "core/widgets/shell_look.h"
#include "features/brief_studio/domain/services/brief_composer.h"

namespace korvel {

VariablePromptDialog::VariablePromptDialog(const QStringList& names, QWidget* parent)
    : QDialog(parent), names_(names) {
  setObjectName(QStringLiteral("variablePromptDialog"));
  QVBoxLayout* column = dialogColumn(this, QStringLiteral("Fill In Your Fields"));
  column->setSpacing(12);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* fields = new QWidget(scroll);
  fields->setFixedWidth(kContentWidth);
  auto* box = new QVBoxLayout(fields);
  box->setContentsMargins(0, 4, 0, 0);
  box->setSpacing(0);
  // Each name is both the label and the key under which the field is stored. Names must be unique:
  // a repeated one would get two rows, and only the later field would be read.
  for (const QString& name : names) {
    auto* label = new QLabel(name, fields);
    label->setObjectName(QStringLiteral("variableLabel"));
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    auto* field = new QLineEdit(fields);
    field->setObjectName(name);
    field->setAccessibleName(name);
    field->setMinimumHeight(34);
    label->setBuddy(field);
    box->addWidget(label);
    box->addSpacing(4);
    box->addWidget(field);
    box->addSpacing(12);
    fields_.insert(name, field);
  }
  box->addStretch(1);
  scroll->setWidget(fields);
  // The height is measured after all rows are in. Rows that want 500 pixels give a minimum of 360
  // and a maximum of 500, so the list can scroll; rows that want 80 give 80 and 120.
  const int wanted = fields->sizeHint().height();
  scroll->setMinimumSize(kContentWidth, std::min(wanted, 360));
  scroll->setMaximumHeight(std::max(wanted, 120));
  column->addWidget(scroll, 1);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  actions->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  auto* proceed = new QPushButton(QStringLiteral("Continue"), this);
  proceed->setObjectName(QStringLiteral("continueButton"));
  proceed->setProperty("korvelButton", QStringLiteral("filled"));
  // Enter in a field must not close the dialog.
  for (QPushButton* button : {cancel, proceed}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(proceed, &QPushButton::clicked, this, &QDialog::accept);
  actions->addWidget(cancel);
  actions->addWidget(proceed);
  column->addSpacing(8);
  column->addLayout(actions);
  // The cursor starts in the first field; an empty list of names has none to focus.
  if (!names.isEmpty()) fields_.value(names.first())->setFocus();
}

QLineEdit* VariablePromptDialog::field(const QString& name) const { return fields_.value(name); }

// The lookup needs no null check because the constructor made a field for every entry of names_. A
// field left blank still appears in the map, with an empty text.
BriefVariableValues VariablePromptDialog::values() const {
  BriefVariableValues out;
  for (const QString& name : names_) out.insert(name, fields_.value(name)->text());
  return out;
}

QFuture<std::optional<BriefVariableValues>> resolveBriefVariables(QWidget* context,
                                                                  const std::vector<BriefSectionModel>& sections,
                                                                  const BriefDocumentModel& brief, bool minifyContext) {
  BriefComposerOptions options;
  options.minifyContext = minifyContext;
  // Only the list of variables is used from this compilation; the composed text is dropped.
  const QStringList names = BriefComposer::compileDocument(brief, sections, options).variables;
  // An empty map means there was nothing to ask, which callers must tell apart from the empty
  // optional of a cancelled dialog.
  if (names.isEmpty()) return QtFuture::makeReadyFuture(std::optional<BriefVariableValues>(BriefVariableValues{}));

  auto promise = std::make_shared<QPromise<std::optional<BriefVariableValues>>>();
  promise->start();
  auto* dialog = new VariablePromptDialog(names, context);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The typed values are copied out here, while the fields still exist, because the dialog deletes
  // itself after closing.
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, promise](int result) {
    if (promise->future().isFinished()) return;
    promise->addResult(result == QDialog::Accepted ? std::optional<BriefVariableValues>(dialog->values())
                                                   : std::optional<BriefVariableValues>());
    promise->finish();
  });
  // A dialog torn down with its window counts as cancelled.
  QObject::connect(dialog, &QObject::destroyed, [promise] {
    if (promise->future().isFinished()) return;
    promise->addResult(std::optional<BriefVariableValues>());
    promise->finish();
  });
  openWithDismissBarrier(dialog);
  return promise->future();
}

}  // namespace korvel
