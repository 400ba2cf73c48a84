// Secrets found by the label in front of them rather than by their own
// shape (a PIN, an access code, recovery codes, a seed phrase, the word for
// password or code in a language, a flag of a secret store's command, a key
// of npm's settings or of a link's query), and the prose and code that name
// such a label without holding a secret.

#include <QStringList>

#include <gtest/gtest.h>

#include "core/utils/safety_gate.h"
#include "core/utils/secret_shapes.h"

namespace korvel {
namespace {

// Phrases a wallet makes (their last word holds the checksum) and one
// written down with a slip, which only its name makes a seed phrase.
const QString kSeed12 =
    QStringLiteral("filter duck anxiety talent siege swear mean disorder brown angry hope cherry");
const QString kSeed24 = QStringLiteral(
    "curious road crush warm scout quote win wedding drop priority curious chunk leisure bitter gain payment pink "
    "various left embrace weapon scan future minor");
const QString kSeed15Numbered = QStringLiteral(
    "1. sock\n2. concert\n3. vote\n4. tribe\n5. spike\n6. level\n7. horse\n8. better\n9. common\n10. aisle\n"
    "11. history\n12. over\n13. increase\n14. ancient\n15. desk");
const QString kSeedWithSlip =
    QStringLiteral("filter duck anxiety talent siege swear mean disorder brown angry hope garden");

struct Secret {
  const char* name;
  QString text;
  QStringList secrets;  // each must be blanked
  const char* kind;
};

TEST(SecretCodes, FindsTheSecretAfterItsLabel) {
  const Secret cases[] = {
      // PINs and access codes, in several languages.
      {"PIN line", "PIN: 4821", {"4821"}, "PIN"},
      {"pin code of zeros", "pin code 0000", {"0000"}, "PIN"},
      {"German verb", "Ihre PIN lautet 1234", {"1234"}, "PIN"},
      {"French word order", "code PIN : 9981", {"9981"}, "PIN"},
      {"PIN in a sentence", "Your new card PIN is 550193.", {"550193"}, "PIN"},
      {"chat, small letters", "my pin is 2580 btw", {"2580"}, "PIN"},
      {"SIM PIN and PUK", "SIM PIN 2468, PUK 12345678", {"2468", "12345678"}, "PIN"},
      {"Polish", "Kod PIN: 7351", {"7351"}, "PIN"},
      {"Finnish", "PIN-koodi on 8642", {"8642"}, "PIN"},
      {"Russian", "ПИН-код: 4096", {"4096"}, "PIN"},
      {"Chinese", "PIN码：6302", {"6302"}, "PIN"},
      {"Japanese", "暗証番号は 7290 です", {"7290"}, "PIN"},
      {"Italian", "Il codice PIN è 2846", {"2846"}, "PIN"},
      {"a door code with its key", "Door code is 4471#, the key box is left of the door", {"4471"}, "PIN"},
      {"German gate code", "Torcode 1988", {"1988"}, "PIN"},
      {"Spanish access code", "Código de acceso: 5520", {"5520"}, "PIN"},
      {"a card's security code", "Visa ending 4242, CVV 123", {"123"}, "PIN"},
      {"a bank card's secret code in French", "Carte Visa, code confidentiel : 4410", {"4410"}, "PIN"},
      {"German secret number", "Geheimzahl der EC-Karte: 8136", {"8136"}, "PIN"},
      {"a setting", "SIM_PIN=9314", {"9314"}, "PIN"},
      {"a JSON member", R"({"pin": "6307", "user": "ada"})", {"6307"}, "PIN"},
      // Recovery codes under their heading, and one after its name.
      {"GitHub's list",
       "GitHub recovery codes\n\nKeep them somewhere safe.\n\n4f2a9-c81d3\n7b3e0-19af2\n0c5d1-e6b47\n",
       {"4f2a9-c81d3", "7b3e0-19af2", "0c5d1-e6b47"},
       "Recovery code"},
      {"Google's backup codes", "Backup codes:\n1. 4829 1736\n2. 9051 2284\n", {"4829 1736", "9051 2284"},
       "Recovery code"},
      {"German heading", "Wiederherstellungscodes\n- k8m2p4n7q1\n- z3x9c5v6b0", {"k8m2p4n7q1", "z3x9c5v6b0"},
       "Recovery code"},
      {"one code after its name", "Recovery code: XQ7M2-KD4P9-WR8T3", {"XQ7M2-KD4P9-WR8T3"}, "Recovery code"},
      {"a disk's recovery key",
       "BitLocker recovery key: 412379-508211-093412-600127-331804-717090-228041-515053",
       {"412379-508211-093412-600127-331804-717090-228041-515053"},
       "Recovery code"},
      // Seed phrases.
      {"twelve words", kSeed12, {kSeed12}, "Seed phrase"},
      {"twenty-four words with a note", "backup of the hardware wallet:\n" + kSeed24 + "\nsaved 12 May",
       {kSeed24}, "Seed phrase"},
      {"a numbered list", kSeed15Numbered, {"sock", "desk"}, "Seed phrase"},
      {"a phrase with a slip, named", "Seed phrase: " + kSeedWithSlip, {kSeedWithSlip}, "Seed phrase"},
      // The word for password or code in a language, and chat's short words.
      {"PW with a German verb", "PW lautet: Sommer2024!", {"Sommer2024!"}, "Password"},
      {"French Wi-Fi code", "code wifi : maison-42b", {"maison-42b"}, "Password"},
      {"Spanish clave", "clave: gato2024azul", {"gato2024azul"}, "Password"},
      {"Spanish clave in a sentence", "La clave es Perro2024 para el router", {"Perro2024"}, "Password"},
      {"Spanish Wi-Fi key", "clave del wifi: perro-azul-9", {"perro-azul-9"}, "Password"},
      {"French chat", "le mdp c'est Lune88", {"Lune88"}, "Password"},
      {"Slovenian", "Geslo: Sonce123", {"Sonce123"}, "Password"},
      {"Danish", "Adgangskode: Hund4Kat", {"Hund4Kat"}, "Password"},
      {"Croatian", "Lozinka: More2020", {"More2020"}, "Password"},
      {"Bulgarian", "Парола: София2024", {"София2024"}, "Password"},
      // A secret store's command.
      {"gh secret set", R"(gh secret set API_TOKEN --body "hunter2-Xq9")", {"hunter2-Xq9"}, "Password"},
      {"gh secret set, flag joined", R"(gh secret set DEPLOY_KEY -b"s3cr3t-deploy")", {"s3cr3t-deploy"},
       "Password"},
      {"Azure Key Vault", R"(az keyvault secret set --vault-name kv --name db --value "P@ss-2024")", {"P@ss-2024"},
       "Password"},
      {"AWS Secrets Manager", "aws secretsmanager create-secret --name prod/db --secret-string 'Tr0ub4dor&3'",
       {"Tr0ub4dor&3"}, "Password"},
      {"Fly secrets", "fly secrets set MAILER=smtp-Rk29x", {"smtp-Rk29x"}, "Password"},
      {"kubectl literal", "kubectl create secret generic app --from-literal=api=Zq8-ww1-Lp0", {"Zq8-ww1-Lp0"},
       "Password"},
      // npm's settings and a link's query.
      {"npm auth", "_auth=YWRhOnMzY3IzdC1ucG0tcHc=", {"YWRhOnMzY3IzdC1ucG0tcHc="}, "Password"},
      {"npm registry token", "//npm.corp.example/:_authToken=9f8e7d6c5b4a39281706f5e4d3c2b1a0",
       {"9f8e7d6c5b4a39281706f5e4d3c2b1a0"}, "Secret token"},
      {"npm registry password", "//npm.corp.example/:_password=bnBtLXBhc3MtOTk=", {"bnBtLXBhc3MtOTk="},
       "Password"},
      {"Firebase auth in a query", "https://shop-4c1.firebaseio.com/orders.json?auth=Kx9fQ2LmZr7TtW3pBv8NcY1s",
       {"Kx9fQ2LmZr7TtW3pBv8NcY1s"}, "Secret token"},
  };
  for (const Secret& c : cases) {
    SCOPED_TRACE(c.name);
    const SensitivityResult screened = SafetyGate::evaluate(c.text);
    EXPECT_EQ(screened.category, SensitivityCategory::credentials) << screened.reason.toStdString();
    EXPECT_EQ(secretKindLabel(screened).toStdString(), c.kind);
    const QString blanked = withoutSecrets(c.text);
    EXPECT_EQ(blanked.size(), c.text.size());
    for (const QString& secret : c.secrets) EXPECT_FALSE(blanked.contains(secret)) << blanked.toStdString();
  }
}

TEST(SecretCodes, LeavesProseAndCodeThatNameALabelClear) {
  const struct {
    const char* name;
    QString text;
  } cases[] = {
      {"PIN advice", "Forgot it? Reset your PIN in settings, then choose 4 to 6 digits."},
      {"a PIN's rules", "The PIN must be 4 digits long."},
      {"a masked PIN", "PIN: ****"},
      {"a form to fill", "Enter your PIN: ____"},
      {"a pin of a circuit", "Connect the LED to pin 13 and GND; GPIO pin 4 reads the button."},
      {"a changelog", "v2.4.1: PIN entry now accepts six digits; fixed the seed phrase import on Android."},
      {"advice on seed phrases", "The seed phrase must never be shared, not even with support."},
      {"advice on recovery codes", "Save your recovery codes somewhere safe; you can regenerate them in settings."},
      {"numbers under another heading", "Error codes:\n404\n500"},
      {"a recipe with clave", "Añade un clavo de olor; la clave es cocinar a fuego lento."},
      {"clave meaning key", "La clave: paciencia y buen aceite."},
      {"a token from the environment", R"(gh secret set API_TOKEN --body "$API_TOKEN")"},
      {"a secret read from a file", "gh secret set API_TOKEN < token.txt"},
      {"a variable, not a secret", "gh variable set REGION --body eu-west-1"},
      {"an issue's body", R"(gh issue create --title "Login" --body "Fix the login page by 2024")"},
      {"npm token from the environment", "//registry.npmjs.org/:_authToken=${NPM_TOKEN}"},
      {"npm setting", "always-auth=true"},
      {"a login provider in a query", "https://example.com/login?auth=google&next=/home"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SafetyGate::evaluate(c.text), SensitivityResult::clean()) << SafetyGate::evaluate(c.text).reason.toStdString();
    EXPECT_EQ(withoutSecrets(c.text), c.text);
  }
}

}  // namespace
}  // namespace korvel
