#pragma once

// The discovery workbench: a card with the phase as a status pill, the query
// composer (an input and one chip per query keyword), the keywords suggested
// from the library, and the action row; under it the progress card while a
// search runs, the error banner after a failure, and the results pane. Only
// this section follows the discovery state; its parts are rebuilt from it
// and call the notifier. The text being typed belongs to the input alone.

#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

#include "features/triage/presentation/providers/discovery_provider.h"

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvel {

class BusySpinner;
class DiscoveryResultsSection;
class FlowLayout;
class ProviderContainer;

class WebDiscoverySection : public QWidget {
  Q_OBJECT
 public:
  explicit WebDiscoverySection(ProviderContainer& container, QWidget* parent = nullptr);

  QString statusPillText() const;
  QLineEdit* keywordInput() const { return input_; }
  QPushButton* addButton() const { return add_; }
  QPushButton* mainButton() const { return main_; }
  QPushButton* resetButton() const { return reset_; }
  QPushButton* retryButton() const { return retry_; }
  QString mainButtonIcon() const { return mainIcon_; }
  QString queryLine() const;
  QString startText() const;  // empty while chips show
  // The chips as shown: the query's keywords and the suggestions.
  QList<QPushButton*> activeChips() const;
  QList<QPushButton*> suggestionChips() const;
  bool isSuggestionStripShown() const;
  bool isProgressShown() const;
  QString progressText() const;
  bool isErrorShown() const;
  QString errorText() const;
  // Shown after a search that found no site.
  bool isNothingFoundShown() const;
  QString nothingFoundText() const;
  DiscoveryResultsSection* results() const { return results_; }

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void apply(const DiscoveryState& state);
  void submitKeyword();
  void refreshIcons();
  QPushButton* makeChip(const QString& word, bool selected);

  ProviderContainer& container_;
  QBoxLayout* heading_ = nullptr;
  QWidget* pill_ = nullptr;
  QLineEdit* input_ = nullptr;
  QPushButton* add_ = nullptr;
  QLabel* start_ = nullptr;
  QWidget* activeBox_ = nullptr;
  FlowLayout* activeFlow_ = nullptr;
  QWidget* strip_ = nullptr;
  FlowLayout* stripFlow_ = nullptr;
  QLabel* queryLine_ = nullptr;
  QPushButton* reset_ = nullptr;
  QPushButton* main_ = nullptr;
  QString mainIcon_;
  QWidget* progress_ = nullptr;
  BusySpinner* spinner_ = nullptr;
  QLabel* progressText_ = nullptr;
  QWidget* error_ = nullptr;
  QLabel* errorText_ = nullptr;
  QPushButton* retry_ = nullptr;
  QWidget* nothingFound_ = nullptr;
  QLabel* nothingFoundText_ = nullptr;
  DiscoveryResultsSection* results_ = nullptr;
  std::optional<QStringList> shownActive_;
  std::optional<QStringList> shownSuggestions_;
};

}  // namespace korvel
