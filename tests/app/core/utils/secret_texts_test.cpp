// Secrets as people copy them, by how they are written (a setting's name in
// any syntax, a command's flags, an issuer's format, a key in another
// wrapper, the word for password in a sentence), and the texts that only
// look like them: tests/fixtures/secret_texts, made by its script.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "core/utils/safety_gate.h"
#include "core/utils/secret_shapes.h"

namespace korvel {
namespace {

QJsonObject fixture() {
  QFile file(QString(KORVEL_FIXTURES_DIR) + "/secret_texts/secret_texts.json");
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "run tests/fixtures/secret_texts/make_secret_texts.py";
  return QJsonDocument::fromJson(file.readAll()).object();
}

TEST(SecretTexts, ScreensEverySecretAndBlanksItForTheAnalysis) {
  const QJsonArray secrets = fixture().value("secrets").toArray();
  ASSERT_FALSE(secrets.isEmpty());
  for (const QJsonValue& entry : secrets) {
    const QJsonObject c = entry.toObject();
    const QString text = c.value("text").toString();
    const QString secret = c.value("secret").toString();
    SCOPED_TRACE(qPrintable(c.value("class").toString() + ": " + c.value("name").toString()));
    const SensitivityResult screened = SafetyGate::evaluate(text);
    EXPECT_EQ(screened.category, SensitivityCategory::credentials) << screened.reason.toStdString();
    EXPECT_NE(secretKindLabel(screened), "Sensitive text");
    // The analysis reads the text without the whole secret, and without
    // the words around it.
    const QString blanked = withoutSecrets(text);
    EXPECT_EQ(blanked.size(), text.size());
    EXPECT_FALSE(blanked.contains(secret)) << blanked.toStdString();
  }
}

TEST(SecretTexts, LeavesTheLookAlikesClear) {
  const QJsonArray lookAlikes = fixture().value("lookAlikes").toArray();
  ASSERT_FALSE(lookAlikes.isEmpty());
  for (const QJsonValue& entry : lookAlikes) {
    const QJsonObject c = entry.toObject();
    const QString text = c.value("text").toString();
    SCOPED_TRACE(qPrintable(c.value("name").toString()));
    EXPECT_EQ(SafetyGate::evaluate(text), SensitivityResult::clean()) << SafetyGate::evaluate(text).reason.toStdString();
    EXPECT_EQ(withoutSecrets(text), text);
  }
}

}  // namespace
}  // namespace korvel
