// Key files whose names do not say what they are, told by their first bytes.
#include "core/utils/key_file_content.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

const QByteArray kEd25519Line =
    "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIMIPbGo8W6IjhMbUBjueEIjxQCu+SZgpanqvd9Ksw2ha ana@laptop";

TEST(KeyFileContent, ToldByTheFirstFilledLine) {
  const struct {
    QByteArray head;
    KeyFileContent content;
  } cases[] = {
      {"-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n", KeyFileContent::pem},
      {"\xEF\xBB\xBF\n\n  -----BEGIN RSA PRIVATE KEY-----\r\nMIIE\r\n", KeyFileContent::pem},
      {"-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n", KeyFileContent::pem},
      {"-----BEGIN PGP PUBLIC KEY BLOCK-----\n\nmQIN\n", KeyFileContent::pem},
      {kEd25519Line + "\n", KeyFileContent::sshPublicKey},
      {"ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIMIPbGo8W6IjhMbUBjueEIjxQCu+SZgpanqvd9Ksw2ha\n",
       KeyFileContent::sshPublicKey},
      // A label that names no key, a key quoted in the middle of a text, a
      // line whose key is of another type than it says, prose.
      {"-----BEGIN SOMETHING ELSE-----\n", KeyFileContent::none},
      {"Install it like this:\n-----BEGIN CERTIFICATE-----\nMIIB\n", KeyFileContent::none},
      {"ssh-rsa AAAAC3NzaC1lZDI1NTE5AAAAIMIPbGo8W6IjhMbUBjueEIjxQCu+SZgpanqvd9Ksw2ha x\n", KeyFileContent::none},
      {"ssh-rsa is the default key type of older servers\n", KeyFileContent::none},
      {"ssh-ed25519 AAAA not base64 at all!\n", KeyFileContent::none},
      {"", KeyFileContent::none},
      {"\x7F" "ELF\x02\x01", KeyFileContent::none},
  };
  for (const auto& c : cases) EXPECT_EQ(keyFileContent(c.head), c.content) << c.head.constData();
}

TEST(KeyFileContent, AnSshKeyLineGivesItsTypeCommentAndTheFingerprintOpenSshPrints) {
  const std::optional<SshPublicKey> key = parseSshPublicKeyLine(QString::fromLatin1(kEd25519Line));
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->type, "ssh-ed25519");
  EXPECT_EQ(key->comment, "ana@laptop");
  // As `ssh-keygen -lf` prints it for this key.
  EXPECT_EQ(sshKeyFingerprint(*key), "SHA256:VbvIoGyMFhbXsi/Ex8hN8bJp9IEUtBnwEJ4dgTFbAMw");
}

TEST(KeyFileContent, OnlyNamesThatDoNotSayLeaveTheKindToTheBytes) {
  const struct {
    const char* path;
    bool open;
  } cases[] = {
      {"/home/ana/.ssh/id_ed25519", true}, {"/home/ana/.ssh/id_ed25519.pub", true},
      {"/etc/ssl/private/server.key", true}, {"/tmp/id_rsa.orig", true},
      {"/etc/ssl/certs/server.pem", false}, {"/home/ana/notes.txt", false},
      {"/home/ana/src/Makefile", false},  {"/home/ana/deck.pptx", false},
  };
  for (const auto& c : cases) EXPECT_EQ(keyFileNameLeavesKindToContent(c.path), c.open) << c.path;
}

}  // namespace
}  // namespace korvel
