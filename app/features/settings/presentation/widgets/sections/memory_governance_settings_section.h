#pragma once

// "MEMORY GOVERNANCE": one card per variable of the session memory's audit,
// with its class, key, purpose, impact and live value, a purge of that one
// variable, and a purge of the whole session memory.

#include "features/settings/presentation/widgets/settings_building_blocks.h"

namespace korvel {

class ProviderContainer;
class SessionMemory;
struct MemoryAuditEntry;
struct SettingsSectionData;

class MemoryAuditCard : public QWidget {
  Q_OBJECT
 public:
  MemoryAuditCard(const MemoryAuditEntry& entry, QWidget* parent = nullptr);
  QString key() const { return key_; }
  QString badgeText() const;
  QString liveValueText() const;
  QAbstractButton* purgeButton() const { return purge_; }

 Q_SIGNALS:
  void purgeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void colorImpact();
  QString key_;
  QLabel* impact_ = nullptr;
  QLabel* badge_ = nullptr;
  QLabel* value_ = nullptr;
  QAbstractButton* purge_ = nullptr;
};

class MemoryGovernanceSettingsSection : public SettingsSectionCard {
  Q_OBJECT
 public:
  MemoryGovernanceSettingsSection(ProviderContainer& container, const SettingsSectionData& data,
                                  QWidget* parent = nullptr);
  QList<MemoryAuditCard*> cards() const;
  QAbstractButton* purgeAllButton() const { return purgeAll_; }

 private:
  void showAudit();
  SessionMemory& memory_;
  QWidget* cardBox_;
  QAbstractButton* purgeAll_;
};

}  // namespace korvel
