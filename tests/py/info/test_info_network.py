"""The network page and the interface probes, over sysfs, procfs and interfaces-file samples."""
import os

import pytest

import Plugins.Extensions.tManager.KIVinfo as K

from info import samples


def page(screen):
    return screen["myText"].getText()


def test_network_page_from_the_box(info, host):
    samples.write_net(host.root)
    del host.network["getConfiguredAdapters"]
    info.network()
    assert page(info) == ("Link: Connected\n"
                          "Interface: Ethernet - LAN Port 0\n"
                          "MAC address: 00:1a:2b:3c:4d:5e\n"
                          "\n"
                          "IP address: 0.0.0.0\n"
                          "Gateway: 192.168.1.1\n"
                          "Subnet mask: 0.0.0.0\n"
                          "Using DHCP: True\n"
                          "\n"
                          "Chipset: Broadcom Gigabit Ethernet\n"
                          "Link speed: 1 GBit/s\n"
                          "Interface: Wireless - WLAN0\n"
                          "MAC address: 00:11:22:33:44:55\n"
                          "\n"
                          "IP address: 0.0.0.0\n"
                          "Gateway: 0.0.0.0\n"
                          "Subnet mask: 0.0.0.0\n"
                          "Using DHCP: False\n"
                          "\n"
                          "Chipset: driver\n"
                          "Link speed: unknown MBit/s\n")


def test_network_page_with_scripted_addresses(info, host):
    samples.write_net(host.root)
    host.network["getConfiguredAdapters"] = ["eth0"]
    host.network["getAdapterAttribute"] = {"eth0": {"ip": [192, 168, 1, 10], "gateway": None,
                                                    "netmask": (255, 255, 255, 0), "dhcp": False}}
    host.translation("mark")
    info.network()
    lines = page(info).split("\n")
    assert lines[:9] == ["\u00abLink: \u00bb\u00abConnected\u00bb",
                         "\u00abInterface: \u00bbEthernet - LAN Port 0",
                         "\u00abMAC address: \u00bb00:1a:2b:3c:4d:5e", "",
                         "\u00abIP address: \u00bb192.168.1.10",
                         "\u00abGateway: \u00bb0.0.0.0",
                         "\u00abSubnet mask: \u00bb255.255.255.0",
                         "\u00abUsing DHCP: \u00bbFalse", ""]


def test_network_page_without_adapters(info, host):
    host.translation("mark")
    info.network()
    assert page(info) == "\u00abLink: \u00bb\u00abDisabled\u00bb\n"


def test_adapter_display_names(info, host):
    host.network["getConfiguredAdapters"] = ["eth1", "eth2", "eth10", "ra0", "wlan1"]
    info.network()
    names = [ln[len("Interface: "):] for ln in page(info).split("\n") if ln.startswith("Interface: ")]
    assert names == ["Ethernet - LAN Port 2", "Ethernet - LAN Port 2", "Ethernet - LAN Port 20", "ra0",
                     "Wireless - WLAN1"]


@pytest.mark.parametrize("ip,text", [
    (None, "0.0.0.0"), ([], "0.0.0.0"), ([1, 2, 3], "0.0.0.0"), ([1, 2, 3, 4, 5], "0.0.0.0"),
    ((10, 0, 0, 1), "10.0.0.1"), (["10", "0", "0", "1"], "10.0.0.1"), ([10.9, 0, 0, 1], "10.0.0.1"),
])
def test_format_ip(ip, text):
    assert K.formatIp(ip) == text


def test_format_ip_of_no_sequence_fails():
    with pytest.raises(TypeError):
        K.formatIp(5)


@pytest.mark.parametrize("content,speed", [
    ("100", "100 MBit/s"), ("1000\n", "1 GBit/s"), ("10000\n", "10 GBit/s"), ("2500", "2500 MBit/s"),
    ("-1\n", "-1 MBit/s"), (None, "\u00abunknown\u00bb MBit/s"), (b"\xff", "\u00abunknown\u00bb MBit/s"),
])
def test_link_speed(host, content, speed):
    host.translation("mark")
    if content is not None:
        host.root.write("/sys/class/net/eth9/speed", content)
    assert K.getLinkSpeed("eth9") == speed


@pytest.mark.parametrize("iface,chipset,friendly", [
    ("eth0", "bcmgenet", "Broadcom Gigabit Ethernet"),
    ("wlan0", "driver", "driver"),            # no device link
    ("eth7", "driver", "driver"),             # no such adapter
    ("../net/eth0", "unknown", "unknown"),    # names are one path component
    (7, "unknown", "unknown"),
])
def test_chipset(host, iface, chipset, friendly):
    samples.write_net(host.root)
    assert K.getNICChipSet(iface) == chipset
    assert K.getFriendlyNICChipSet(iface) == friendly


def test_chipset_of_a_second_broadcom_driver(host):
    host.root.mkdir("/sys/bus/platform/drivers/bcmemac")
    host.root.mkdir("/sys/class/net/eth1/device")
    os.symlink("../../../../bus/platform/drivers/bcmemac", host.root.map("/sys/class/net/eth1/device/driver"))
    assert K.getFriendlyNICChipSet("eth1") == "Broadcom STB 10/100 EMAC"
    assert K.getLinkSpeed("../../..") == "unknown MBit/s"


