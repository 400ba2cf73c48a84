#include "core/utils/secret_key_names.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(SecretKeyNames, ReadsWhatANameSaysItsValueIsInAnyCasing) {
  using Kind = SecretKeyKind;
  const struct {
    const char* name;
    Kind kind;
  } cases[] = {
      {"DB_PASSWORD", Kind::password},
      {"smtpPassword", Kind::password},
      {"ClearTextPassword", Kind::password},
      {"db_pass", Kind::password},
      {"requirepass", Kind::password},
      {"wifi-sec.psk", Kind::password},
      {"Passwort", Kind::password},
      {"client_secret", Kind::token},
      {"X-Api-Key", Kind::token},
      {"Ocp-Apim-Subscription-Key", Kind::token},
      {"AccountKey", Kind::token},
      {"AWS_SECRET_ACCESS_KEY", Kind::token},
      {"secret_key_base", Kind::token},
      {"GITLAB_PAT", Kind::token},
      {"access_token", Kind::token},
      {"STRIPE_KEY", Kind::looseKey},
      {"BITBUCKET_CLIENT_ID", Kind::identifier},
      {"sessionid", Kind::identifier},
      {"SLACK_WEBHOOK_URL", Kind::link},
      {"SENTRY_DSN", Kind::link},
      // Names of something about the secret, or of no secret at all.
      {"password_file", Kind::none},
      {"secretName", Kind::none},
      {"token_type", Kind::none},
      {"max_tokens", Kind::none},
      {"api_key_header", Kind::none},
      {"PSK_IDENTITY", Kind::none},
      {"OSSL_PASSPHRASE_CALLBACK", Kind::none},
      {"primary_key", Kind::none},
      {"tokenizer", Kind::none},
      {"bypass", Kind::none},
      {"pass_height", Kind::none},
      {"requestId", Kind::none},
      {"secretary", Kind::none},
  };
  for (const auto& c : cases) EXPECT_EQ(secretKeyKind(QString::fromUtf8(c.name)), c.kind) << c.name;
}

TEST(SecretKeyNames, SplitsNamesIntoWords) {
  EXPECT_EQ(keyNameWords(u"smtpPassword"), (QStringList{"smtp", "password"}));
  EXPECT_EQ(keyNameWords(u"XMLHttpToken"), (QStringList{"xml", "http", "token"}));
  EXPECT_EQ(keyNameWords(u"X-Api-Key"), (QStringList{"x", "api", "key"}));
  EXPECT_EQ(keyNameWords(u"aws_secret_access_key"), (QStringList{"aws", "secret", "access", "key"}));
}

}  // namespace
}  // namespace korvel
