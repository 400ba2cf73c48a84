// A file name shows in the order it is stored: characters that would reorder
// or hide the rest of it show as marks, and every other name, in any script,
// is left exactly as it is.

#include <gtest/gtest.h>

#include "core/models/clip_display_utils.h"
#include "core/models/clip_utils.h"
#include "core/utils/visible_file_name.h"

namespace korvel {
namespace {

TEST(VisibleFileNameTest, HiddenCharactersShowAsMarksAndEverythingElseStays) {
  const std::pair<QString, QString> cases[] = {
      // The spoofed extension: the real one, ".exe", ends the shown name.
      {QStringLiteral("invoice\u202Etxt.exe"), QStringLiteral("invoice\u2039U+202E\u203Atxt.exe")},
      {QStringLiteral("\u202Bphoto\u202C.jpg"), QStringLiteral("\u2039U+202B\u203Aphoto\u2039U+202C\u203A.jpg")},
      {QStringLiteral("report\u2067fdp.exe\u2069"), QStringLiteral("report\u2039U+2067\u203Afdp.exe\u2039U+2069\u203A")},
      {QStringLiteral("a\u200Eb\u200Fc\u061Cd"), QStringLiteral("a\u2039U+200E\u203Ab\u2039U+200F\u203Ac\u2039U+061C\u203Ad")},
      {QStringLiteral("setup\u200B.exe"), QStringLiteral("setup\u2039U+200B\u203A.exe")},
      {QStringLiteral("\uFEFFnotes.txt"), QStringLiteral("\u2039U+FEFF\u203Anotes.txt")},
      {QStringLiteral("two\nlines.txt"), QStringLiteral("two\u2039U+000A\u203Alines.txt")},
      // Names without such characters, in several scripts, are untouched.
      {QStringLiteral("Résumé 2024.pdf"), QStringLiteral("Résumé 2024.pdf")},
      {QStringLiteral("שלום עולם.txt"), QStringLiteral("שלום עולם.txt")},
      {QStringLiteral("会議メモ.docx"), QStringLiteral("会議メモ.docx")},
      {QStringLiteral("می\u200Cخواهم.txt"), QStringLiteral("می\u200Cخواهم.txt")},  // the Persian non-joiner belongs to the word
      {QStringLiteral("family 👨\u200D👩\u200D👧.png"), QStringLiteral("family 👨\u200D👩\u200D👧.png")},
      {QString(), QString()},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(visibleFileName(name), shown) << name.toStdString();
}

TEST(VisibleFileNameTest, FileClipsAreTitledByTheirVisibleName) {
  ClipEvent clip;
  clip.contentType = QStringLiteral("filePath");
  clip.payload = QStringLiteral("/home/me/Downloads/invoice\u202Etxt.exe");
  const QString shown = QStringLiteral("invoice\u2039U+202E\u203Atxt.exe");
  EXPECT_EQ(getDisplayTitle(clip), shown);
  EXPECT_EQ(clip_utils::clipDisplayTitle(clip, std::nullopt), shown);
  EXPECT_EQ(clip_utils::clipSourceLine(clip, std::nullopt), QStringLiteral("/home/me/Downloads/") + shown);
  // Text clips are the user's own words and keep their direction controls.
  clip.contentType = QStringLiteral("text");
  clip.payload = QStringLiteral("\u202Bמשפט\u202C");
  EXPECT_EQ(getDisplayTitle(clip), clip.payload);
}

}  // namespace
}  // namespace korvel
