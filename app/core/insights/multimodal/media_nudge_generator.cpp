/*
 * Turns the first video or image clip of an atom into one nudge, with the texts taken from a table
 * of media kinds. Clips are looked up in their order in the atom and the first match ends the
 * search, so later media clips get no nudge from the same call.
 */
#include "core/insights/multimodal/media_nudge_generator.h"

namespace korvel {
namespace {

struct MediaKind {
  const char* contentType;  // lower-cased
  const char* title;
  const char* messageStart;
  const char* messageEnd;
  const char* actions[2];
};

constexpr MediaKind kMediaKinds[] = {
    {"videopath", "VIDEO CAPTURE", "I found a video clip in your \"",
     "\" topic. Shall we summarize its dialogue or extract key frames?", {"TRANSCRIPT", "KEY FRAMES"}},
    {"imagepath", "OCR INSIGHT", "An ingested image in \"",
     "\" contains readable text. Let's run OCR and index its contents.", {"RUN OCR", "EXTRACT TEXT"}},
};

// The clip's type is lowered before the comparison, so "videoPath" matches the entry "videopath";
// an entry with a capital letter would never match. The returned pointer refers to the static
// table, so it stays valid.
const MediaKind* mediaKindOf(const ClipEvent& clip) {
  const QString type = clip.contentType.toLower();
  for (const MediaKind& kind : kMediaKinds)
    if (type == QLatin1String(kind.contentType)) return &kind;
  return nullptr;
}

}  // namespace

std::optional<Nudge> MediaNudgeGenerator::checkAndGenerateMediaNudge(const ThematicAtom& atom, const QDateTime& now) {
  for (const ClipEvent& clip : atom.clips) {
    const MediaKind* kind = mediaKindOf(clip);
    if (!kind) continue;
    Nudge nudge;
    // The id depends on the clip alone, so a later call that finds the same clip gives the same
    // id.
    nudge.id = QStringLiteral("media_nudge_") + clip.id;
    nudge.atom = atom;
    nudge.message = QString::fromUtf8(kind->messageStart) + atom.label + QString::fromUtf8(kind->messageEnd);
    nudge.createdAt = now;
    nudge.routineType = QStringLiteral("multimodal");
    nudge.title = QString::fromLatin1(kind->title);
    nudge.pipelineTrace = {QStringLiteral("Multi-Modal Media Extractor")};
    nudge.confidence = 0.88;
    nudge.kind = NudgeKind::insight;
    nudge.metadata = OrderedJson{{"clipId", toStd(clip.id)},
                                 {"mediaType", kind->contentType},
                                 {"availableActions", OrderedJson::array({kind->actions[0], kind->actions[1]})}};
    nudge.triggerLabel = QStringLiteral("Media Ingestion");
    return nudge;
  }
  return std::nullopt;
}

}  // namespace korvel
