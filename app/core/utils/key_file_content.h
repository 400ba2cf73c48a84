#pragma once

// Key files whose names do not say what they are: an SSH key has no
// extension (id_ed25519) and its public half ends in .pub, which Publisher
// documents end in too; a TLS key often ends in .key, like a Keynote
// presentation. Such a file is a key file when its bytes say so: it starts
// with a PEM block whose label names keys or certificates, or with an
// OpenSSH public key line ("ssh-ed25519 AAAA… comment") whose key carries
// the type the line names.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace korvel {

enum class KeyFileContent { none, pem, sshPublicKey };

// What a file holds, told by `head`, its first bytes.
KeyFileContent keyFileContent(QByteArrayView head);

// Whether the name of the file at `path` leaves it to its bytes to tell a
// key file: no extension, an extension no table knows, or .key or .pub.
bool keyFileNameLeavesKindToContent(const QString& path);

// One line of an OpenSSH public key file.
struct SshPublicKey {
  QString type;        // "ssh-ed25519", "ecdsa-sha2-nistp256", "ssh-rsa-cert-v01@openssh.com"
  QByteArray blob;     // the decoded key
  QString comment;     // what follows the key, often "user@host"; may be empty
};

// `line` read as an OpenSSH public key; none when it is not one.
std::optional<SshPublicKey> parseSshPublicKeyLine(QStringView line);

// The key's fingerprint as OpenSSH prints it: "SHA256:" and the unpadded
// Base64 of the SHA-256 of the key.
QString sshKeyFingerprint(const SshPublicKey& key);

}  // namespace korvel
