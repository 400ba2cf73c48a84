#pragma once

// Whether a host name can belong to a site of the public internet. A name
// that cannot (a printer on the local network, a service of this computer, a
// name that resolves nowhere or to a private address) is never handed to a
// public service as data: asking an outside icon service for the logo of
// "nas.home.arpa" would tell it about the user's network, and there is no
// public logo to find.

#include <QFuture>
#include <QString>

namespace korvel {

// By its form alone: a name of at least two labels of letters, digits and
// hyphens (international names in their ASCII form), whose last label holds
// a letter and is no special-use or private-use suffix (local, localhost,
// test, example, invalid, onion, alt, arpa and so home.arpa, internal, lan,
// home, corp, localdomain, intranet, private). An address is no name. A
// trailing dot and letter case do not count.
bool looksLikePublicHostName(const QString& host);

// `looksLikePublicHostName`, and the name resolves, every address it resolves
// to public and none of this machine's (`hostResolvesToPublicAddresses`).
// Never fails; call on a thread with an event loop.
QFuture<bool> isPublicHostName(const QString& host);

}  // namespace korvel
