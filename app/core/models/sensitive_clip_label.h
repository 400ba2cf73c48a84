#pragma once

// How the screens name a clip that holds a secret or personal data (routed
// "#Sensitive" at capture): by the kind of secret and its first few
// characters, never by its content. Every place that shows a clip's text in
// a list, a title, a summary, a search snippet, the tray or the palette asks
// here first. What is stored, and what a copy puts on the clipboard, stays
// the exact payload.

#include <QString>

#include <optional>

namespace korvel {

struct ClipEvent;

inline constexpr int kSensitiveLeadCharacters = 6;

// True for a clip tagged "#Sensitive".
bool isSensitiveClip(const ClipEvent& clip);

// "Private key", "Secret token", "Web token", "Connection string",
// "Password", "PIN", "Recovery code", "Seed phrase", "Card number", "ID
// number" or "Sensitive text", from what the safety screen finds in
// `payload`.
QString sensitiveKindLabel(const QString& payload);

// The kind and the first characters: "Secret token · GITHUB…". The lead skips
// the white space and punctuation a payload starts with ("-----BEGIN" gives
// "BEGIN…") and is cut before any white space, so no second word shows. A
// file or a picture whose own text holds the secret is named by that text's
// kind and the start of its file's name ("Password · router…"). Card and ID
// numbers show their kind alone: any digit of them is too many.
QString sensitiveClipLabel(const ClipEvent& clip);

// `sensitiveClipLabel` for a sensitive clip, nothing for any other.
std::optional<QString> maskedClipLabel(const ClipEvent& clip);

// For text that is not a clip yet (what the clipboard holds now): its kind
// when the safety screen finds a secret or personal data in it, else
// nothing.
std::optional<QString> maskedTextLabel(const QString& text);

}  // namespace korvel
