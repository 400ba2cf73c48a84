// What counts as a public address: every special-purpose range is refused,
// and so is every address this machine holds, however public it looks.

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QNetworkInterface>

#include "core/services/public_address.h"

namespace korvel {
namespace {

TEST(SpecialPurposeAddressTest, EveryRegisteredRangeIsRefusedAndItsNeighboursPass) {
  // One address inside each range and, where it shows an off-by-one prefix,
  // one just outside it.
  const std::pair<const char*, bool> cases[] = {
      // IPv4
      {"192.0.2.2", false},        {"192.0.3.1", true},           // TEST-NET-1
      {"198.51.100.7", false},     {"198.51.101.1", true},        // TEST-NET-2
      {"203.0.113.200", false},    {"203.0.114.1", true},         // TEST-NET-3
      {"100.64.0.1", false},       {"100.127.255.254", false},    {"100.128.0.1", true},  // shared
      {"198.18.0.1", false},       {"198.19.255.254", false},     {"198.20.0.1", true},   // benchmarking
      {"192.0.0.9", false},        {"192.0.0.170", false},        // protocol assignments
      {"192.31.196.1", false},     {"192.52.193.1", false},       {"192.88.99.1", false},
      {"192.175.48.1", false},     {"240.0.0.1", false},          {"255.255.255.255", false},
      {"239.255.255.250", false},  {"0.1.2.3", false},            {"8.8.8.8", true},
      // IPv6
      {"2001:db8::1", false},      {"2001:db9::1", true},          // documentation
      {"3fff::1", false},          {"3fff:1000::1", true},
      {"2001::1", false},          {"2001:0:4136:e378::1", false},  // Teredo
      {"2001:2::1", false},        {"2001:200::1", true},          // benchmarking; first block outside 2001::/23
      {"64:ff9b:1::1", false},     {"100::1", false},              {"5f00::1", false},
      {"2620:4f:8000::1", false},  {"2620:4f:8001::1", true},
      {"64:ff9b::c000:202", false},  // NAT64 of TEST-NET-1
      {"64:ff9b::808:808", true},    // NAT64 of a public address
      {"::ffff:198.51.100.7", false}, {"::ffff:8.8.8.8", true},
      {"2002:c000:0202::1", false},  // 6to4 of TEST-NET-1
      {"2002:0808:0808::1", true},
      {"::c000:202", false},           // IPv4-compatible
      {"4000::1", false},              // outside global unicast
      {"2606:4700::1111", true},
  };
  for (const auto& [address, expected] : cases) {
    const QHostAddress parsed(QString::fromLatin1(address));
    ASSERT_FALSE(parsed.isNull()) << address;
    EXPECT_EQ(isPublicAddress(parsed), expected) << address;
  }
}

TEST(SpecialPurposeAddressTest, ThisMachinesOwnAddressesAreRefusedEvenWhenPublic) {
  const QList<QHostAddress> own = QNetworkInterface::allAddresses();
  ASSERT_FALSE(own.isEmpty());
  const AddressFilter allow = publicAddressesOnly();
  for (const QHostAddress& address : own) {
    EXPECT_TRUE(isThisMachinesAddress(address)) << address.toString().toStdString();
    EXPECT_FALSE(allow(address)) << address.toString().toStdString();
  }

  // A server with a public address on its interface: that address is its own.
  const QList<QHostAddress> server = {QHostAddress("93.184.216.34"), QHostAddress("2606:2800:220:1::1")};
  const std::pair<const char*, bool> cases[] = {
      {"93.184.216.34", true},     {"::ffff:93.184.216.34", true},  {"2606:2800:220:1::1", true},
      {"93.184.216.35", false},    {"2606:2800:220:1::2", false},
  };
  for (const auto& [address, expected] : cases)
    EXPECT_EQ(isAddressAmong(QHostAddress(QString::fromLatin1(address)), server), expected) << address;
  QHostAddress scoped("fe80::1");
  scoped.setScopeId(QStringLiteral("eth0"));
  EXPECT_TRUE(isAddressAmong(scoped, {QHostAddress("fe80::1")}));
}

}  // namespace
}  // namespace korvel
