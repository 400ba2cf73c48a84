#pragma once

// Runs the guided help flows: the academy (every academy topic, chapter by
// chapter) and the walkthrough of one help section, one at a time. Each step
// that becomes current switches to its topic's view, is stored as the resume
// point and is recorded; 350 ms later the state is published again so that
// watchers measure the step's anchor once the view has been laid out.

#include <QFuture>
#include <QTimer>

#include <optional>

#include "core/help_engine/help_state.h"
#include "core/platform/preference_store.h"
#include "core/providers/notifier.h"
#include "core/providers/provider_container.h"

namespace korvel {

class HelpAnalyticsRepository;
class HelpCatalog;
struct HelpTopic;

inline constexpr int kHelpStepReemitMs = 350;

class HelpOrchestrator : public Notifier<HelpState> {
 public:
  HelpOrchestrator(ProviderContainer& container, const HelpCatalog& catalog, HelpAnalyticsRepository& analytics,
                   PreferenceAccess preferences = sharedPreferences());

  void startAcademy(std::optional<QString> fromTopicId = std::nullopt);
  void startSectionTour(const QString& sectionId);
  void resumeLastTour();
  void next();
  void back();
  void pause();
  void resume();
  void skip();
  void end(bool completed);
  QFuture<void> suppressCurrentAnchor();
  QFuture<void> restartWelcomeIntro();

  const HelpTopic* currentTopic() const;
  const HelpCatalog& catalog() const { return catalog_; }
  bool isReemitPending() const { return reemit_.isActive(); }

 private:
  void loadProgress();
  void startFlow(const QString& eventType, const QString& flowId, int startIndex, ActiveHelpSurface surface,
                 const QStringList& topicIds);
  void prepareCurrentStep(const QString& eventType);
  void record(const QString& type, const QString& topicId);
  void complete(const QString& topicId);
  QStringList academyTopicIds() const;

  ProviderContainer& container_;
  const HelpCatalog& catalog_;
  HelpAnalyticsRepository& analytics_;
  PreferenceAccess preferences_;
  QTimer reemit_;
  QString reemitTopic_;
};

extern const Provider<HelpOrchestrator> helpOrchestratorProvider;

}  // namespace korvel
