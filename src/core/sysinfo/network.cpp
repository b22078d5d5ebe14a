/*
 * Turns raw network data into the texts and values of the network page, working on strings handed
 * in and opening no file or socket itself. adapter_ipv6 goes through the address table line by
 * line, puts the colons back into an address, reads its prefix length with hex_number and lets
 * normalize_ipv6 bring the two into canonical form. normalize_ipv6 answers a bad address with
 * nullopt, but adapter_ipv6 calls it through normalized_or_throw, so one bad line of the interface
 * ends the whole call with an exception.
 */
#include "core/sysinfo/network.h"

#include <arpa/inet.h>

#include <algorithm>

#include "core/sysinfo/words.h"
#include "core/text.h"

namespace kiv::sysinfo {
namespace {

// The search goes on after the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty: it would be found at every position and the loop would
// not end.
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
    return s;
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// int(text, 16) of a prefix length as the kernel writes it ("40"), sign and "0x" allowed.
long long hex_number(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
    // Fifteen hex digits are 60 bits, so v cannot overflow a signed 64-bit number. A bare "0x"
    // keeps its prefix above and fails at the "x".
    if (s.empty() || s.size() > 15) throw BadPrefix("invalid literal for int() with base 16");
    long long v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            throw BadPrefix("invalid literal for int() with base 16");
        // "40" gives 4, then 4 * 16 + 0 = 64.
        v = v * 16 + d;
    }
    return negative ? -v : v;
}

std::string normalized_or_throw(std::string_view text) {
    auto n = normalize_ipv6(text);
    if (!n) throw NotAnAddress("illegal IP address string passed to inet_pton");
    return *n;
}

}  // namespace

std::string adapter_display_name(std::string name) {
    static const std::pair<std::string_view, std::string_view> names[] = {
        {"eth0", "Ethernet - LAN Port 0"},
        {"eth1", "Ethernet - LAN Port 2"},
        {"eth2", "Ethernet - LAN Port 2"},
        {"wlan0", "Wireless - WLAN0"},
        {"wlan1", "Wireless - WLAN1"},
    };
    // The pairs run one after another over the same text. The match is case-sensitive and no
    // replacement contains a later key, so a name already put in is not changed again.
    for (const auto& [from, to] : names) name = replace_all(std::move(name), from, to);
    return name;
}

std::string driver_display_name(std::string driver) {
    driver = replace_all(std::move(driver), "bcmgenet", "Broadcom Gigabit Ethernet");
    return replace_all(std::move(driver), "bcmemac", "Broadcom STB 10/100 EMAC");
}

std::string format_ip(const std::vector<long long>& numbers) {
    if (numbers.size() != 4) return "0.0.0.0";
    std::string out;
    for (size_t i = 0; i < 4; ++i) {
        if (i) out += '.';
        out += std::to_string(numbers[i]);
    }
    return out;
}

std::string link_speed_text(const std::string& speed) {
    std::string s = speed + " MBit/s";
    // Other figures keep their unit: "100" gives "100 MBit/s".
    s = replace_all(std::move(s), "10000 MBit/s", "10 GBit/s");
    return replace_all(std::move(s), "1000 MBit/s", "1 GBit/s");
}

Method ip_method(std::string_view interfaces, std::string_view iface, Family family) {
    // The space after "inet" keeps an IPv4 query from matching "inet6" lines.
    const std::string_view family_text = family == Family::Inet ? "inet " : "inet6";
    Method method = Method::Initial;
    for (std::string_view line : text::Lines(interfaces)) {
        if (text::starts_with(line, "#") || !text::starts_with(line, "iface") || !contains(line, family_text))
            continue;
        // The interface is the line's second word: eth1 must not take what is written for eth10.
        const auto w = words(line);
        if (w.size() < 2 || w[1] != iface) continue;
        // The tests look at the whole line and a later one overrides an earlier one. A matching
        // line with none of these words leaves the method found so far.
        if (contains(line, "static")) method = Method::Static;
        if (contains(line, "dhcp")) method = Method::Dhcp;
        if (contains(line, "manual")) method = Method::Manual;
        if (family == Family::Inet6 && contains(line, "6to4")) method = Method::SixToFour;
    }
    return method;
}

std::optional<std::string> normalize_ipv6(std::string_view orig) {
    std::vector<std::string> parts;
    if (contains(orig, "/")) {
        parts = text::split(orig, '/');
        // A prefix length of 128 means a single address, so "2001:db8::1/128" comes out as
        // "2001:db8::1".
        if (parts[1] == "128") parts.erase(parts.begin() + 1);
    } else {
        parts.emplace_back(orig);
    }
    // inet_pton reads up to the first NUL, so without this test "::1" followed by a NUL and other
    // bytes would pass as "::1".
    if (contains(parts[0], std::string_view("\0", 1))) return std::nullopt;
    unsigned char packed[16];
    if (inet_pton(AF_INET6, parts[0].c_str(), packed) != 1) return std::nullopt;
    char buffer[INET6_ADDRSTRLEN];
    if (!inet_ntop(AF_INET6, packed, buffer, sizeof buffer)) return std::nullopt;
    std::string out = buffer;
    if (parts.size() == 2) out += "/" + parts[1];
    return out;
}

Ipv6Addresses adapter_ipv6(std::string_view table, std::string_view ifname) {
    Ipv6Addresses result;
    for (std::string_view line : text::Lines(table)) {
        if (text::starts_with(line, "fe80")) continue;
        const auto f = words(line);
        if (f.size() < 6 || f[5] != ifname) continue;
        std::string address;
        // The table writes an address as 32 hex digits without colons: "20010db8" and so on
        // becomes "2001:0db8:", and the zeros are shortened later by normalize_ipv6.
        for (size_t i = 0; i < f[0].size(); i += 4) {
            if (i) address += ':';
            address.append(f[0].substr(i, 4));
        }
        // Global unicast addresses begin with 2 or 3. This runs before the prefix length is added
        // and before the sort, so it keeps the first one in table order, without a length.
        if (!result.first_public && (text::starts_with(address, "2") || text::starts_with(address, "3")))
            result.first_public = normalized_or_throw(address);
        // The length is hexadecimal: "40" becomes "/64", while "80" becomes "/128", which
        // normalize_ipv6 then drops.
        if (text::ascii_lower(f[2]) != "ff") address += "/" + std::to_string(hex_number(f[2]));
        result.addresses.push_back(normalized_or_throw(address));
    }
    // The order is that of the text, not of the numeric addresses.
    std::sort(result.addresses.begin(), result.addresses.end());
    return result;
}

}  // namespace kiv::sysinfo
