"""Small real samples of the box's files, written under KIV_ROOT by the tests that need them.
Paths are box paths; `root` is the host fixture's Root."""
import os

CPUINFO_ARM = "".join(
    "processor\t: %d\n"
    "model name\t: ARMv7 Processor rev 5 (v7l)\n"
    "BogoMIPS\t: 3000.00\n"
    "Features\t: half thumb fastmult vfp edsp neon vfpv3 tls vfpv4 idiva idivt vfpd32 lpae evtstrm \n"
    "CPU implementer\t: 0x41\n"
    "CPU architecture: 7\n"
    "CPU variant\t: 0x0\n"
    "CPU part\t: 0xc07\n"
    "CPU revision\t: 5\n\n" % n for n in range(4)) + (
    "Hardware\t: bigfish\n"
    "Revision\t: 0000\n"
    "Serial\t\t: 31a6c2f0d4b5e817\n")

MEMINFO = ("MemTotal:         994088 kB\n"
           "MemFree:          391620 kB\n"
           "MemAvailable:     601348 kB\n"
           "Buffers:           12652 kB\n"
           "Cached:           226360 kB\n"
           "SwapCached:            0 kB\n")

FILESYSTEMS = ("nodev\tsysfs\nnodev\ttmpfs\nnodev\tbdev\nnodev\tproc\nnodev\tdevtmpfs\n"
               "\text3\n\text4\n\tvfat\n\texfat\nnodev\tnfs\nnodev\tcifs\n")

# The root device, two USB disks (one mounted where a blank is written as \040), a memory card
# and a tmpfs, in the kernel's order.
MOUNTS = ("/dev/root / ext4 rw,relatime 0 0\n"
          "devtmpfs /dev devtmpfs rw,relatime,size=404180k,nr_inodes=101045,mode=755 0 0\n"
          "proc /proc proc rw,relatime 0 0\n"
          "tmpfs /var/volatile tmpfs rw,relatime 0 0\n"
          "/dev/sda1 /media/hdd ext4 rw,relatime 0 0\n"
          "/dev/mmcblk1p1 /media/mmc vfat rw,relatime,fmask=0022,dmask=0022 0 0\n"
          "/dev/sdb1 /media/My\\040Disk exfat rw,relatime 0 0\n")
MOUNT_FOLDERS = ["/media/hdd", "/media/mmc", "/media/My Disk", "/var/volatile"]

IF_INET6 = ("fe80000000000000021a2bfffe3c4d5e 02 40 20 80     eth0\n"
            "2a0104f8c2001234021a2bfffe3c4d5e 02 40 00 00     eth0\n"
            "fd1234560000000000000000000000a1 02 40 00 00     eth0\n"
            "00000000000000000000000000000001 01 80 10 80       lo\n"
            "fe800000000000000211223344556677 03 40 20 80    wlan0\n")

INTERFACES = ("# /etc/network/interfaces -- configuration file for ifup(8), ifdown(8)\n"
              "auto lo\n"
              "iface lo inet loopback\n"
              "\n"
              "auto eth0\n"
              "iface eth0 inet dhcp\n"
              "iface eth0 inet6 auto\n"
              "\n"
              "iface wlan0 inet static\n"
              "\taddress 192.168.1.50\n"
              "\tnetmask 255.255.255.0\n"
              "\tgateway 192.168.1.1\n")

ROUTE = ("Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
         "eth0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
         "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n")

NIM_SOCKETS = ("NIM Socket 0:\n\tType: DVB-S2\n\tName: BCM4506 (internal)\n\tFrontend_Device: 0\n"
               "NIM Socket 1:\n\tType: DVB-C\n\tName: Si2166D\n\tFrontend_Device: 1\n")

STARTUP = ("boot emmcflash0.kernel1 'brcm_cma=504M@264M root=/dev/mmcblk0p23 rootsubdir=linuxrootfs1 "
           "kernel=/dev/mmcblk0p19 rw rootwait h7_boxmode=1'\n")


def control(package, version):
    return ("Package: %s\nVersion: %s\nDepends: libc6 (>= 2.39)\nSection: libs\n"
            "Architecture: cortexa15hf-neon-vfpv4\n" % (package, version))


def write_mounts(root, table=MOUNTS, folders=MOUNT_FOLDERS):
    root.write("/proc/filesystems", FILESYSTEMS)
    root.write("/proc/mounts", table)
    for folder in folders:
        root.mkdir(folder)


def write_net(root):
    """eth0 as sysfs has it (a link into the device tree, with a relative driver link) with its
    speed, and wlan0 without a device link and without a speed."""
    dev = "/sys/devices/platform/soc/f9840000.ethernet"
    root.mkdir("/sys/bus/platform/drivers/bcmgenet")
    root.write(dev + "/net/eth0/speed", "1000\n")
    root.write(dev + "/net/eth0/address", "00:1a:2b:3c:4d:5e\n")
    root.write(dev + "/net/eth0/operstate", "up\n")
    os.symlink("../../../f9840000.ethernet", root.map(dev + "/net/eth0/device"))
    os.symlink("../../../../bus/platform/drivers/bcmgenet", root.map(dev + "/driver"))
    root.mkdir("/sys/class/net")
    os.symlink("../../devices/platform/soc/f9840000.ethernet/net/eth0", root.map("/sys/class/net/eth0"))
    root.write("/sys/class/net/wlan0/address", "00:11:22:33:44:55\n")
    root.write("/sys/class/net/wlan0/operstate", "up\n")
    root.write("/sys/class/net/lo/operstate", "unknown\n")
    root.write("/etc/network/interfaces", INTERFACES)
    root.write("/proc/net/route", ROUTE)
    root.write("/proc/net/if_inet6", IF_INET6)
