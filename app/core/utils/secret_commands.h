#pragma once

// Passwords given on a command line, in the flags and forms each program
// takes them in: "curl -u user:pw", "smbclient -U user%pw", "docker login
// -p pw", "sshpass -p pw", "redis-cli -a pw", "openssl … -passin pass:pw",
// "7z -ppw", "zip -P pw", "htpasswd -b file user pw", "ldapsearch -w pw",
// "sqlcmd -P pw", "mongosh -p pw", "echo pw | sudo -S", "net use … pw
// /user:…", SQL's "IDENTIFIED BY 'pw'" and "PASSWORD 'pw'", PowerShell's
// "ConvertTo-SecureString 'pw' -AsPlainText", and the secrets of a Wi-Fi
// network ("nmcli … password pw", "wpa_passphrase ssid pw", the "P:" of a
// "WIFI:" QR code). A value the program asks for ("-p" alone), a variable
// or a placeholder is none. Pure and thread-safe.

#include <QList>
#include <QStringView>

#include "core/utils/secret_span.h"

namespace korvel {

QList<SecretSpan> findCommandLinePasswords(QStringView text);

}  // namespace korvel
