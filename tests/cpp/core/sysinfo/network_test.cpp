/*
 * Checks the text work behind the network page: interface and driver names, addresses, link speed
 * and the method set in an interfaces file. The inputs are literals, so the machine's own adapters
 * play no part. The IPv6 tests first bring single addresses into normal form and then read a whole
 * kernel table, whose results have that same form. Bad input ends in a default text, an empty
 * optional or an exception, depending on the function.
 */
#include "core/sysinfo/network.h"

#include <gtest/gtest.h>

namespace si = kiv::sysinfo;

// Known parts of a name are replaced and the rest stays: eth10 gives the text of eth1, which ends
// in 2, with its own 0 behind it. eth1 and eth2 share one text, so a display name cannot identify
// an adapter.
TEST(DisplayNames, EveryOccurrenceInOrder) {
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"eth0", "Ethernet - LAN Port 0"},
        {"eth1", "Ethernet - LAN Port 2"},
        {"eth2", "Ethernet - LAN Port 2"},
        {"eth10", "Ethernet - LAN Port 20"},
        {"wlan0", "Wireless - WLAN0"},
        {"wlan1", "Wireless - WLAN1"},
        {"wlan2", "wlan2"},
        {"ra0", "ra0"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(si::adapter_display_name(c.name), c.expected);
    EXPECT_EQ(si::driver_display_name("bcmgenet"), "Broadcom Gigabit Ethernet");
    EXPECT_EQ(si::driver_display_name("bcmemac"), "Broadcom STB 10/100 EMAC");
    EXPECT_EQ(si::driver_display_name("driver"), "driver");
    EXPECT_EQ(si::driver_display_name("r8169"), "r8169");
}

TEST(FormatIp, FourNumbersOrZeros) {
    EXPECT_EQ(si::format_ip({10, 0, 0, 1}), "10.0.0.1");
    EXPECT_EQ(si::format_ip({192, 168, 1, 10}), "192.168.1.10");
    EXPECT_EQ(si::format_ip({}), "0.0.0.0");
    EXPECT_EQ(si::format_ip({1, 2, 3}), "0.0.0.0");
    EXPECT_EQ(si::format_ip({1, 2, 3, 4, 5}), "0.0.0.0");
}

// The results fit a replacement of the number together with its unit: "x10000 MBit/s" contains
// "10000 MBit/s" and changes, while in "100000 MBit/s" the five digits before the unit are all
// zeros, so it stays.
TEST(LinkSpeed, MbitAndGbitTexts) {
    struct Case {
        const char* speed;
        const char* expected;
    } cases[] = {
        {"100", "100 MBit/s"},   {"1000", "1 GBit/s"},    {"10000", "10 GBit/s"},
        {"2500", "2500 MBit/s"}, {"-1", "-1 MBit/s"},     {"unknown", "unknown MBit/s"},
        {"100000", "100000 MBit/s"}, {"x10000", "x10 GBit/s"},  // substrings, as written
    };
    for (const auto& c : cases) EXPECT_EQ(si::link_speed_text(c.speed), c.expected);
}

TEST(IpMethod, SecondWordIsTheInterface) {
    using M = si::Method;
    using F = si::Family;
    // Initial is the answer when no line settles the method, so an empty file, a commented line,
    // another interface and an unknown word such as auto cannot be told apart by it.
    struct Case {
        const char* file;
        const char* iface;
        F family;
        M expected;
    } cases[] = {
        {"iface eth0 inet dhcp\n", "eth0", F::Inet, M::Dhcp},
        {"iface eth0 inet static\n\taddress 10.0.0.2\n", "eth0", F::Inet, M::Static},
        {"iface eth0 inet manual\n", "eth0", F::Inet, M::Manual},
        {"#iface eth0 inet dhcp\n", "eth0", F::Inet, M::Initial},
        {"iface wlan0 inet dhcp\n", "eth0", F::Inet, M::Initial},
        {"", "eth0", F::Inet, M::Initial},
        // eth1 does not take what is written for eth10
        {"iface eth10 inet dhcp\n", "eth1", F::Inet, M::Initial},
        {"iface eth1 inet static\niface eth10 inet dhcp\n", "eth1", F::Inet, M::Static},
        // the last line wins, and the last test on a line
        {"iface eth0 inet dhcp\niface eth0 inet static\n", "eth0", F::Inet, M::Static},
        {"iface eth0 inet static dhcp\n", "eth0", F::Inet, M::Dhcp},
        {" iface eth0 inet dhcp\n", "eth0", F::Inet, M::Initial},   // must begin the line
        {"iface eth0 inet6 dhcp\n", "eth0", F::Inet, M::Initial},  // "inet " with its blank
        {"iface eth0 inet6 auto\n", "eth0", F::Inet6, M::Initial},
        {"iface eth0 inet6 6to4\n", "eth0", F::Inet6, M::SixToFour},
        {"iface eth0 inet6 static\n", "eth0", F::Inet6, M::Static},
        {"iface eth0 inet dhcp\n", "eth0", F::Inet6, M::Initial},
        {"iface eth0 inet dhcp\r\n", "eth0", F::Inet, M::Dhcp},
    };
    for (const auto& c : cases) EXPECT_EQ(si::ip_method(c.file, c.iface, c.family), c.expected) << c.file;
}

