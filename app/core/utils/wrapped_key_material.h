#pragma once

// Private keys and secrets in wrappers other than a PEM block (which
// secret_shapes.h reads itself):
// - a PuTTY key file: its private lines, up to and with its MAC;
// - a PEM private key or an OpenSSH key file written again in base64, as a
//   kubeconfig's "client-key-data" holds it (a certificate so written, as in
//   "certificate-authority-data", is public and stays clear);
// and, apart, the values of a Kubernetes Secret's "data" and "stringData".
// Pure and thread-safe.

#include <QList>
#include <QStringView>

#include "core/utils/secret_span.h"

namespace korvel {

QList<SecretSpan> findWrappedPrivateKeys(QStringView text);

QList<SecretSpan> findKubernetesSecretValues(QStringView text);

}  // namespace korvel
