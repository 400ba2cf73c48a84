#include <gtest/gtest.h>

#include "core/services/tray_service.h"
#include "core/models/clip_display_utils.h"
#include "core/models/clip_utils.h"
#include "core/models/sensitive_clip_label.h"

namespace korvel {
namespace {

// A key-shaped text (not a real key): the boundary lines and base64 lines.
const QString kOpenSshKey = QStringLiteral(
    "-----BEGIN OPENSSH PRIVATE KEY-----\n"
    "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW\n"
    "QyNTUxOQAAACBfYWtlZmFrZWZha2VmYWtlZmFrZWZha2VmYWtlZmFrZWZhAAAAkFNPTUVG\n"
    "-----END OPENSSH PRIVATE KEY-----\n");

ClipEvent clipOf(const QString& payload, std::optional<QString> tag = QStringLiteral("#Sensitive")) {
  ClipEvent clip;
  clip.id = QStringLiteral("s");
  clip.contentType = QStringLiteral("text");
  clip.payload = payload;
  clip.tag = std::move(tag);
  return clip;
}

// Every line of the payload longer than the lead the label may show.
QStringList secretLines(const QString& payload) {
  QStringList lines;
  for (const QString& line : payload.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    if (line.trimmed().size() > kSensitiveLeadCharacters) lines << line.trimmed();
  return lines;
}

TEST(SensitiveClipLabel, KindAndLeadWithoutAnyLineOfTheSecret) {
  const struct {
    QString payload;
    QString label;
  } cases[] = {
      {kOpenSshKey, QStringLiteral("Private key \u00B7 BEGIN\u2026")},
      {QStringLiteral("GITHUB_TOKEN=ghp_abcdefghijklmnopqrstuvwxyz0123456789"), QStringLiteral("Secret token \u00B7 GITHUB\u2026")},
      {QStringLiteral("api_key = \"AbCdEfGhIjKlMnOpQrStUvWx\""), QStringLiteral("Secret token \u00B7 api_ke\u2026")},
      {QStringLiteral("  curl -H 'Authorization: Bearer abc.def-ghi'"), QStringLiteral("Secret token \u00B7 curl\u2026")},
      {QStringLiteral("card 4111 1111 1111 1111 exp 04/29"), QStringLiteral("Card number")},
      {QStringLiteral("SSN 123-45-6789"), QStringLiteral("ID number")},
      // Tagged by an older screen that no longer fires: still masked.
      {QStringLiteral("hunter2hunter2"), QStringLiteral("Sensitive text \u00B7 hunter\u2026")},
      {QStringLiteral("   \n"), QStringLiteral("Sensitive text")},
  };
  for (const auto& c : cases) {
    const ClipEvent clip = clipOf(c.payload);
    const QString label = sensitiveClipLabel(clip);
    EXPECT_EQ(label, c.label) << c.payload.toStdString();
    for (const QString& line : secretLines(c.payload))
      EXPECT_FALSE(label.contains(line)) << line.toStdString();
    // Every screen that names a clip names this one the same way.
    EXPECT_EQ(maskedClipLabel(clip), label);
    EXPECT_EQ(getDisplayTitle(clip), label);
    EXPECT_EQ(clip_utils::clipDisplayTitle(clip, std::nullopt), label);
    EXPECT_EQ(clip_utils::simpleSummaryForClip(clip, std::nullopt), label);
    EXPECT_EQ(clip_utils::sourceMaterialText(clip, std::nullopt), std::nullopt) << "only the preview's reveal shows it";
    const QList<TrayMenuEntry> tray = trayMenuEntries({clip});
    EXPECT_TRUE(std::any_of(tray.begin(), tray.end(), [&](const TrayMenuEntry& e) {
      return e.key == QLatin1String("clip_s") && e.label == label;
    }));
  }
}

TEST(SensitiveClipLabel, OnlyTheSensitiveTagMasks) {
  // The same secret under another tag, or none, is shown as it is: the tag
  // the capture gave it decides, not a second screening on every paint.
  for (const std::optional<QString>& tag : {std::optional<QString>(), std::optional<QString>("#Untagged")}) {
    const ClipEvent clip = clipOf(QStringLiteral("plain words"), tag);
    EXPECT_FALSE(isSensitiveClip(clip));
    EXPECT_EQ(maskedClipLabel(clip), std::nullopt);
    EXPECT_EQ(getDisplayTitle(clip), "plain words");
    EXPECT_EQ(clip_utils::sourceMaterialText(clip, std::nullopt), "plain words");
  }
}

TEST(SensitiveClipLabel, AFileOrPictureIsNamedByTheSecretInItsTextAndByItsName) {
  ClipEvent notes = clipOf(QStringLiteral("/home/ada/router-notes.txt"));
  notes.contentType = QStringLiteral("filePath");
  notes.articleText = QStringLiteral("Router admin\npassword: Tr0ub4dor&3");
  EXPECT_EQ(sensitiveClipLabel(notes), QStringLiteral("Password \u00B7 router\u2026"));
  ClipEvent shot = clipOf(QStringLiteral("/home/ada/Pictures/card.png"));
  shot.contentType = QStringLiteral("imagePath");
  shot.articleText = QStringLiteral("VISA 4111 1111 1111 1111 04/29");
  EXPECT_EQ(sensitiveClipLabel(shot), QStringLiteral("Card number"));
}

}  // namespace
}  // namespace korvel
