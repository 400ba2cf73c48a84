#include "core/utils/secret_commands.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <vector>

#include "core/utils/app_regex.h"
#include "core/utils/secret_values.h"

namespace korvel {
namespace {

using Option = QRegularExpression::PatternOption;

// The rest of a command on its line, up to the flag: no pipe, no ";" or "&"
// that would end it first.
#define KORVEL_ARGUMENTS "[^\\r\\n|;&]{0,400}?[ \\t]"
// A value as a shell writes it: in quotes, or a word without them. Its one
// group is the value.
#define KORVEL_SHELL_WORD "(?|'(?<value>[^'\\r\\n]+)'|\"([^\"\\r\\n]+)\"|([^\\s'\"]+))"
// The name of a program as a command begins.
#define KORVEL_PROGRAM(names) "(?<![\\w./-])(?:" names ")(?=[ \\t])"

struct CommandShape {
  QRegularExpression pattern;  // its group "value" (or group 1) is the password
};

const std::vector<CommandShape>& commandShapes() {
  static const std::vector<CommandShape> shapes = [] {
    std::vector<CommandShape> s;
    const auto add = [&](const char* pattern, QRegularExpression::PatternOptions options = {}) {
      s.push_back({appRegex(QString::fromUtf8(pattern), options)});
    };
    // "curl -u user:pw", "curl --user=user:pw", httpie's "-a user:pw".
    add(KORVEL_PROGRAM("curl|http|https|xh|wget") KORVEL_ARGUMENTS
        "(?:-u|--user|-a|--auth|--proxy-user|-U)(?:[ \\t]+|=)"
        "(?|'[^':\\r\\n]*:(?<value>[^'\\r\\n]+)'|\"[^\":\\r\\n]*:([^\"\\r\\n]+)\"|[^\\s:'\"]*:([^\\s'\"]+))");
    // Samba's "user%password".
    add(KORVEL_PROGRAM("smbclient|rpcclient|smbcacls|smbget|smbtree|smbmap|winexe|net|crackmapexec|nxc|pth-[\\w-]+")
        KORVEL_ARGUMENTS "(?:-U|--user(?:name)?)(?:[ \\t]+|=)"
        "(?|'[^'%\\r\\n]*%(?<value>[^'\\r\\n]+)'|\"[^\"%\\r\\n]*%([^\"\\r\\n]+)\"|[^\\s%'\"]*%([^\\s'\"]+))");
    // Registry logins and other programs whose "-p" takes the password.
    add(KORVEL_PROGRAM("docker|podman|buildah|skopeo|nerdctl|helm|oras|crane|oc|az|cf") "[ \\t]+(?:[\\w-]+[ \\t]+)?"
        "login" KORVEL_ARGUMENTS "-p[ \\t]+" KORVEL_SHELL_WORD);
    add(KORVEL_PROGRAM("sshpass") KORVEL_ARGUMENTS "-p[ \\t]*" KORVEL_SHELL_WORD);
    add(KORVEL_PROGRAM("ssh-keygen") KORVEL_ARGUMENTS "-[NP][ \\t]+" KORVEL_SHELL_WORD);
    add(KORVEL_PROGRAM("redis-cli|keydb-cli") KORVEL_ARGUMENTS "(?:-a|--pass)[ \\t]+" KORVEL_SHELL_WORD);
    add(KORVEL_PROGRAM("ldapsearch|ldapmodify|ldapadd|ldapdelete|ldappasswd|ldapwhoami") KORVEL_ARGUMENTS
        "-w[ \\t]+" KORVEL_SHELL_WORD);
    add(KORVEL_PROGRAM("sqlcmd|bcp|osql|isql") KORVEL_ARGUMENTS "-P[ \\t]*" KORVEL_SHELL_WORD);
    add(KORVEL_PROGRAM("mongo|mongosh|mongodump|mongorestore|mongoexport|mongoimport") KORVEL_ARGUMENTS
        "-p[ \\t]+" KORVEL_SHELL_WORD);
    add(KORVEL_PROGRAM("zip|unzip|zipcloak") KORVEL_ARGUMENTS "(?:-P|--password)[ \\t]+" KORVEL_SHELL_WORD);
    add(KORVEL_PROGRAM("7z|7za|7zr|rar|unrar") KORVEL_ARGUMENTS "-p" KORVEL_SHELL_WORD);
    // "htpasswd -b[c] file user password".
    add(KORVEL_PROGRAM("htpasswd") KORVEL_ARGUMENTS "-[A-Za-z]*b[A-Za-z]*[ \\t]+\\S+[ \\t]+\\S+[ \\t]+"
        KORVEL_SHELL_WORD);
    // OpenSSL's "pass:" sources.
    add("-(?:passin|passout|password|pass)[ \\t]+pass:" KORVEL_SHELL_WORD);
    // A password piped into the program that asks for it.
    add("(?<![\\w-])(?:echo|printf)[ \\t]+" KORVEL_SHELL_WORD
        "[ \\t]*\\|[ \\t]*(?:sudo[ \\t]+-S|(?:sudo[ \\t]+)?passwd[ \\t]+--stdin|docker[ \\t]+login|chpasswd)");
    // Windows: "net use Z: \\\\server\\share password /user:name".
    add("(?<![\\w-])net[ \\t]+use[ \\t]+(?:[A-Za-z]:[ \\t]+|\\*[ \\t]+)?\\\\\\\\\\S+[ \\t]+"
        "(?!/)" KORVEL_SHELL_WORD "[ \\t]+/user:",
        Option::CaseInsensitiveOption);
    // SQL: "IDENTIFIED BY 'pw'", "CREATE ROLE … WITH LOGIN PASSWORD 'pw'",
    // "CREATE LOGIN … WITH PASSWORD = 'pw'", "SET PASSWORD FOR 'bob'@'%' =
    // PASSWORD('pw')".
    add("\\bIDENTIFIED[ \\t]+(?:WITH[ \\t]+\\w+[ \\t]+)?BY(?:[ \\t]+PASSWORD)?[ \\t]*N?'(?<value>(?:[^'\\r\\n]|'')+)'",
        Option::CaseInsensitiveOption);
    add("\\b(?:CREATE|ALTER)[ \\t]+(?:USER|ROLE|LOGIN)\\b[^;'\\r\\n]{0,200}?\\bPASSWORD(?:[ \\t]+|[ \\t]*=[ \\t]*)"
        "N?'(?<value>(?:[^'\\r\\n]|'')+)'",
        Option::CaseInsensitiveOption);
    add("\\bSET[ \\t]+PASSWORD\\b(?:[^;'\\r\\n]|'[^'\\r\\n]{0,64}'){0,100}?=[ \\t]*"
        "(?:PASSWORD[ \\t]*\\([ \\t]*)?'(?<value>(?:[^'\\r\\n]|'')+)'",
        Option::CaseInsensitiveOption);
    // PowerShell's plain-text secure string, in either order of its flags.
    add("ConvertTo-SecureString\\b(?=[^\\r\\n]*-AsPlainText)(?:[ \\t]+-(?!String\\b)\\w+)*(?:[ \\t]+-String)?"
        "[ \\t]+(?|'(?<value>[^'\\r\\n]+)'|\"([^\"\\r\\n]+)\")",
        Option::CaseInsensitiveOption);
    // A secret store's command: the value given by a flag of "gh secret
    // set NAME --body …", "az keyvault secret set … --value …", "aws
    // secretsmanager create-secret … --secret-string …", "kubectl create
    // secret generic … --from-literal=KEY=…", by a setting of "fly secrets
    // set KEY=…", or after the name of "dotnet user-secrets set KEY …".
#define KORVEL_SECRET_STORE "(?<![\\w./-])(?:[\\w.-]+[ \\t]+){1,3}(?:secrets?|secretsmanager|user-secrets)(?=[ \\t])"
    add(KORVEL_SECRET_STORE KORVEL_ARGUMENTS
        "(?:--(?:body|value|secret-string|secret-value|string|data)(?:[ \\t]*=[ \\t]*|[ \\t]+)|-b(?:[ \\t]+|(?=['\"]))"
        "|--from-literal=[\\w.-]+=)" KORVEL_SHELL_WORD);
    add(KORVEL_SECRET_STORE "[ \\t]+(?:set|put|add|create|import)" KORVEL_ARGUMENTS "(?<![\\w-])[A-Za-z_][A-Za-z0-9_]*="
        KORVEL_SHELL_WORD);
    // HashiCorp Vault's "vault kv put PATH KEY=…" and AWS's SecureString
    // parameter.
    add("(?<![\\w./-])vault[ \\t]+(?:kv[ \\t]+(?:put|patch)|write)[ \\t]" KORVEL_ARGUMENTS
        "(?<![\\w-])[A-Za-z_][A-Za-z0-9_]*=" KORVEL_SHELL_WORD);
    add("(?<![\\w./-])ssm[ \\t]+put-parameter(?=[^\\r\\n|;&]*SecureString)" KORVEL_ARGUMENTS
        "--value(?:[ \\t]*=[ \\t]*|[ \\t]+)" KORVEL_SHELL_WORD);
    add("(?<![\\w./-])user-secrets[ \\t]+set[ \\t]+(?:'[^'\\r\\n]*'|\"[^\"\\r\\n]*\"|[^\\s'\"]+)[ \\t]+"
        KORVEL_SHELL_WORD);
#undef KORVEL_SECRET_STORE
    // Wi-Fi: NetworkManager, wpa_passphrase and the QR code's "P:" field.
    add(KORVEL_PROGRAM("nmcli") KORVEL_ARGUMENTS "(?:password|wifi-sec\\.psk|802-11-wireless-security\\.psk)[ \\t]+"
        KORVEL_SHELL_WORD);
    add(KORVEL_PROGRAM("wpa_passphrase") "[ \\t]+(?:\"[^\"\\r\\n]*\"|'[^'\\r\\n]*'|\\S+)[ \\t]+" KORVEL_SHELL_WORD);
    add("WIFI:(?:[^;\\r\\n]*;)*?P:(?<value>(?:\\\\.|[^;\\\\\\r\\n])+)", Option::CaseInsensitiveOption);
    return s;
  }();
  return shapes;
}

#undef KORVEL_ARGUMENTS
#undef KORVEL_SHELL_WORD
#undef KORVEL_PROGRAM

}  // namespace

QList<SecretSpan> findCommandLinePasswords(QStringView text) {
  QList<SecretSpan> found;
  for (const CommandShape& shape : commandShapes()) {
    for (auto it = shape.pattern.globalMatch(text); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      const QStringView value = m.capturedView(1);
      if (m.capturedStart(1) < 0 || !isPasswordValue(value) || !isConnectionPassword(value)) continue;
      found.append({m.capturedStart(1), m.capturedLength(1), true});
    }
  }
  std::sort(found.begin(), found.end(), [](const SecretSpan& a, const SecretSpan& b) { return a.start < b.start; });
  return found;
}

}  // namespace korvel
