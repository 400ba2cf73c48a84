#pragma once

// "Lexicon Manager": the whole exclusion lexicon as removable pills, sorted,
// narrowed by a search, with "Clear All", "Reset to Standard" and "Done".
// It follows the settings while open, so removals, resets and undos show.

#include <QDialog>

#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace korvel {

class ProviderContainer;
class FlowLayout;

class ExclusionLexiconManager : public QDialog {
 public:
  static constexpr int kMaxWidth = 580;
  static constexpr int kMaxHeight = 680;

  ExclusionLexiconManager(ProviderContainer& container, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return search_; }
  QLabel* countLabel() const { return count_; }
  QStringList shownWords() const { return shown_; }
  bool showsNoMatches() const;
  QPushButton* clearAllButton() const { return clearAll_; }
  QPushButton* resetButton() const { return reset_; }
  QPushButton* doneButton() const { return done_; }
  const std::vector<QAbstractButton*>& pills() const { return pills_; }

 private:
  void refresh();

  ProviderContainer& container_;
  QString query_;
  QStringList shown_;
  QLabel* count_ = nullptr;
  QLineEdit* search_ = nullptr;
  QStackedLayout* listStack_ = nullptr;
  QWidget* noMatches_ = nullptr;
  FlowLayout* flow_ = nullptr;
  std::vector<QAbstractButton*> pills_;
  QPushButton* clearAll_ = nullptr;
  QPushButton* reset_ = nullptr;
  QPushButton* done_ = nullptr;
};

}  // namespace korvel
