#pragma once

// The taxonomy view: pick or create a research notebook, edit its watchwords
// and noise terms, read its vocabulary with frequencies, and read and prune
// the term connections that touch it. Term edits and connection deletions are
// undoable commands that always write to the notebook they were made for.

#include <vector>

#include "core/database/korvel_tables.g.h"
#include "core/widgets/frosted_pane_view.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QStackedLayout;

namespace korvel {

class ProviderContainer;
class ConnectionsList;
class KeywordTable;
class TermPanel;
class BusySpinner;
class TextPromptDialog;

class TaxonomyScreen : public FrostedPaneView {
 public:
  explicit TaxonomyScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // Asks for a name ("New Notebook"), creates the notebook and selects it; gives the open dialog.
  TextPromptDialog* createNotebook();
  // Creates a notebook named `name` (nothing for a blank one) and selects it.
  void createNotebookNamed(const QString& name);
  // Pushes the undoable edit of one list of the notebook's profile, then applies it.
  void editTerms(bool watchwords, const QString& notebookId, const QStringList& before, const QStringList& after);
  void deleteConnection(const HalvexConnection& connection);

  QComboBox* notebookMenu() const { return notebooks_; }
  QAbstractButton* newNotebookButton() const { return newNotebook_; }
  QAbstractButton* closeButton() const { return close_; }
  TermPanel* watchwordsPanel() const { return watchwords_; }
  TermPanel* noiseTermsPanel() const { return noiseTerms_; }
  KeywordTable* keywordTable() const { return keywords_; }
  ConnectionsList* connectionsList() const { return connections_; }
  // Which page or part state shows: "loading", "error", "empty" or "data".
  QString pageState() const;
  QString profileState() const;
  QLabel* pageError() const { return pageError_; }

 protected:

 private:
  QWidget* buildContent();
  void refreshPage();
  void refreshHeader();
  void refreshProfile();
  void refreshKeywords();
  void refreshConnections();

  ProviderContainer& container_;
  QStackedLayout* page_ = nullptr;
  QWidget* pageLoading_ = nullptr;
  QLabel* pageError_ = nullptr;
  QWidget* content_ = nullptr;
  QAbstractButton* close_ = nullptr;
  QComboBox* notebooks_ = nullptr;
  QAbstractButton* newNotebook_ = nullptr;

  QStackedLayout* profile_ = nullptr;
  QWidget* profileLoading_ = nullptr;
  QLabel* profileError_ = nullptr;
  QWidget* profileEmpty_ = nullptr;
  QWidget* profileEditor_ = nullptr;
  TermPanel* watchwords_ = nullptr;
  TermPanel* noiseTerms_ = nullptr;

  QStackedLayout* keywordPart_ = nullptr;
  QWidget* keywordsLoading_ = nullptr;
  QLabel* keywordsError_ = nullptr;
  KeywordTable* keywords_ = nullptr;
  bool keywordsShowing_ = false;

  QStackedLayout* connectionPart_ = nullptr;
  QWidget* connectionsLoading_ = nullptr;
  QLabel* connectionsError_ = nullptr;
  ConnectionsList* connections_ = nullptr;
  bool connectionsShowing_ = false;
};

}  // namespace korvel
