#pragma once

// The review view's screen: what Korvel has learned from the library. It
// shows one face at a time, chosen from the triage result and the review
// selection (see triage_face.h): processing, a connection error, a pipeline
// delay with "Retry Analysis", the idle face of an empty workspace, the
// insight hub, a theme with its clips, a nudge with its clips, or the full
// detail of one clip. It keeps no state of its own: leaving the view and
// coming back shows the same face. "Analyze Now" says what it is doing and,
// when no theme forms, why.

#include <QWidget>

#include "features/triage/presentation/views/triage_face.h"

class QVBoxLayout;

namespace korvel {

class ProviderContainer;

class TriageScreen : public QWidget {
  Q_OBJECT
 public:
  explicit TriageScreen(ProviderContainer& container, QWidget* parent = nullptr);

  const TriageFace& face() const { return face_; }
  QWidget* faceView() const { return view_; }

 private:
  void refresh();
  QWidget* build(const TriageFace& face);
  QWidget* buildLoading();
  QWidget* buildConnectionError(const QString& error);
  QWidget* buildPipelineError(const QString& error);
  QWidget* buildIdleState();
  QWidget* buildAtomDetailView(const ThematicAtom& atom);
  QWidget* buildNudgeDetailView(const Nudge& nudge);
  QWidget* analyzeNowButton(QWidget* parent);
  // The idle face's line about the look for themes (empty: nothing to say).
  QString analysisStatusLine() const;
  // After "Analyze Now", the outcome in a message once the clustering ends.
  void reportAnalysisWhenDone(bool running);
  void reportAnalysisOutcome();

  ProviderContainer& container_;
  QVBoxLayout* box_;
  TriageFace face_;
  QWidget* view_ = nullptr;
  bool analysisAsked_ = false;
};

}  // namespace korvel
