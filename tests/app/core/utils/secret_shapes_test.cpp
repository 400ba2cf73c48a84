#include "core/utils/secret_shapes.h"

#include <gtest/gtest.h>

#include "core/utils/safety_gate.h"

namespace korvel {
namespace {

// Made-up values in the shapes the providers use (none is a live secret).
const QString kGithub = QStringLiteral("ghp_R2d2C3poX4wingY5anakin6Luke7Leia8Han9");
const QString kJwt = QStringLiteral(
    "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IkFkYSJ9."
    "SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV_adQssw5c");

struct Positive {
  const char* name;
  QString text;
  QString secret;  // what must be blanked (and what no label may show)
  const char* reason;
  const char* kind;
};

TEST(SecretShapes, CatchesTheShapesPeopleCopy) {
  const Positive cases[] = {
      {"password line", "password: hunter2", "hunter2", "Password detected", "Password"},
      {"password line, upper case and a dotted end", "Password: Tr0ub4dor&3.", "Tr0ub4dor&3.", "Password detected",
       "Password"},
      {"environment variable", "export DB_PASSWORD=s3cr3t-Value", "s3cr3t-Value", "Password detected", "Password"},
      {"JSON member", R"({"user": "ada", "password": "correct horse"})", "correct horse", "Password detected",
       "Password"},
      {"settings on one line", "host=db.local password=pa55word dbname=app", "pa55word", "Password detected",
       "Password"},
      {"ODBC string", "Server=db;Database=app;User Id=ada;Pwd=Sup3rS3cret;", "Sup3rS3cret;", "Password detected",
       "Password"},
      {"passphrase of several words", "Passphrase: correct horse battery staple", "correct horse battery staple",
       "Password detected", "Password"},
      {"GitHub token alone", kGithub, kGithub, "Access token detected", "Secret token"},
      {"GitHub fine-grained token", "github_pat_11ABCDEFG0123456789_abcdefghijklmnopqrstuvwxyz012345",
       "github_pat_11ABCDEFG0123456789_abcdefghijklmnopqrstuvwxyz012345", "Access token detected", "Secret token"},
      {"GitLab token in a sentence", "use glpat-x1Y2z3A4b5C6d7E8f9G0 for CI", "glpat-x1Y2z3A4b5C6d7E8f9G0",
       "Access token detected", "Secret token"},
      {"Slack bot token", "xoxb-1234567890-0987654321-AbCdEfGhIjKl", "xoxb-1234567890-0987654321-AbCdEfGhIjKl",
       "Access token detected", "Secret token"},
      {"OpenAI project key", "sk-proj-Ab12Cd34Ef56Gh78Ij90Kl12", "sk-proj-Ab12Cd34Ef56Gh78Ij90Kl12",
       "Access token detected", "Secret token"},
      {"Stripe live key", "sk_live_4eC39HqLyjWDarjtT1zdp7dc", "sk_live_4eC39HqLyjWDarjtT1zdp7dc",
       "Access token detected", "Secret token"},
      {"AWS access key id", "aws id AKIAIOSFODNN7EXAMPLE here", "AKIAIOSFODNN7EXAMPLE", "Access token detected",
       "Secret token"},
      {"Google API key", "AIzaSyA1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q", "AIzaSyA1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q",
       "Access token detected", "Secret token"},
      {"JSON Web Token", "token was " + kJwt, kJwt, "JSON Web Token detected", "Web token"},
      {"connection string", "postgres://app:s3cr3tPw@db.example.com:5432/app", "s3cr3tPw",
       "Connection string with password", "Connection string"},
      {"connection string without a user", "redis://:Rd5Pass@cache:6379/0", "Rd5Pass",
       "Connection string with password", "Connection string"},
      {"card after a number that fails the Luhn check", "order 1234 5678 9012 3456 paid with 4111 1111 1111 1111",
       "4111 1111 1111 1111", "Credit card number", "Card number"},
      {"American Express number", "amex 3782 822463 10005", "3782 822463 10005", "Credit card number",
       "Card number"},
      {"social security number", "ssn 123-45-6789", "123-45-6789", "SSN pattern detected", "ID number"},
      {"bearer token", "Authorization: Bearer abc.DEF-123_x", "abc.DEF-123_x", "Bearer token detected",
       "Secret token"},
      {"German", "Passwort: geheim123", "geheim123", "Password detected", "Password"},
      {"German, another word", "Kennwort = Sommer2024", "Sommer2024", "Password detected", "Password"},
      {"French, blank before the colon", "mot de passe : Soleil2024", "Soleil2024", "Password detected", "Password"},
      {"Spanish", "Contraseña: gato-azul-7", "gato-azul-7", "Password detected", "Password"},
      {"Portuguese", "senha=abacaxi99", "abacaxi99", "Password detected", "Password"},
      {"Russian, capitalised", "ПАРОЛЬ: кот12345", "кот12345", "Password detected", "Password"},
      {"Dutch", "Wachtwoord: fiets88", "fiets88", "Password detected", "Password"},
      {"Swedish", "Lösenord: älg4ever", "älg4ever", "Password detected", "Password"},
      {"Polish", "Hasło: zupa-pomidorowa", "zupa-pomidorowa", "Password detected", "Password"},
      {"Italian", "parola d'ordine: mela77", "mela77", "Password detected", "Password"},
      {"Italian, the short word with a chosen value", "Parola: Gatto#42", "Gatto#42", "Password detected",
       "Password"},
      {"Chinese, full-width colon", "密码：abc12345，请保密", "abc12345", "Password detected", "Password"},
      {"Japanese", "パスワード: sakura2024", "sakura2024", "Password detected", "Password"},
      {"Korean", "비밀번호: kimchi77", "kimchi77", "Password detected", "Password"},
      {"Hebrew", "סיסמה: shalom123", "shalom123", "Password detected", "Password"},
      {"Arabic", "كلمة المرور: salam2024", "salam2024", "Password detected", "Password"},
      {"Thai", "รหัสผ่าน: siam2024", "siam2024", "Password detected", "Password"},
      {"a value followed by a note", "password: Tr4mpoline#88 (valid until Friday)", "Tr4mpoline#88",
       "Password detected", "Password"},
      {"a value followed by a dash and a note", "Passwort: Blume-77 – bis Freitag", "Blume-77", "Password detected",
       "Password"},
      {"a value followed by prose", "Contraseña: gato-azul-7 para el wifi de la oficina", "gato-azul-7",
       "Password detected", "Password"},
      {".netrc on one line", "machine api.example.com login alice password s3cretPw", "s3cretPw",
       "Password detected", "Password"},
      {".netrc over lines, password first", "machine git.example.org\n  password hunter22\n  login bob\n",
       "hunter22", "Password detected", "Password"},
      {".netrc default entry", "default login ada password Tr0ub4dor", "Tr0ub4dor", "Password detected",
       "Password"},
      {"registry credentials", R"({"auths":{"https://index.docker.io/v1/":{"auth":"YWxpY2U6czNjcmV0"}}})",
       "YWxpY2U6czNjcmV0", "Password detected", "Password"},
      {"connection string with a one-character password", "mongodb+srv://u:Z@cluster0.example.net/app", "Z",
       "Connection string with password", "Connection string"},
      {"connection string with a two-character password", "amqp://guest:g7@rabbit.local:5672", "g7",
       "Connection string with password", "Connection string"},
      {"PostgreSQL password file line", "db.example.com:5432:appdb:alice:Pgp4ssW0rdZ9", "Pgp4ssW0rdZ9",
       "Password detected", "Password"},
      {"password file line among others, escaped colon",
       "# ~/.pgpass\nlocalhost:*:*:postgres:p\\:ss\\\\w0rd\n*:*:*:replicator:R3pl", "p\\:ss\\\\w0rd",
       "Password detected", "Password"},
      {"MySQL client, quoted password", "mysql -u root -p'S3cr3t!Mq'", "S3cr3t!Mq", "Password detected",
       "Password"},
      {"MySQL dump, password joined to its flag", "mysqldump -uadmin -pOrch4rd appdb > dump.sql", "Orch4rd",
       "Password detected", "Password"},
      {"MariaDB client, long flag", "mariadb --password=tulip appdb", "tulip", "Password detected", "Password"},
      {"basic credentials of a header", "Authorization: Basic YWxpY2U6UzNjcjN0IU1x", "YWxpY2U6UzNjcjN0IU1x",
       "Password detected", "Password"},
      {"basic credentials, lower case", "proxy-authorization: basic dTpw", "dTpw", "Password detected",
       "Password"},
      {"authenticator seed of 16 characters",
       "otpauth://totp/Shop:ada@example.com?secret=JBSWY3DPEHPK3PXP&issuer=Shop", "JBSWY3DPEHPK3PXP",
       "One-time password seed detected", "Secret token"},
      {"authenticator seed after other parameters", "otpauth://hotp/X?issuer=X&counter=0&secret=GEZDGNBV",
       "GEZDGNBV", "One-time password seed detected", "Secret token"},
      {"authenticator export", "otpauth-migration://offline?data=CjEKCkhlbGxvId6tvu8SBGFsaWNl",
       "CjEKCkhlbGxvId6tvu8SBGFsaWNl", "One-time password seed detected", "Secret token"},
      {"Finnish", "salasana: Kissa2024!", "Kissa2024!", "Password detected", "Password"},
      {"Czech", "Heslo: Modra-Lod7", "Modra-Lod7", "Password detected", "Password"},
      {"Greek", "Κωδικός πρόσβασης: Ελιά2024", "Ελιά2024", "Password detected", "Password"},
      {"Greek, capitals without accents", "ΚΩΔΙΚΟΣ ΠΡΟΣΒΑΣΗΣ = Ελιά2024", "Ελιά2024", "Password detected",
       "Password"},
      {"Greek, the short word with a chosen value", "Κωδικός: elia2024", "elia2024", "Password detected",
       "Password"},
      {"Hindi", "पासवर्ड: Raj@2024", "Raj@2024", "Password detected", "Password"},
      {"Turkish", "Şifre: Kedi2024!", "Kedi2024!", "Password detected", "Password"},
      {"Turkish, capitals", "ŞİFRE: Kedi2024!", "Kedi2024!", "Password detected", "Password"},
      {"Vietnamese", "Mật khẩu: Hanoi2024", "Hanoi2024", "Password detected", "Password"},
      {"Vietnamese, capitals", "MẬT KHẨU: Hanoi2024", "Hanoi2024", "Password detected", "Password"},
      {"Hungarian", "Jelszó: Budapest2024", "Budapest2024", "Password detected", "Password"},
      {"Norwegian", "Passord: fjord-og-fjell", "fjord-og-fjell", "Password detected", "Password"},
      {"Indonesian", "Kata sandi: Jakarta2024", "Jakarta2024", "Password detected", "Password"},
      {"Romanian", "Parolă: Bucuresti2024", "Bucuresti2024", "Password detected", "Password"},
      {"a private key in one JSON string",
       R"({"private_key": "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n-----END PRIVATE KEY-----\n"})",
       R"(\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n-----END PRIVATE KEY-----)", "Private key detected", "Private key"},
      {"social security number named in a header row", "name,ssn\nAda Lovelace,078-05-1120", "078-05-1120",
       "SSN pattern detected", "ID number"},
  };
  for (const Positive& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<SecretMatch> first = firstSecret(c.text);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->screening.reason, c.reason);
    EXPECT_EQ(first->kind, c.kind);
    EXPECT_EQ(QStringView(c.text).mid(first->start, first->length), c.secret);
    EXPECT_EQ(secretKindLabel(SafetyGate::evaluate(c.text)), c.kind);
    EXPECT_NE(SafetyGate::evaluate(c.text).level, SensitivityLevel::none);
    // Blanked, the text keeps its length and loses the secret.
    const QString blanked = withoutSecrets(c.text);
    EXPECT_EQ(blanked.size(), c.text.size());
    EXPECT_FALSE(blanked.contains(c.secret));
  }
}

TEST(SecretShapes, LeavesLookAlikesAlone) {
  const struct {
    const char* name;
    QString text;
  } cases[] = {
      {"prose about a password", "Reset your password: click the link we sent you."},
      {"password rules", "The password: it must be at least twelve characters long."},
      {"a question", "Forgot your password? Ask the admin."},
      {"masked value", "password: ********"},
      {"environment reference", "password: ${DB_PASSWORD}"},
      {"template field", "password = {{password}}"},
      {"placeholder word", "Password: required"},
      {"documented stand-in", "postgres://user:password@localhost/db"},
      {"link in place of a value", "Reset password: https://example.com/reset"},
      {"password on the next line", "Password:\nsee the vault"},
      {"git commit hash", "commit 9fceb02d0ae598e95dc970b74767f19372d61af8"},
      {"UUID", "id 123e4567-e89b-12d3-a456-426614174000"},
      {"base64 picture", "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkAKIMAAKIIAKIAsk"
                         "Ddc0AAAAASUVORK5CYII="},
      {"long number that fails the Luhn check", "invoice 4111 1111 1111 1112"},
      {"twenty digits", "tracking 12345678901234567890"},
      {"kebab-case name after sk-", "class sk-button-primary-large-outline"},
      {"public key", "-----BEGIN PUBLIC KEY-----"},
      {"a word with a token prefix inside", "the task-glpat-free plan"},
      {"empty", ""},
      {"German prose", "Passwort vergessen? Das Passwort muss 12 Zeichen haben."},
      {"French prose", "mot de passe oublié : cliquez ici"},
      {"Chinese prose", "密码错误，请重试"},
      {"Japanese prose", "パスワードを忘れた場合はこちら"},
      {"a word of prose before a note", "password: forgotten (see below)"},
      {"digits alone before prose", "password: 12345678 is the worst choice"},
      {"prose after the colon", "Your password: must hold 12 characters or more"},
      {"Italian vocabulary card", "Parola: casa"},
      {"Italian keyword label", "parola chiave: tempo"},
      {"machine learning prose", "Our machine learning password manager and its machine learning login password flow"},
      {"password hash and UUID",
       "Store the password hash: $2b$12$R9h/cIPz0gi.URNNX3kh2OPST9/PgBkqquzi.Ss7KIUgO2t0jWMUW for user "
       "123e4567-e89b-12d3-a456-426614174000"},
      {"an auth member that is no credential", R"({"auth": "none", "mode": {"auth":"oauth2"}})"},
      {"base64 that holds no user and password", R"({"auths":{"r.example":{"auth":"aGVsbG8gd29ybGQ="}}})"},
      {"masked connection password", "mongodb+srv://u:*@cluster0.example.net/app"},
      {"a tokenizer's model", "tokenizer: google-bert/bert-base-multilingual-uncased"},
      {"a tokenizer's model, as a setting", "TOKENIZER_NAME=sentence-transformers/all-MiniLM-L6-v2"},
      {"a number of three, two and four digits", "part 555-12-3456 is back in stock"},
      {"a social security number that is never issued", "SSN: 000-12-3456, 666-12-3456 or 912-34-5678"},
      {"a MAC address", "ether 00:1a:2b:3c:4d:5e"},
      {"a subtitle's times", "00:00:01.000 --> 00:00:03.200"},
      {"a log line's time stamp", "2024-05-01T10:30:15:INFO:server started"},
      {"a password file's stand-in", "hostname:port:database:username:password"},
      {"the lines of a user table", "ada:x:1000:1000:Ada,,,:/home/ada:/bin/bash"},
      {"a MySQL client that asks for its password", "mysql -u root -p appdb"},
      {"a MySQL password taken from the environment", "mysql -u root -p\"$MYSQL_ROOT_PASSWORD\" appdb"},
      {"other programs' -p", "mkdir -p build && ssh -p 2222 host"},
      {"a heading that begins with Basic", "Basic usage"},
      {"base64 after Basic that holds no user and password", "Basic aGVsbG8gd29ybGQ="},
      {"an authenticator address without a seed", "otpauth://totp/Shop:ada?issuer=Shop"},
      {"a Greek product code", "Κωδικός: 10431"},
      {"a private key's block in documentation", "-----BEGIN PRIVATE KEY-----\nanything\n-----END PRIVATE KEY-----"},
      {"an elided private key", "-----BEGIN RSA PRIVATE KEY-----\n...\n-----END RSA PRIVATE KEY-----"},
      {"Czech prose", "Zapomněli jste heslo? Klikněte sem."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(firstSecret(c.text));
    EXPECT_TRUE(findSecrets(c.text).isEmpty());
    EXPECT_EQ(SafetyGate::evaluate(c.text), SensitivityResult::clean());
    EXPECT_EQ(withoutSecrets(c.text), c.text);
  }
}

TEST(SecretShapes, BlanksEverySecretOfATextAndKeepsTheRest) {
  const QString text = QStringLiteral(
      "Deploy notes for Lisbon\n"
      "password: hunter2\n"
      "-----BEGIN RSA PRIVATE KEY-----\nMIIEowIBAAKCAQEA1b2c3\n-----END RSA PRIVATE KEY-----\n"
      "token ") + kGithub + QStringLiteral(" and card 4111-1111-1111-1111.");
  const QString blanked = withoutSecrets(text);
  ASSERT_EQ(blanked.size(), text.size());
  for (const char* gone : {"hunter2", "MIIEowIBAAKCAQEA1b2c3", "END RSA", "ghp_", "4111"})
    EXPECT_FALSE(blanked.contains(QLatin1String(gone))) << gone;
  // The words around the secrets are still there to be read.
  for (const char* kept : {"Deploy notes for Lisbon", "password:", "BEGIN RSA PRIVATE KEY", "token", "and card"})
    EXPECT_TRUE(blanked.contains(QLatin1String(kept))) << kept;
  EXPECT_EQ(findSecrets(text).size(), 4);
}

TEST(SecretShapes, APrivateKeyWithoutItsEndIsSecretToTheEnd) {
  const QString text = QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\nmore lines");
  const QList<SecretMatch> found = findSecrets(text);
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(found.front().start + found.front().length, text.size());
  EXPECT_EQ(found.front().kind, "Private key");
}

TEST(SecretShapes, LuhnCheckCountsTheDigitsItIsGiven) {
  EXPECT_TRUE(passesLuhnWithDigits(u"4111 1111 1111 1111", 16));
  EXPECT_FALSE(passesLuhnWithDigits(u"4111 1111 1111 1111", 15));
  EXPECT_TRUE(passesLuhnWithDigits(u"378282246310005", 15));
  EXPECT_FALSE(passesLuhnWithDigits(u"378282246310006", 15));
}

}  // namespace
}  // namespace korvel