@pytest.mark.parametrize("content,iface,ipv4,ipv6", [
    ("iface eth0 inet dhcp\n", "eth0", "DHCP", "SLAAC"),
    ("iface eth0 inet static\n", "eth0", "static", "SLAAC"),
    ("iface eth0 inet manual\n", "eth0", "manual/disabled", "SLAAC"),
    ("#iface eth0 inet dhcp\n", "eth0", "static", "SLAAC"),
    ("iface wlan0 inet dhcp\n", "eth0", "static", "SLAAC"),
    ("iface eth0 inet6 auto\n", "eth0", "static", "SLAAC"),
    ("iface eth0 inet6 6to4\n", "eth0", "static", "6to4"),
    ("iface eth0 inet6 dhcp\n", "eth0", "static", "DHCP"),
    ("iface eth0 inet6 static\niface eth0 inet6 manual\n", "eth0", "static", "manual/disabled"),
    # eth1 does not take the method written for eth10
    ("iface eth10 inet dhcp\niface eth10 inet6 6to4\n", "eth1", "static", "SLAAC"),
    (samples.INTERFACES, "wlan0", "static", "SLAAC"),
    (samples.INTERFACES, "eth0", "DHCP", "SLAAC"),
    (None, "eth0", "static", "SLAAC"),
])
def test_ip_methods(host, content, iface, ipv4, ipv6):
    if content is not None:
        host.root.write("/etc/network/interfaces", content)
    assert K.getIPv4Method(iface) == ipv4
    assert K.getIPMethod(iface) == ipv6


def test_ip_method_texts_are_translated_and_the_host_checks_the_mapped_file(host, monkeypatch):
    asked = []
    monkeypatch.setattr(K, "fileExists", lambda path: asked.append(path) or True)
    host.root.write("/etc/network/interfaces", "iface eth0 inet dhcp\niface eth0 inet6 6to4\n")
    host.translation("mark")
    assert K.getIPv4Method("eth0") == "\u00abDHCP\u00bb"
    assert K.getIPMethod("eth0") == "6to4"
    assert K.getIPv4Method("eth3") == "\u00abstatic\u00bb"
    assert asked == [host.root.map("/etc/network/interfaces")] * 3


@pytest.mark.parametrize("orig,normal", [
    ("2001:0db8:0000:0000:0000:0000:0000:0001/64", "2001:db8::1/64"),
    ("2001:0db8:0000:0000:0000:0000:0000:0001/128", "2001:db8::1"),
    ("2001:0DB8:0:0:0:0:0:1", "2001:db8::1"),
    ("fe80:0000:0000:0000:021a:2bff:fe3c:4d5e/64", "fe80::21a:2bff:fe3c:4d5e/64"),
])
def test_normalize_ipv6(orig, normal):
    assert K.normalize_ipv6(orig) == normal


@pytest.mark.parametrize("orig", ["no address", "10.0.0.1", "2001:db8::g"])
def test_normalize_ipv6_of_no_address_raises(orig):
    with pytest.raises(OSError):
        K.normalize_ipv6(orig)


GLOBAL = "2a01:4f8:c200:1234:21a:2bff:fe3c:4d5e"


@pytest.mark.parametrize("table,ifname,addr,first", [
    (samples.IF_INET6, "eth0", GLOBAL + "/64, fd12:3456::a1/64", GLOBAL),
    ("2a0104f8c2001234021a2bfffe3c4d5e 02 40 00 00 eth0\n", "eth0", GLOBAL + "/64", GLOBAL),
    (samples.IF_INET6, "wlan0", "\u00abnone/IPv4-only network\u00bb", None),   # link-local only
    (samples.IF_INET6, "lo", "::1", None),
    (samples.IF_INET6, "eth", "\u00abnone/IPv4-only network\u00bb", None),
    (None, "eth0", "\u00abIPv4-only kernel\u00bb", None),
])
def test_adapter_ipv6(host, table, ifname, addr, first):
    host.translation("mark")
    if table is not None:
        host.root.write("/proc/net/if_inet6", table)
    assert K.getAdapterIPv6(ifname) == {"addr": addr, "firstpublic": first}


def test_adapter_ipv6_without_ipv6_in_the_socket_layer(host, monkeypatch):
    host.root.write("/proc/net/if_inet6", samples.IF_INET6)
    monkeypatch.setattr(K, "has_ipv6", False)
    assert K.getAdapterIPv6("eth0") == {"addr": "IPv4-only Python/Twisted", "firstpublic": None}


@pytest.mark.parametrize("line,error", [
    ("2a01zzzzc2001234021a2bfffe3c4d5e 02 40 00 00 eth0\n", OSError),
    ("fd1234560000000000000000000000a1 02 4x 00 00 eth0\n", ValueError),
])
def test_adapter_ipv6_of_a_malformed_table_raises(host, line, error):
    host.root.write("/proc/net/if_inet6", line)
    with pytest.raises(error):
        K.getAdapterIPv6("eth0")
