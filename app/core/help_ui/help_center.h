#pragma once

// The help center: help sections on the left, the chosen section's topics
// (or search results) in the middle, the chosen topic's article on the
// right, and in the header the ways into guided help (resume, the academy,
// the welcome intro again). It opens on the section that fits the view the
// user is in.

#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>

#include "core/state/app_state.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace korvel {

class HelpArticleView;
class HelpCatalog;
class HelpOrchestrator;
class ProviderContainer;

// The help section that fits a view; none without a view.
std::optional<QString> sectionIdForView(std::optional<ViewType> view);

// How long the dialog waits, after the frame that follows its closing, before
// a tour it started begins.
inline constexpr int kHelpCloseThenStartMs = 120;

class HelpCenterDialog : public QDialog {
  Q_OBJECT
 public:
  HelpCenterDialog(ProviderContainer& container, std::optional<ViewType> view, QWidget* parent = nullptr);

  QString selectedSectionId() const { return sectionId_; }
  std::optional<QString> selectedTopicId() const { return topicId_; }
  QString query() const { return query_; }
  QLineEdit* searchField() const { return search_; }
  QAbstractButton* resumeButton() const { return resume_; }
  QAbstractButton* startAcademyButton() const { return startAcademy_; }
  QAbstractButton* rerunWelcomeButton() const { return rerun_; }
  QAbstractButton* walkthroughButton() const { return walkthrough_; }
  QString listHeading() const;
  QString listLine() const;
  QStringList listedTopicIds() const { return listed_; }
  // Topics of the list shown with the completion mark.
  QStringList checkedTopicIds() const { return checked_; }
  HelpArticleView* article() const { return article_; }

  void selectSection(const QString& sectionId);
  void selectTopic(const QString& topicId);

 private:
  void setQuery(const QString& query);
  void showSidebar();
  void showTopicList();
  void showArticle();
  void showResume();
  // Closes the dialog, then runs `action` once the next frame is drawn and 120 ms more.
  void closeThenStart(std::function<void(HelpOrchestrator&)> action);

  ProviderContainer& container_;
  const HelpCatalog& catalog_;
  HelpOrchestrator& help_;
  QString sectionId_;
  std::optional<QString> topicId_;
  QString query_;
  QLineEdit* search_;
  QAbstractButton* resume_;
  QAbstractButton* startAcademy_;
  QAbstractButton* rerun_;
  QAbstractButton* walkthrough_;
  QWidget* sidebarTiles_;
  QLabel* heading_;
  QLabel* line_;
  QWidget* topicTiles_;
  QVBoxLayout* articleBox_;
  HelpArticleView* article_ = nullptr;
  QLabel* emptyArticle_;
  QStringList listed_;
  QStringList checked_;
};

}  // namespace korvel
