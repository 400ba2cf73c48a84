// Which names can be a site of the public internet: by their form, then by
// where they resolve.

#include <gtest/gtest.h>

#include <QHostAddress>

#include "core/services/public_address.h"
#include "core/services/public_host_name.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

// The form alone decides here, without a lookup. Capitals and one trailing dot are accepted, as in
// "News.Example-Paper.CO.UK.", but a port, a query or a user part makes the text more than a host
// name.
TEST(PublicHostNameTest, SpecialUseNamesAddressesAndSingleLabelsAreNoPublicNames) {
  const std::pair<const char*, bool> cases[] = {
      {"example-shop.com", true},  {"News.Example-Paper.CO.UK.", true},  {"xn--bcher-kva.de", true},
      {"bücher.de", true},         {"a.io", true},
      // Names no public registry delegates.
      {"printer.local", false},    {"nas.home.arpa", false},   {"1.168.192.in-addr.arpa", false},
      {"router.lan", false},       {"app.internal", false},    {"box.home", false},
      {"wiki.corp", false},        {"x.test", false},          {"shop.example", false},
      {"a.invalid", false},        {"dev.localhost", false},   {"hidden.onion", false},
      {"build.localdomain", false}, {"portal.intranet", false}, {"vault.private", false},
      {"thing.alt", false},
      // One label, an address, or not a name at all.
      {"intranet", false},         {"localhost", false},       {"10.1.1.1", false},
      {"8.8.8.8", false},          {"[fd00::1]", false},       {"fe80::1", false},
      {"shop.123", false},         {"under_score.com", false}, {"-dash.com", false},
      {"user@example.com", false}, {"example.com:8080", false}, {"example.com?api_key=x", false},
      {"", false},                 {"a..com", false},
  };
  // Read as UTF-8 because "bücher.de" is not ASCII.
  for (const auto& [host, expected] : cases)
    EXPECT_EQ(looksLikePublicHostName(QString::fromUtf8(host)), expected) << host;
}

// One private address is enough to refuse a name, so "mixed" fails despite its public one.
// "printer.local" is mapped to a public address, which leaves its form as the only reason for
// refusal.
TEST(PublicHostNameTest, APublicNameMustResolveAndOnlyToPublicAddresses) {
  const struct {
    const char* host;
    QList<QHostAddress> addresses;  // empty: not resolvable here
    bool expected;
  } cases[] = {
      {"shop.korvel-names.com", {QHostAddress("93.184.216.34")}, true},
      {"nas.korvel-names.com", {QHostAddress("192.168.1.20")}, false},
      {"cgnat.korvel-names.com", {QHostAddress("100.64.3.4")}, false},
      {"ula.korvel-names.com", {QHostAddress("fd00::5")}, false},
      {"loop.korvel-names.com", {QHostAddress("127.0.0.2")}, false},
      {"mixed.korvel-names.com", {QHostAddress("93.184.216.34"), QHostAddress("10.0.0.7")}, false},
      {"printer.local", {QHostAddress("93.184.216.34")}, false},  // the form decides first
      {"nowhere.korvel-names-unresolvable.com", {}, false},
  };
  // An empty list is what removes a mapping, so the unresolvable name is left to the real
  // resolver.
  for (const auto& c : cases)
    if (!c.addresses.isEmpty()) mapHostForTests(QString::fromLatin1(c.host), c.addresses);
  for (const auto& c : cases)
    EXPECT_EQ(test::awaitFuture(isPublicHostName(QString::fromLatin1(c.host))), c.expected) << c.host;
  // The mappings outlive the test unless cleared. The checks above use EXPECT, which doesn't
  // return early, so a failed case still reaches this loop.
  for (const auto& c : cases) mapHostForTests(QString::fromLatin1(c.host), {});
}

}  // namespace
}  // namespace korvel
