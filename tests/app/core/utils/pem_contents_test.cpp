// What a PEM file holds, told by its blocks' labels: keys are no
// certificates, requests and revocation lists neither.
#include "core/utils/pem_contents.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

QByteArray block(const char* label) {
  return QByteArray("-----BEGIN ") + label + "-----\nTUlJQg==\n-----END " + label + "-----\n";
}

TEST(PemContents, NamesWhatTheBlocksHold) {
  const struct {
    QByteArray text;
    int certificates;
    std::optional<QString> words;
  } cases[] = {
      {block("PRIVATE KEY"), 0, "private key"},
      {block("RSA PRIVATE KEY"), 0, "private key"},
      {block("EC PRIVATE KEY") + block("EC PARAMETERS"), 0, "private key and key parameters"},
      {block("ENCRYPTED PRIVATE KEY"), 0, "encrypted private key"},
      {block("OPENSSH PRIVATE KEY"), 0, "SSH private key"},
      {block("PUBLIC KEY"), 0, "public key"},
      {block("RSA PUBLIC KEY"), 0, "public key"},
      {block("CERTIFICATE REQUEST"), 0, "certificate signing request"},
      {block("NEW CERTIFICATE REQUEST"), 0, "certificate signing request"},
      {block("X509 CRL"), 0, "certificate revocation list"},
      {block("CERTIFICATE"), 1, "certificate"},
      {block("CERTIFICATE") + block("CERTIFICATE"), 2, "certificate chain"},
      {block("CERTIFICATE") + block("PRIVATE KEY"), 1, "certificate and private key"},
      {block("PGP PUBLIC KEY BLOCK"), 0, "PGP public key"},
      {"-----BEGIN SOMETHING ELSE-----\n", 0, std::nullopt},
      {"no blocks at all", 0, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pemContentWords(pemBlockLabels(c.text), c.certificates), c.words) << c.text.constData();
  EXPECT_EQ(pemBlockLabels(block("CERTIFICATE") + block("CERTIFICATE") + block("PRIVATE KEY")),
            QStringList({"CERTIFICATE", "PRIVATE KEY"}));
}

}  // namespace
}  // namespace korvel
