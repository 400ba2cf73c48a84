#pragma once

// What the list pane and the add-content sheet call in subsystems that are
// built separately: imports, the discovery view, briefs, sharing and the
// panels of other views. Each subsystem fills its slots when it is
// built into the application. An empty slot means the service is not part of
// this build: the pane disables the action or shows the panel as unavailable,
// and never pretends the action ran.

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

#include "core/database/korvel_tables.g.h"
#include "core/models/discovered_site.h"

class QWidget;

namespace korvel {

class ProviderContainer;

using PanelFactory = std::function<QWidget*(ProviderContainer&, QWidget* parent)>;

struct HistoryPaneServices {
  // ---- clips ----
  // Archives the clip, one Ctrl+Z away from coming back (the toolbar, the
  // list's menu, a nudge's archive action).
  std::function<QFuture<void>(ProviderContainer&, const QString& clipId)> deleteClip;

  // ---- imports ----
  std::function<QFuture<void>(ProviderContainer&, std::optional<qint64> folderId)> pickAndImport;
  std::function<QFuture<void>(ProviderContainer&, std::optional<qint64> folderId, QWidget* context)> importUrl;
  std::function<QFuture<void>(ProviderContainer&, std::optional<qint64> folderId)> importText;

  // ---- discovery and briefs ----
  std::function<QFuture<void>(ProviderContainer&, const SavedSearch&)> loadSavedSearch;
  std::function<void(ProviderContainer&)> clearDiscoveryResults;
  // Ingests one discovered site (of a discovery export) into the folder and
  // gives its clip id; fails when it cannot. Empty while discovery is not
  // part of the build: no site then goes through.
  std::function<QFuture<QString>(ProviderContainer&, const DiscoveredSite& site, std::optional<qint64> folderId)>
      ingestDiscoveredSite;
  std::function<QFuture<void>(ProviderContainer&)> createBrief;

  // ---- platform ----
  // The system share sheet with `text`.
  std::function<QFuture<void>(const QString& text, QWidget* context)> share;

  // ---- views ----
  PanelFactory insightsInboxSearchArea;
  PanelFactory insightsInboxList;
  PanelFactory folderInsightsPanel;
  PanelFactory briefStudioSidebarSection;
};

// The process's slots.
HistoryPaneServices& historyPaneServices();

// Archives the clip through the `deleteClip` slot; fails, saying so, when
// deleting clips is not part of this build.
QFuture<void> deleteClipFromHistory(ProviderContainer& container, const QString& clipId);

}  // namespace korvel
