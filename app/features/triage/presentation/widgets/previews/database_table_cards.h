#pragma once

// The table cards of the database preview, as a list that lays out and
// paints only the cards in view, so a schema of thousands of tables costs
// what a screenful does. A card's header line holds a chevron, a table mark,
// the name and the row count; a click on it (or Space or Enter on the
// current card) opens the card on its column names, drawn as chips that wrap.

#include <QHash>
#include <QList>
#include <QListView>
#include <QString>

#include "features/triage/domain/previews/database_schema_reading.h"

namespace korvel {

class DatabaseTableCards : public QListView {
  Q_OBJECT
 public:
  static constexpr int kHeaderHeight = 44;
  static constexpr int kMaxHeight = 420;

  // `expanded` holds the open state by table name; it outlives the list (the pane keeps it).
  DatabaseTableCards(QList<database_preview::DatabaseTable> tables, QHash<QString, bool>* expanded,
                     QWidget* parent = nullptr);

  const QList<database_preview::DatabaseTable>& tables() const { return tables_; }
  bool isExpanded(int row) const;
  void toggle(int row);
  // The header line of a card in viewport coordinates.
  QRect headerRect(int row) const;

  QSize sizeHint() const override;

  struct Colors {
    QColor card, border, text, muted, accent, chip, chipText, divider;
  };
  const Colors& colors() const { return colors_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Colours are read again once the view is in its window (made outside it, it saw the fallback theme).
  void showEvent(QShowEvent* event) override;

 private:
  class Model;
  class Delegate;

  void relayout();
  void fitHeight();
  void applyLook();
  int cardHeight(int row, int width) const;

  QList<database_preview::DatabaseTable> tables_;
  QHash<QString, bool>* expanded_;
  Colors colors_;
};

}  // namespace korvel
