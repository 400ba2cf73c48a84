#pragma once

// A searchable list dialog: a title with "Done", a search field focused at
// once, and the items for the typed text, each row performing its choice.
// The items come from a source that is subscribed anew for every change of
// the text; while the source loads the list shows an activity indicator, on
// an error "Search Error: " and the error, and "No results found" when empty.

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "core/async/async_value.h"

class QLineEdit;
class QListWidget;
class QLabel;
class QStackedLayout;

namespace korvel {

struct PickerRow {
  QString icon;
  QString title;
  std::optional<QString> subtitle;
  std::function<void()> choose;
};

using PickerState = AsyncValue<std::vector<PickerRow>>;

class ResourcePicker : public QDialog {
  Q_OBJECT
 public:
  // `subscribe(query, owner, deliver)` starts a subscription for `query` that
  // lives as long as `owner` and hands every new state to `deliver`.
  using Subscribe = std::function<void(const QString& query, QObject* owner, std::function<void(PickerState)> deliver)>;

  ResourcePicker(QString title, Subscribe subscribe, bool dividers, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return field_; }
  QListWidget* list() const { return list_; }
  // The message shown in place of the list ("No results found", "Search Error: …"), empty while the list shows.
  QString message() const;
  bool isLoading() const;
  // Performs the choice of the row at `row`.
  void choose(int row);

 private:
  void resubscribe(const QString& query);
  void show(const PickerState& state);

  Subscribe subscribe_;
  QObject* owner_ = nullptr;
  QLineEdit* field_ = nullptr;
  QListWidget* list_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* spinner_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  std::vector<PickerRow> rows_;
};

}  // namespace korvel