TEST(NormalizeIpv6, CanonicalTextAndPrefix) {
    // Of two runs of zeros with the same length the first is shortened, so 2001:db8:0:0:1:0:0:1
    // becomes 2001:db8::1:0:0:1. A prefix of 128 covers the whole address and is left out.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"2001:0db8:0000:0000:0000:0000:0000:0001/64", "2001:db8::1/64"},
        {"2001:0db8:0000:0000:0000:0000:0000:0001/128", "2001:db8::1"},
        {"2001:0DB8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
        {"fd00:0000:0000:0000:0000:0000:0000:0010/48", "fd00::10/48"},
        {"::ffff:10.0.0.1", "::ffff:10.0.0.1"},
        {"2001:db8::1/128/7", "2001:db8::1/7"},  // the 128 part goes, the rest follows
        {"2001:db8::1/64/7", "2001:db8::1"},     // three parts: no prefix written
    };
    for (const auto& c : cases) EXPECT_EQ(si::normalize_ipv6(c.in), std::optional<std::string>(c.out)) << c.in;
    for (const char* bad : {"", "x", "10.0.0.1", "2001:db8::g/64", "/64"}) EXPECT_FALSE(si::normalize_ipv6(bad)) << bad;
}

namespace {
// The layout is that of /proc/net/if_inet6: address, interface index, prefix length, scope, flags
// and name, with the numbers in hex. So 40 is a prefix of 64, 30 is 48 and 80 is 128.
const char* kTable =
    "fe80000000000000021a2bfffe3c4d5e 02 40 20 80     eth0\n"
    "20010db8000000000000000000000001 02 40 00 00     eth0\n"
    "fd000000000000000000000000000010 02 30 00 00     eth0\n"
    "2a010000000000000000000000000002 03 80 00 00    wlan0\n"
    "00000000000000000000000000000001 01 80 10 80       lo\n";
}

TEST(AdapterIpv6, AddressesSortedFirstGlobalKept) {
    auto eth0 = si::adapter_ipv6(kTable, "eth0");
    // The fe80 line is link-local and does not appear. The list keeps the prefixes, whereas
    // first_public is the bare address.
    EXPECT_EQ(eth0.addresses, (std::vector<std::string>{"2001:db8::1/64", "fd00::10/48"}));
    EXPECT_EQ(eth0.first_public, std::optional<std::string>("2001:db8::1"));

    auto wlan0 = si::adapter_ipv6(kTable, "wlan0");  // prefix 128 dropped
    EXPECT_EQ(wlan0.addresses, (std::vector<std::string>{"2a01::2"}));

    auto lo = si::adapter_ipv6(kTable, "lo");
    EXPECT_EQ(lo.addresses, (std::vector<std::string>{"::1"}));
    EXPECT_FALSE(lo.first_public);

    auto only_link_local = si::adapter_ipv6("fe80000000000000021a2bfffe3c4d5e 02 40 20 80 eth1\n", "eth1");
    EXPECT_TRUE(only_link_local.addresses.empty());
    EXPECT_FALSE(only_link_local.first_public);

    EXPECT_TRUE(si::adapter_ipv6(kTable, "eth").addresses.empty());  // the name matches whole
    // A line with too few fields is skipped, whereas a complete line with bad digits raises.
    EXPECT_TRUE(si::adapter_ipv6("20010db8000000000000000000000001 02 40 eth0\n", "eth0").addresses.empty());

    auto ff = si::adapter_ipv6("fd000000000000000000000000000010 02 FF 00 00 eth0\n", "eth0");
    EXPECT_EQ(ff.addresses, (std::vector<std::string>{"fd00::10"}));  // "ff" writes no prefix
}

TEST(AdapterIpv6, MalformedLinesRaise) {
    EXPECT_THROW(si::adapter_ipv6("2001zzzz000000000000000000000001 02 40 00 00 eth0\n", "eth0"), si::NotAnAddress);
    EXPECT_THROW(si::adapter_ipv6("fd000000000000000000000000000010 02 4g 00 00 eth0\n", "eth0"), si::BadPrefix);
}
