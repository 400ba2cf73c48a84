#pragma once

// A rounded box in the raised surface colour with a faint outline, holding a
// column of content 14 logical pixels in from its edges, and optionally a
// heading in small spaced capitals above it (with room on the heading's row
// for a trailing widget). The cards of the archive, package and certificate panes.

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace korvel {

class PreviewCard : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPadding = 14;

  explicit PreviewCard(QWidget* parent = nullptr, const QString& heading = {});

  QVBoxLayout* content() const { return content_; }
  // The heading's row, to add a widget after the heading (none without a heading).
  QHBoxLayout* headingRow() const { return headingRow_; }
  QString heading() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void applyLook();

  QVBoxLayout* content_ = nullptr;
  QHBoxLayout* headingRow_ = nullptr;
  QLabel* heading_ = nullptr;
};

// A label in a fixed column and a value in the monospaced face, side by side.
QWidget* makePreviewMetaRow(const QString& label, const QString& value, int labelWidth, QWidget* parent,
                            bool selectable = false);

}  // namespace korvel
