#include "core/utils/safety_gate.h"

#include <gtest/gtest.h>

#include "core/utils/safety_filters.h"

namespace korvel {
namespace {

using Level = SensitivityLevel;
using Category = SensitivityCategory;

TEST(SafetyGate, ScreensInOrderAndTheFirstHitDecides) {
  const struct {
    const char* text;
    Level level;
    Category category;
    const char* reason;
  } cases[] = {
      {"-----BEGIN PRIVATE KEY-----\nMIIEv...", Level::critical, Category::credentials, "Private key detected"},
      {"-----BEGIN  RSA\tPRIVATE KEY-----", Level::critical, Category::credentials, "Private key detected"},
      // Every PEM private-key label, today's OpenSSH default among them.
      {"-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA", Level::critical, Category::credentials,
       "Private key detected"},
      {"-----BEGIN EC PRIVATE KEY-----", Level::critical, Category::credentials, "Private key detected"},
      {"-----BEGIN DSA PRIVATE KEY-----", Level::critical, Category::credentials, "Private key detected"},
      {"-----BEGIN ENCRYPTED PRIVATE KEY-----", Level::critical, Category::credentials, "Private key detected"},
      {"-----BEGIN SSH2 ENCRYPTED PRIVATE KEY-----", Level::critical, Category::credentials, "Private key detected"},
      {"-----BEGIN PGP PRIVATE KEY BLOCK-----\nVersion: 1", Level::critical, Category::credentials,
       "Private key detected"},
      // A private key wins over an adult word later in the text.
      {"nudity\n-----BEGIN RSA PRIVATE KEY-----", Level::critical, Category::credentials, "Private key detected"},
      {"Authorization: Bearer eyJhbGciOi.J9-_~+/abc==", Level::critical, Category::credentials,
       "Bearer token detected"},
      {"API_KEY = 'q8Zt3vLm0Xw2Rk7Jd5Hb'", Level::high, Category::credentials, "API key pattern detected"},
      {"token:QKZ7VX2M9TRB4WNP8LDF", Level::high, Category::credentials, "API key pattern detected"},
      // Names and values with the characters real secrets carry.
      {"export GITHUB_TOKEN=ghp_16C7e42F292c6912E7710c838347Ae178B4a", Level::high, Category::credentials,
       "API key pattern detected"},
      {"aws_secret_access_key = wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", Level::high, Category::credentials,
       "API key pattern detected"},
      {"client_secret: \"Xy9-kLm_2+QrStUvWx/YzAbCd==\"", Level::high, Category::credentials,
       "API key pattern detected"},
      {"pay with 4111 1111 1111 1111 today", Level::critical, Category::piiFinancial, "Credit card number"},
      {"4111-1111-1111-1111", Level::critical, Category::piiFinancial, "Credit card number"},
      {"4111111111111111", Level::critical, Category::piiFinancial, "Credit card number"},
      {"ssn 123-45-6789", Level::high, Category::piiIdentity, "SSN pattern detected"},
      {"visit onlyfans now", Level::medium, Category::nsfw, "Explicit content keyword"},
      {"PORNOGRAPHIC material", Level::medium, Category::nsfw, "Explicit content keyword"},
      {"xxx", Level::medium, Category::nsfw, "Explicit content keyword"},
      {"nudity", Level::low, Category::nsfw, "Contextual adult keyword"},
      {"sex", Level::low, Category::nsfw, "Contextual adult keyword"},
      {"Sexually explicit", Level::low, Category::nsfw, "Contextual adult keyword"},
  };
  for (const auto& c : cases) {
    const SensitivityResult result = SafetyGate::evaluate(QString::fromUtf8(c.text));
    EXPECT_EQ(result, (SensitivityResult{c.level, c.category, c.reason})) << c.text;
  }
}

TEST(SafetyGate, LeavesOrdinaryAndNearMissTextsClean) {
  const char* texts[] = {
      "",
      "Meeting notes: ship the release on Friday.",
      "-----BEGIN PUBLIC KEY-----",
      "-----BEGIN CERTIFICATE-----",
      "-----BEGIN PGP PUBLIC KEY BLOCK-----",
      "-----BEGIN OPENSSH PUBLIC KEY-----",
      "Bearer",
      "api_key = short123",
      "GITHUB_TOKEN=ghp_short",                    // fewer than 20 value characters
      "Secret\n=========================",        // a heading underline is no value
      "the token is stored in a secure vault",    // no assignment
      // Values typed in order or by hand stand in for a key.
      "API_KEY = 'abcdefghij0123456789'",
      "token:ABCDEFGHIJKLMNOPQRST",
      // Runs of x longer than a word, or joined to a code, mask letters.
      "xxxx", "ghp_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "XXXX-XXXX-XXXX",
      "4111 1111 1111 1112",          // fails the Luhn check
      "4111  1111  1111  1111",       // two blanks between groups: not a card number
      "41111 1111 1111 1111",         // not at a word boundary
      "12-345-6789",
      "same-sex marriage",
      "same sex couples",
      "sex education classes",
      "sexual health clinic",
      "sex assigned at birth",
      "the biological sex of a cell",  // excluded after "biological "
      "bisexual and homosexual",
      "sexuality",                     // not one of the whole words
      "a patient's sex",
      "sex\tdifferences",
      "sex and gender studies",
      "sexual educational programme",  // the following word is matched as a prefix
  };
  for (const char* text : texts) EXPECT_EQ(SafetyGate::evaluate(QString::fromUtf8(text)), SensitivityResult::clean()) << text;
}

TEST(SafetyGate, ChecksEveryCardCandidate) {
  // A number that fails the Luhn check does not hide a card number after it.
  EXPECT_EQ(SafetyGate::evaluate("4111 1111 1111 1112 and 4111 1111 1111 1111").reason, "Credit card number");
  // Without a valid one the screening goes on with the later screens.
  EXPECT_EQ(SafetyGate::evaluate("4111 1111 1111 1112 and SSN 123-45-6789").reason, "SSN pattern detected");
}

TEST(SafetyGate, LuhnCheckNeedsExactlySixteenDigits) {
  EXPECT_TRUE(SafetyGate::passesLuhn("4111 1111 1111 1111"));
  EXPECT_TRUE(SafetyGate::passesLuhn("5500-0000-0000-0004"));
  EXPECT_FALSE(SafetyGate::passesLuhn("5500-0000-0000-0005"));
  EXPECT_FALSE(SafetyGate::passesLuhn("411111111111111"));  // 15 digits
  EXPECT_FALSE(SafetyGate::passesLuhn("0000000000000000 0"));
}

TEST(SafetyGate, ResolvesTheIngestionModeByLevelAndCategory) {
  EXPECT_EQ(SafetyGate::resolveIngestionMode(SensitivityResult::clean()), IngestionMode::cloudApi);
  EXPECT_EQ(SafetyGate::resolveIngestionMode({Level::none, Category::credentials, ""}), IngestionMode::cloudApi);
  EXPECT_EQ(SafetyGate::resolveIngestionMode({Level::critical, Category::piiFinancial, ""}), IngestionMode::onDevice);
  EXPECT_EQ(SafetyGate::resolveIngestionMode({Level::low, Category::nsfw, ""}), IngestionMode::onDevice);
  EXPECT_EQ(SafetyGate::resolveIngestionMode({Level::high, Category::credentials, ""}), IngestionMode::preProcessOnly);
  EXPECT_EQ(SafetyGate::resolveIngestionMode({Level::low, Category::custom, ""}), IngestionMode::preProcessOnly);
}

TEST(NsfwKeyword, MatchesWholeWordsAndLowerCasePieces) {
  const struct {
    const char* keyword;
    bool explicitWord;
  } cases[] = {
      {"nsfw", true},       {"adult-content", true}, {"free-porn-site", true}, {"porn2024", false},
      {"Porn", false},      {"sexy", false},         {"essex", false},         {"sex_ed", true},
      {"a", false},         {"", false},             {"breast cancer", true},  {"hotSex", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isStandardNsfwKeyword(c.keyword), c.explicitWord) << c.keyword;
}

}  // namespace
}  // namespace korvel
