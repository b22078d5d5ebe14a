// The network page's rules: display names, dotted addresses, link speed, the configuration
// method from the interfaces file and the IPv6 addresses from the kernel's address table.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::sysinfo {

// "eth0" -> "Ethernet - LAN Port 0", "wlan1" -> "Wireless - WLAN1", every occurrence, in order.
std::string adapter_display_name(std::string name);
// "bcmgenet" -> "Broadcom Gigabit Ethernet", "bcmemac" -> "Broadcom STB 10/100 EMAC".
std::string driver_display_name(std::string driver);

// "10.0.0.1"; "0.0.0.0" unless there are exactly four numbers.
std::string format_ip(const std::vector<long long>& numbers);

// The speed text (Mbit/s figure, or the unknown text) with " MBit/s", 1000 and 10000 as GBit/s.
std::string link_speed_text(const std::string& speed);

enum class Family { Inet, Inet6 };
enum class Method { Initial, Static, Dhcp, Manual, SixToFour };
// The method the interfaces file gives `iface` for the family: "iface" lines whose second word is
// the interface, not commented out, last match wins; Initial when no line says anything.
Method ip_method(std::string_view interfaces, std::string_view iface, Family family);

// The platform's canonical IPv6 text ("2001:db8::1/64"); a prefix length of 128 is dropped.
// nullopt when the address part is no IPv6 address.
std::optional<std::string> normalize_ipv6(std::string_view orig);

// A line of the address table holds an address that does not convert, or a prefix length that
// is no hexadecimal number.
struct NotAnAddress : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};
struct BadPrefix : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

struct Ipv6Addresses {
    std::vector<std::string> addresses;     // canonical, with prefix length, sorted
    std::optional<std::string> first_public;  // the first global address, without prefix length
};
// The non-link-local addresses of `ifname` in the kernel's table (/proc/net/if_inet6).
// Throws NotAnAddress or BadPrefix.
Ipv6Addresses adapter_ipv6(std::string_view table, std::string_view ifname);

}  // namespace kiv::sysinfo
