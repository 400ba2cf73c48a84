#pragma once

// One term list of a research profile ("Watchwords", "Noise Terms"): a
// bordered box with the title, an add button and one removable chip per
// term. Changes go to `onChange` with the whole new list.

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QLabel;

namespace korvel {

class FlowLayout;

class TermPanel : public QWidget {
 public:
  TermPanel(const QString& title, QStringList terms, std::function<void(const QStringList&)> onChange,
            QWidget* parent = nullptr);

  // Asks for a term ("Add <title> Term"); a new one goes to the end of the list.
  void addTerm();
  // Adds `typed` as the dialog would: trimmed and lower-cased, nothing when blank or present.
  void addTypedTerm(const QString& typed);
  void removeTerm(const QString& term);

  const QStringList& terms() const { return terms_; }
  // Wide enough for a few chips a line, as tall as its chips need at that width.
  QSize sizeHint() const override;
  QAbstractButton* addButton() const { return add_; }
  const std::vector<QAbstractButton*>& chips() const { return chips_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString title_;
  QStringList terms_;
  std::function<void(const QStringList&)> onChange_;
  QAbstractButton* add_ = nullptr;
  std::vector<QAbstractButton*> chips_;
};

}  // namespace korvel
