// The certificate pane's reading: PEM blocks (found exactly as the block
// pattern finds them, in linear time), the fields of a text dump, the
// masking of private keys, PKCS#12 headers and their dump, and sizes.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>

#include <random>

#include "app/features/triage/domain/previews/scratch_files.h"
#include "features/triage/domain/previews/certificate_reading.h"
#include "features/triage/domain/previews/pem_block_scanner.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"

namespace korvel {
namespace {

using namespace certificate_preview;

QString fixture(const QString& name) { return test::archivePreviewFixture(name); }
QByteArray fixtureBytes(const QString& name) { return test::archivePreviewFixtureBytes(name); }
QString certificateFixture(const QString& name) { return QStringLiteral(KORVEL_FIXTURES_DIR "/certificates/") + name; }
QByteArray certificateFixtureBytes(const QString& name) {
  QFile file(certificateFixture(name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return file.readAll();
}

QStringList fieldNames(const CertificateInfo& info) {
  QStringList names;
  for (const auto& field : info.fields) names << field.first;
  return names;
}

// The blocks as the back-referencing pattern finds them (ASCII texts only,
// where its white space and the scanner's agree).
QStringList patternLabels(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("-----BEGIN ([A-Z0-9\\s]+)-----\\s*([\\s\\S]*?)\\s*-----END \\1-----"));
  QStringList labels;
  for (auto it = pattern.globalMatch(text); it.hasNext();) labels << it.next().captured(1).trimmed();
  return labels;
}

QStringList scannerLabels(const QString& text) {
  QStringList labels;
  for (const PemBlock& block : scanPemBlocks(text)) labels << block.label;
  return labels;
}

TEST(PemBlocks, TheScannerFindsWhatThePatternFinds) {
  const QString cases[] = {
      "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n",
      "-----BEGIN A-----x-----END B-----y-----END A-----",
      "-----BEGIN A-----\n-----BEGIN B-----\n-----END A-----\n-----END B-----",
      "-----BEGIN X509 CRL-----\nAAAA\n-----END X509 CRL-----",
      "-----BEGIN CERTIFICATE-----\nno end\n-----BEGIN KEY-----\nk\n-----END KEY-----",
      "-----END A----- -----BEGIN A----- body -----END A-----",
      "-----BEGIN RSA PRIVATE KEY-----\nK\n-----END RSA PRIVATE KEY-----",
      "-----BEGIN  SPACED  LABEL -----\nb\n-----END  SPACED  LABEL -----",
      "-----BEGIN A-----\n-----END A ----- -----END A-----",
      "-----BEGIN \n-----b-----END \n-----",
      "-----BEGIN A------\n-----END A------",
      "-----BEGIN A-----",
  };
  for (const QString& text : cases) EXPECT_EQ(scannerLabels(text), patternLabels(text)) << text.toStdString();

  // And on texts put together at random from the pieces that matter.
  const QStringList pieces = {"-----BEGIN ", "-----END ", "-----", "A", "B", "KEY", " ", "\n", "x", "9", "-"};
  std::mt19937 random(42);
  for (int round = 0; round < 3000; ++round) {
    QString text;
    const int length = int(random() % 24);
    for (int i = 0; i < length; ++i) text += pieces[int(random() % pieces.size())];
    ASSERT_EQ(scannerLabels(text), patternLabels(text)) << text.toStdString();
  }
}

TEST(PemBlocks, BlocksAndBodiesAreWhereTheTextHasThem) {
  const QString text = "x\n-----BEGIN KEY-----\n body \n-----END KEY-----\ny";
  const QList<PemBlock> blocks = scanPemBlocks(text);
  ASSERT_EQ(blocks.size(), 1);
  EXPECT_EQ(text.mid(blocks[0].begin, blocks[0].bodyStart - blocks[0].begin), "-----BEGIN KEY-----");
  EXPECT_EQ(text.mid(blocks[0].bodyStart, blocks[0].bodyEnd - blocks[0].bodyStart), "\n body \n");
  EXPECT_EQ(text.mid(blocks[0].bodyEnd, blocks[0].end - blocks[0].bodyEnd), "-----END KEY-----");
}

class CertificateFiles : public ::testing::Test {
 protected:
  test::ScratchFiles files;
};

TEST_F(CertificateFiles, ACertificateWithItsKeyHidesTheKeyBody) {
  const CertificateInfo info = loadCertificate(fixture("leaf-with-key.pem"));
  ASSERT_FALSE(info.errorMessage);
  EXPECT_EQ(info.typeLabel, "PEM");
  // The certificate's own fields are read; the key is not.
  EXPECT_EQ(fieldNames(info), QStringList({"Format", "Block Count", "Block Types", "File Size", "Subject", "Issuer",
                                           "Valid From", "Valid Until", "Serial Number", "Signature Algorithm"}));
  EXPECT_EQ(info.field("Subject"), "C=DE, O=Korvel Test, CN=Korvel Test Leaf");
  EXPECT_EQ(info.field("Block Count"), "2");
  EXPECT_EQ(info.field("Block Types"), "CERTIFICATE, PRIVATE KEY");
  EXPECT_EQ(info.pemBlocks, QStringList({"CERTIFICATE", "PRIVATE KEY"}));
  EXPECT_EQ(info.field("File Size"), formatBytes(QFileInfo(fixture("leaf-with-key.pem")).size()));

  const QString raw = *info.rawPreview;
  const qsizetype keyStart = raw.indexOf("-----BEGIN PRIVATE KEY-----") + 27;
  const QString keyBody = raw.mid(keyStart, raw.indexOf("-----END PRIVATE KEY-----") - keyStart).trimmed();
  ASSERT_FALSE(keyBody.isEmpty());
  const QString masked = maskSecrets(raw, info.secretRanges);
  EXPECT_FALSE(masked.contains(keyBody.left(20)));
  EXPECT_TRUE(masked.contains("-----BEGIN PRIVATE KEY-----"));
  EXPECT_TRUE(masked.contains("-----END PRIVATE KEY-----"));
  // The certificate stays readable.
  const qsizetype certStart = raw.indexOf("-----BEGIN CERTIFICATE-----\n") + 28;
  EXPECT_TRUE(masked.contains(raw.mid(certStart, 40)));
}

// An SSH public key file (id_ed25519.pub, a list of them) tells its keys as
// `ssh-keygen -l` does; a comment line before them is no key.
TEST_F(CertificateFiles, SshPublicKeysTellTheirTypeCommentAndFingerprint) {
  const QByteArray ed25519 =
      "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIMIPbGo8W6IjhMbUBjueEIjxQCu+SZgpanqvd9Ksw2ha ana@laptop\n";
  const CertificateInfo one = loadCertificate(files.write("id_ed25519.pub", ed25519));
  ASSERT_FALSE(one.errorMessage);
  EXPECT_EQ(one.typeLabel, "OpenSSH");
  EXPECT_EQ(one.kind, "SSH public key");
  EXPECT_EQ(fieldNames(one), QStringList({"Format", "Key Type", "Comment", "Fingerprint", "File Size"}));
  EXPECT_EQ(one.field("Key Type"), "ssh-ed25519");
  EXPECT_EQ(one.field("Comment"), "ana@laptop");
  EXPECT_EQ(one.field("Fingerprint"), "SHA256:VbvIoGyMFhbXsi/Ex8hN8bJp9IEUtBnwEJ4dgTFbAMw");
  EXPECT_TRUE(one.secretRanges.isEmpty());

  const CertificateInfo two = loadCertificate(files.write("keys", "# laptop and phone\n" + ed25519 + ed25519));
  EXPECT_EQ(two.kind, "SSH public keys");
  EXPECT_EQ(two.field("Key Count"), "2");

  // Text that only looks like one stays unread as keys.
  const CertificateInfo prose = loadCertificate(files.write("notes.pub", "ssh-rsa is the older key type\n"));
  EXPECT_EQ(prose.field("Encoding"), "Unknown (no PEM blocks found)");
}

TEST_F(CertificateFiles, KeysAreHiddenWhereverTheyStand) {
  const struct {
    const char* name;
    QByteArray text;
    const char* secret;
  } cases[] = {
      {"rsa.pem", "-----BEGIN RSA PRIVATE KEY-----\nSECRETBODY\n-----END RSA PRIVATE KEY-----\n", "SECRETBODY"},
      {"enc.pem", "-----BEGIN ENCRYPTED PRIVATE KEY-----\nSECRETBODY\n-----END ENCRYPTED PRIVATE KEY-----\n",
       "SECRETBODY"},
      // A key whose END line is missing is no block, and still secret.
      {"cut-key.pem", "-----BEGIN EC PRIVATE KEY-----\nSECRETBODY\nMORESECRET\n", "MORESECRET"},
      // A key that the 3000-character preview cuts in half.
      {"long-key.pem", "-----BEGIN PRIVATE KEY-----\n" + QByteArray(4000, 'S') + "\n-----END PRIVATE KEY-----\n",
       "SSSSSSSS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CertificateInfo info = loadCertificate(files.write(c.name, c.text));
    ASSERT_FALSE(info.errorMessage);
    ASSERT_TRUE(info.rawPreview->contains(c.secret));
    EXPECT_FALSE(maskSecrets(*info.rawPreview, info.secretRanges).contains(c.secret));
  }
  const CertificateInfo publicKey =
      loadCertificate(files.write("pub.pem", "-----BEGIN PUBLIC KEY-----\nPUBLICBODY\n-----END PUBLIC KEY-----\n"));
  EXPECT_TRUE(publicKey.secretRanges.isEmpty());
}

TEST_F(CertificateFiles, ChainsUnmatchedLinesAndLabelsWithDigits) {
  const CertificateInfo chain = loadCertificate(fixture("chain.pem"));
  EXPECT_EQ(chain.field("Block Count"), "3");
  EXPECT_EQ(chain.field("Block Types"), "CERTIFICATE");
  EXPECT_EQ(chain.pemBlocks->size(), 3);

  const CertificateInfo unmatched =
      loadCertificate(files.write("odd.crt", "-----BEGIN CERTIFICATE-----\nAAAA\n-----BEGIN CERTIFICATE-----\nBBBB\n"));
  ASSERT_FALSE(unmatched.errorMessage);
  EXPECT_EQ(unmatched.typeLabel, "CRT");
  EXPECT_EQ(fieldNames(unmatched), QStringList({"Format", "Encoding", "File Size"}));
  EXPECT_EQ(unmatched.field("Encoding"), "Unknown (no PEM blocks found)");
  EXPECT_FALSE(unmatched.pemBlocks);
  EXPECT_EQ(unmatched.kind, "");

  // A label may hold digits: a revocation list is a block, and says what it is.
  const CertificateInfo crl =
      loadCertificate(files.write("revoked.crt", "-----BEGIN X509 CRL-----\nAAAA\n-----END X509 CRL-----\n"));
  EXPECT_EQ(crl.typeLabel, "PEM");
  EXPECT_EQ(crl.field("Block Types"), "X509 CRL");
  EXPECT_EQ(crl.kind, "certificate revocation list");
  EXPECT_EQ(chain.kind, "certificate chain");
}

// PEM certificates are read from their structure as DER files are: a chain
// gives each certificate's fields, and each one's validity is judged against now.
TEST_F(CertificateFiles, PemCertificatesTellTheirFieldsAndWhenTheyMayBeUsed) {
  const CertificateInfo chain = loadCertificate(fixture("chain.pem"));
  ASSERT_FALSE(chain.errorMessage);
  EXPECT_EQ(chain.field("Subject"), "C=DE, O=Korvel Test, CN=Korvel Test Leaf");
  EXPECT_EQ(chain.field("Issuer"), "C=DE, O=Korvel Test, CN=Korvel Test Inter");
  EXPECT_EQ(chain.field("Signature Algorithm"), "ecdsa-with-SHA256");
  EXPECT_TRUE(QRegularExpression("^20\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC$").match(chain.field("Valid Until")).hasMatch());
  ASSERT_EQ(chain.chain.size(), 2);
  const auto valueOf = [](const CertificateFields& fields, const QString& name) {
    for (const auto& [key, value] : fields)
      if (key == name) return value;
    return QString();
  };
  EXPECT_EQ(valueOf(chain.chain[0], "Subject"), "C=DE, O=Korvel Test, CN=Korvel Test Inter");
  EXPECT_EQ(valueOf(chain.chain[1], "Subject"), "C=DE, O=Korvel Test, CN=Korvel Test Root");
  EXPECT_EQ(valueOf(chain.chain[1], "Issuer"), "C=DE, O=Korvel Test, CN=Korvel Test Root");
  ASSERT_EQ(chain.validity.size(), 3);
  // The DER copy of the leaf says the same.
  const CertificateInfo der = loadCertificate(files.write("leaf.cer", fixtureBytes("leaf.cer")));
  for (const char* name : {"Subject", "Issuer", "Valid From", "Valid Until", "Serial Number", "Signature Algorithm"})
    EXPECT_EQ(chain.field(name), der.field(name)) << name;

  const QDateTime now(QDate(2030, 6, 1), QTime(0, 0), QTimeZone::utc());
  EXPECT_TRUE(validityProblems(chain, now).isEmpty());
  const CertificateInfo expired = loadCertificate(certificateFixture("expired.pem"));
  EXPECT_EQ(expired.field("Valid Until"), "2002-01-01 12:30:00 UTC");
  EXPECT_EQ(validityProblems(expired, now), QStringList({"This certificate expired on 2002-01-01 12:30:00 UTC."}));
  // Years from 2050 on are written in the other time form.
  const CertificateInfo future = loadCertificate(certificateFixture("future.pem"));
  EXPECT_EQ(validityProblems(future, now),
            QStringList({"This certificate is not valid until 2090-01-01 00:00:00 UTC."}));
  const CertificateInfo selfSigned = loadCertificate(certificateFixture("self-signed.pem"));
  EXPECT_TRUE(validityProblems(selfSigned, now).isEmpty());
  EXPECT_EQ(selfSigned.field("Subject"), selfSigned.field("Issuer"));
  // In a file of several, the one at fault is named.
  const CertificateInfo bundle = loadCertificate(files.write(
      "bundle.pem", certificateFixtureBytes("self-signed.pem") + certificateFixtureBytes("expired.pem")));
  EXPECT_EQ(validityProblems(bundle, now),
            QStringList({"Certificate 2 of 2 (C=DE, O=Korvel Test, CN=Korvel Expired) expired on 2002-01-01 12:30:00 UTC."}));
  // A block that is no certificate inside adds nothing and breaks nothing.
  const CertificateInfo damaged = loadCertificate(
      files.write("damaged.pem", "-----BEGIN CERTIFICATE-----\nMIIBnotacert\n-----END CERTIFICATE-----\n"));
  EXPECT_EQ(fieldNames(damaged), QStringList({"Format", "Block Count", "Block Types", "File Size"}));
  EXPECT_TRUE(damaged.validity.isEmpty());
}

TEST_F(CertificateFiles, SigningRequestsShowTheirSubjectAndKey) {
  for (const char* name : {"request.csr", "request-der.csr"}) {
    const CertificateInfo request = loadCertificate(certificateFixture(name));
    ASSERT_FALSE(request.errorMessage) << name;
    EXPECT_EQ(request.field("Subject"), "C=DE, O=Korvel Test, CN=station.example") << name;
    EXPECT_EQ(request.field("Public Key"), "RSA (2048 bits)") << name;
    EXPECT_EQ(request.field("Signature Algorithm"), "sha256WithRSAEncryption") << name;
    EXPECT_TRUE(request.validity.isEmpty());
  }
  EXPECT_EQ(loadCertificate(certificateFixture("request.csr")).field("Block Types"), "CERTIFICATE REQUEST");
}

TEST_F(CertificateFiles, ATextDumpAddsItsFieldsInTheirFixedOrder) {
  const CertificateInfo info = loadCertificate(fixture("leaf-text.pem"));
  ASSERT_FALSE(info.errorMessage);
  EXPECT_EQ(fieldNames(info), QStringList({"Format", "Block Count", "Block Types", "File Size", "Subject", "Issuer",
                                           "Valid From", "Valid Until", "Serial Number", "Signature Algorithm"}));
  EXPECT_EQ(info.field("Subject"), "C = DE, O = Korvel Test, CN = Korvel Test Leaf");
  EXPECT_EQ(info.field("Issuer"), "C = DE, O = Korvel Test, CN = Korvel Test Inter");
  EXPECT_TRUE(info.field("Valid Until").endsWith("GMT"));
  // The serial number stands on the line after its label.
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{2}(:[0-9a-f]{2})+$").match(info.field("Serial Number")).hasMatch())
      << info.field("Serial Number").toStdString();
  EXPECT_EQ(info.field("Signature Algorithm"), "ecdsa-with-SHA256");

  CertificateFields fields;
  extractTextCertFields("not after : tomorrow\r\nSUBJECT:\n\n  CN=x\nIssuer:", fields);
  EXPECT_EQ(fields, CertificateFields({{"Subject", "CN=x"}, {"Valid Until", "tomorrow"}}));
}

TEST_F(CertificateFiles, TextIsCutAndFailuresKeepTheirPrefix) {
  QByteArray pem = "-----BEGIN CERTIFICATE-----\n";
  while (pem.size() < 4970) pem += QByteArray(63, 'A') + "\n";
  pem += "-----END CERTIFICATE-----\n";
  EXPECT_EQ(loadCertificate(files.write("long.pem", pem)).rawPreview->size(), 3000);
  EXPECT_EQ(loadCertificate(files.write("plain.cer", QByteArray(2500, 'p'))).rawPreview->size(), 2000);

  // A certificate in DER form is read as one; other bytes that are no text fail as PEM.
  const CertificateInfo der = loadCertificate(files.write("leaf.cer", fixtureBytes("leaf.cer")));
  EXPECT_FALSE(der.errorMessage);
  EXPECT_EQ(der.field("Encoding"), "Binary (DER)");
  EXPECT_EQ(der.field("Subject"), "C=DE, O=Korvel Test, CN=Korvel Test Leaf");
  const CertificateInfo binary = loadCertificate(files.write("odd.pem", QByteArray("\xff\xfe\x01 not text")));
  ASSERT_TRUE(binary.errorMessage);
  EXPECT_TRUE(binary.errorMessage->startsWith("Failed to parse PEM file: Invalid UTF-8 data at byte"))
      << binary.errorMessage->toStdString();
  EXPECT_EQ(binary.typeLabel, "Unknown");
  EXPECT_EQ(loadCertificate(files.path("gone.pem")).errorMessage, QString("File not found."));

  // A closed pane's read stops; nobody sees the result.
  PreviewParseCancel cancel;
  cancel.cancel();
  EXPECT_EQ(loadCertificate(fixture("chain.pem"), &cancel).errorMessage, QString("Failed to parse PEM file: Cancelled."));
}

TEST_F(CertificateFiles, Pkcs12HeadersAndTheirDump) {
  const struct {
    const char* name;
    QByteArray bytes;
    const char* structure;  // empty: no Structure row
    const char* length;
  } cases[] = {
      {"a.p12", QByteArray::fromHex("30820a1b") + QByteArray(60, '\x01'), "ASN.1 SEQUENCE (valid PKCS#12 header)",
       "2587 bytes"},
      {"b.pfx", QByteArray::fromHex("308001020304"), "Non-standard header", ""},
      {"c.p12", QByteArray::fromHex("308201"), "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CertificateInfo info = loadCertificate(files.write(c.name, c.bytes));
    ASSERT_FALSE(info.errorMessage);
    EXPECT_EQ(info.typeLabel, QString(c.name).section('.', 1).toUpper());
    EXPECT_EQ(info.field("Encoding"), "Binary (PKCS#12)");
    EXPECT_EQ(info.field("Structure"), c.structure);
    EXPECT_EQ(info.field("Declared Length"), c.length);
    EXPECT_EQ(*info.rawPreview, hexDump(c.bytes, c.bytes.size()));
    EXPECT_FALSE(info.pemBlocks);
  }
  EXPECT_EQ(loadCertificate(files.write("c.p12", QByteArray::fromHex("308201"))).rawPreview->count('\n'), 1);
}

TEST(CertificateDump, LinesOfSixteenBytes) {
  QByteArray twenty;
  for (int i = 0; i < 20; ++i) twenty += char(0x41 + i);
  twenty[1] = '\n';
  EXPECT_EQ(hexDump(twenty, twenty.size()),
            "00000000  41 0a 43 44 45 46 47 48  49 4a 4b 4c 4d 4e 4f 50  |A.CDEFGHIJKLMNOP|\n"
            "00000010  51 52 53 54                                       |QRST|\n");

  QByteArray twoHundred;
  for (int i = 0; i < 200; ++i) twoHundred += char(i);
  const QStringList lines = hexDump(twoHundred, twoHundred.size()).split('\n');
  ASSERT_EQ(lines.size(), 10);  // eight lines, the remainder line, and the empty piece after the last break
  EXPECT_EQ(lines[7], "00000070  70 71 72 73 74 75 76 77  78 79 7a 7b 7c 7d 7e 7f  |pqrstuvwxyz{|}~.|");
  EXPECT_EQ(lines[8], QString::fromUtf8("… (72 more bytes)"));
  EXPECT_EQ(lines[9], "");

  const struct {
    qint64 bytes;
    const char* text;
  } sizes[] = {{0, "0 B"},        {1023, "1023 B"},         {1024, "1.0 KB"},
               {1536, "1.5 KB"},  {1LL << 20, "1.0 MB"},    {5LL << 30, "5120.0 MB"}};
  for (const auto& s : sizes) EXPECT_EQ(formatBytes(s.bytes), s.text) << s.bytes;
}

}  // namespace
}  // namespace korvel
