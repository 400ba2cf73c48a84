#include "core/utils/random_text.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(RandomText, TellsKeysTokensAndHashesFromWords) {
  const char* random[] = {
      "s3cr3t",                                    // letters and digits changing places
      "k3n1jn11csbg8spnieex5zjqkjiedels",          // a client id
      "hmst1yigtijdgmpa",                          // a run of letters nobody can speak
      "xKqZjVbNwPmR",                              // case changing letter by letter
      "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b",  // a digest
      "c0a8012e-7f3b-4e6a-9d21-5b8f3e4a1c77",      // a UUID
      "ghp_R2d2C3poX4wingY5anakin6Luke7Leia8Han9",
      "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",  // base64 with slashes
      "NUGET-ab3Kd9fQ2LmX7pZt4WvR8sYc1Hn6Ej5UoIg0",
  };
  for (const char* word : random) EXPECT_TRUE(readsAsRandom(QString::fromUtf8(word))) << word;
  const char* words[] = {
      "mp3",        "h264",     "ipv6",       "x86_64",           "utf-8",          "i18n",
      "k8s",        "utf8mb4",  "python3",    "sha256sum",        "chacha20poly1305", "secp256k1",
      "getElementById", "XMLHttpRequest", "kRunClipById", "Schwarzschild", "Rechtsschutzversicherung",
      "hunter2",    "geheim123", "1080p",     "wifi6e",           "aarch64",        "ecdhe-rsa-aes128-gcm-sha256",
      "abcdefghijklmnopqrstuvwxyz0123456789",  // typed in order
      "Ελιά2024",   "кот12345", "東京都",     "",
  };
  for (const char* word : words) EXPECT_FALSE(readsAsRandom(QString::fromUtf8(word))) << word;
}

TEST(RandomText, FindsRandomWordsInLabelsAndBlanksThemInText) {
  EXPECT_TRUE(holdsRandomWord(u"NEW K3N1JN11CSBG8SPNIEEX5ZJQKJIEDELS"));
  EXPECT_TRUE(holdsRandomWord(u"deploy 9f86d081884c7d659a2feaa0c55ad015"));
  EXPECT_FALSE(holdsRandomWord(u"GARDEN TOMATOES"));
  EXPECT_FALSE(holdsRandomWord(u"x86_64 builds for python3"));

  const QString text = QStringLiteral("deploy with uppsxnh7d5pa5mnhaobn60wrqggsk7no tonight, mp3 too");
  const QString blanked = withoutRandomWords(text);
  EXPECT_EQ(blanked.size(), text.size());
  EXPECT_FALSE(blanked.contains(u"uppsxnh7d5pa5mnhaobn60wrqggsk7no"));
  for (const char* kept : {"deploy with", "tonight, mp3 too"}) EXPECT_TRUE(blanked.contains(QLatin1String(kept))) << kept;
}

}  // namespace
}  // namespace korvel
