/*
 * Turns typed text into rows. An edit of the search field drops the running subscription and
 * starts another, and a state that arrives brings up one of three stacked pages: the spinner, the
 * message or the list. The rows behind the list are kept in the list widget's own order, so a
 * clicked index finds the choice to perform.
 */
#include "core/widgets/resource_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "core/icons/korvel_icons.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/search_field_escape.h"

namespace korvel {

ResourcePicker::ResourcePicker(QString title, Subscribe subscribe, bool dividers, QWidget* parent)
    : QDialog(parent), subscribe_(std::move(subscribe)) {
  setWindowTitle(title);
  resize(640, 620);
  auto* box = new QVBoxLayout(this);
  auto* header = new QHBoxLayout;
  auto* heading = new QLabel(title, this);
  QFont font = heading->font();
  // 18 pixels at 96 dpi come to 13.5 points.
  font.setPointSizeF(18 * 0.75);
  font.setBold(true);
  heading->setFont(font);
  header->addWidget(heading);
  header->addStretch();
  auto* done = new QPushButton(QStringLiteral("Done"), this);
  done->setObjectName(QStringLiteral("doneButton"));
  connect(done, &QPushButton::clicked, this, &QDialog::accept);
  header->addWidget(done);
  box->addLayout(header);

  field_ = new QLineEdit(this);
  field_->setPlaceholderText(QStringLiteral("Search"));
  installSearchFieldEscape(field_);
  const KorvelColors colors = korvelColors(parent);
  field_->addAction(QIcon(QPixmap::fromImage(KorvelIcons::render(QStringLiteral("search"), 16, accentInk(parent)))),
                    QLineEdit::LeadingPosition);
  connect(field_, &QLineEdit::textChanged, this, &ResourcePicker::resubscribe);
  box->addWidget(field_);

  auto* area = new QWidget(this);
  stack_ = new QStackedLayout(area);
  spinner_ = new QLabel(QStringLiteral("…"), area);
  spinner_->setAlignment(Qt::AlignCenter);
  message_ = new QLabel(area);
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  list_ = new QListWidget(area);
  list_->setFrameShape(QFrame::NoFrame);
  if (dividers) list_->setStyleSheet(QStringLiteral("QListWidget::item { border-bottom: 1px solid rgba(128,128,128,40); }"));
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(list_->row(item)); });
  stack_->addWidget(spinner_);
  stack_->addWidget(message_);
  stack_->addWidget(list_);
  box->addWidget(area, 1);

  // The field starts empty and reports only changes, so the first subscription is made by hand,
  // once the pages it switches between exist.
  resubscribe(QString());
  QTimer::singleShot(0, field_, [this] { field_->setFocus(); });
}

QString ResourcePicker::message() const { return stack_->currentWidget() == message_ ? message_->text() : QString(); }

bool ResourcePicker::isLoading() const { return stack_->currentWidget() == spinner_; }

void ResourcePicker::resubscribe(const QString& query) {
  // Deleting the owner ends the subscription tied to it; on the first call it is null and nothing
  // happens.
  delete owner_;
  owner_ = new QObject(this);
  // The spinner goes up before subscribing, so a source that delivers during the call is not
  // covered by it afterwards.
  stack_->setCurrentWidget(spinner_);
  QObject* owner = owner_;
  subscribe_(query, owner, [this, owner](PickerState state) {
    if (owner != owner_) return;  // an older query's answer
    show(state);
  });
}

// An error wins over a value, and a state with neither counts as loading.
void ResourcePicker::show(const PickerState& state) {
  if (const auto* e = state.error()) {
    message_->setStyleSheet(QStringLiteral("color: red;"));
    message_->setText(QStringLiteral("Search Error: ") + e->message);
    stack_->setCurrentWidget(message_);
    return;
  }
  const auto rows = state.value();
  if (!rows) {
    stack_->setCurrentWidget(spinner_);
    return;
  }
  rows_ = *rows;
  list_->clear();
  if (rows_.empty()) {
    message_->setStyleSheet(QStringLiteral("color: grey;"));
    message_->setText(QStringLiteral("No results found"));
    stack_->setCurrentWidget(message_);
    return;
  }
  const KorvelColors colors = korvelColors(this);
  for (const PickerRow& row : rows_) {
    // Passing the list as parent appends the item, so item i stays the row of rows_[i].
    auto* item = new QListWidgetItem(row.subtitle ? row.title + QLatin1Char('\n') + *row.subtitle : row.title, list_);
    item->setIcon(QIcon(QPixmap::fromImage(KorvelIcons::render(row.icon, 16, accentInk(this)))));
  }
  stack_->setCurrentWidget(list_);
}

void ResourcePicker::choose(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  // The callable is copied because a choice may lead to a new state that replaces rows_ while it
  // is still running.
  const auto choice = rows_[static_cast<size_t>(row)].choose;
  if (choice) choice();
}

}  // namespace korvel
