/*
 * Fills model objects with fixed or derived values, so a test names only the fields it cares
 * about; nudges are built on clusters, and clusters on clips.
 */
#pragma once

// Small makers of clips, clusters and nudges for insight tests.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "core/models/nudge.h"

namespace korvel::test {

// The default timestamp is taken anew at each call.
inline ClipEvent makeClip(const QString& id, const QString& payload = QStringLiteral("text"),
                          const QString& contentType = QStringLiteral("text"),
                          const QDateTime& timestamp = QDateTime::currentDateTime()) {
  ClipEvent clip;
  clip.id = id;
  clip.timestamp = timestamp;
  clip.eventType = QStringLiteral("created");
  clip.contentType = contentType;
  clip.payload = payload;
  // Derived from the id, not the payload: clips "a" and "b" with the same text get "hash-a" and
  // "hash-b", so equal content does not give equal hashes here.
  clip.contentHash = QStringLiteral("hash-") + id;
  return clip;
}

// A cluster with `clipCount` plain text clips named "<label>-<n>".
inline ThematicAtom makeAtom(const QString& label, int clipCount = 0, const QStringList& keywords = {}) {
  ThematicAtom atom;
  atom.label = label;
  for (int i = 0; i < clipCount; ++i) atom.clips.push_back(makeClip(label + QStringLiteral("-%1").arg(i)));
  atom.commonKeywords = keywords;
  return atom;
}

inline Nudge makeNudge(const QString& id, const QString& atomLabel, const QString& routineType,
                       const QString& triggerLabel = QStringLiteral("Trigger"), double confidence = 0.5) {
  Nudge nudge;
  nudge.id = id;
  // The cluster has a label but no clips or keywords; a test that needs them must set them on the
  // returned nudge.
  nudge.atom = makeAtom(atomLabel);
  nudge.message = QStringLiteral("message");
  nudge.createdAt = QDateTime::currentDateTime();
  nudge.routineType = routineType;
  nudge.title = routineType;
  nudge.confidence = confidence;
  nudge.triggerLabel = triggerLabel;
  return nudge;
}

}  // namespace korvel::test
