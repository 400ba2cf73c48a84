#pragma once

// The three states of a pane's body: loading (a centred progress indicator
// with room around it), failed (one ArtifactNotice) and loaded (the pane's
// content). Switching state replaces the old page with deleteLater(), so a
// pane may switch from inside a callback of the page it replaces.

#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace korvel {

class ArtifactNotice;

enum class PaneLoadState { loading, failed, loaded };

class PaneLoadView : public QWidget {
  Q_OBJECT
 public:
  explicit PaneLoadView(QWidget* parent = nullptr);

  PaneLoadState state() const { return state_; }
  QWidget* page() const { return page_; }

  // The spinner, with `caption` below it when given (what the pane waits for).
  void showLoading(const QString& caption = {});
  // A failure notice with `iconKey` and `message`.
  ArtifactNotice* showFailure(const QString& iconKey, const QString& message);
  // Any page of the pane's own (a recovery notice, a document view); the view owns it.
  void showPage(QWidget* page, PaneLoadState state = PaneLoadState::loaded);

 private:
  PaneLoadState state_ = PaneLoadState::loading;
  QVBoxLayout* layout_;
  QWidget* page_ = nullptr;
};

// A centred progress indicator with 32 logical pixels of room around it,
// and `caption` centred below it when given.
QWidget* makePaneSpinner(QWidget* parent, const QString& caption = {});

}  // namespace korvel
