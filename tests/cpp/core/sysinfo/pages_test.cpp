/*
 * Compares the text of the information pages with literals, down to blanks, tabs and line ends.
 * The page functions get values gathered beforehand, some of them also a translation function, and
 * return one text. With mark as that function the brackets show where a translated piece begins
 * and ends; with same the page reads plainly, for checks of the layout. Several tests change one
 * set of inputs step by step, so a later check depends on the fields set before it.
 */
#include "core/sysinfo/pages.h"

#include <gtest/gtest.h>

namespace si = kiv::sysinfo;

namespace {

// Marks every translated text, so a test sees what went through the translation.
std::string mark(std::string_view s) { return "<" + std::string(s) + ">"; }
std::string same(std::string_view s) { return std::string(s); }

// Gives a fresh set on each call, so changes in one test do not reach another. restarts brings its
// own line end and uptime does not; skin_version is a function, which lets a page leave it
// uncalled.
si::SummaryInputs summary_inputs() {
    si::SummaryInputs in;
    in.free_memory = "512 MB";
    in.addresses = {{"eth0", "192.168.1.10"}};
    in.os = "tarne2 - v.6.5";
    in.kernel = "4.4.35";
    in.flash_date = "2024-05-17";
    in.uptime = "2 hours";
    in.restarts = "System restarts: 3\n";
    in.skin = "Corvel/skin.xml";
    in.skin_version = [] { return std::string("7.1"); };
    in.width = 1920;
    in.height = 1080;
    return in;
}

}  // namespace

TEST(TeamPage, TwoTranslatedLinesEachWithItsAddress) {
    // The bracket closes behind the address, so label and address reach the translation as one
    // text.
    EXPECT_EQ(si::team_page(mark), std::string("<TarnE2 support: ") + si::kSupportForum + ">\n<TarnE2 support: " +
                                       si::kSupportSite + ">\n");
}

TEST(SummaryPage, LineByLine) {
    EXPECT_EQ(si::summary_page(summary_inputs(), same),
              "Free memory: 512 MB\n"
              "IP address: \teth0: 192.168.1.10\n"
              "Operating system: tarne2 - v.6.5 (kernel 4.4.35) \n"
              "\n"
              "Installed: 17.05.2024\n"
              "\n"
              "System uptime: 2 hours\n"
              "System restarts: 3\n"
              "\n"
              "Default skin: Corvel - v.7.1 - 1920x1080px");
    auto in = summary_inputs();
    // The 31 characters are 15 of the marked label, 6 of the value, one line end and 9 of the next
    // label. The value stands outside the brackets, so it is not translated.
    EXPECT_EQ(si::summary_page(in, mark).substr(0, 31), "<Free memory: >512 MB\n<IP addre");
}

TEST(SummaryPage, AddressesInstallDateAndSkin) {
    auto in = summary_inputs();
    in.addresses = {};
    // The line end comes with each address, so without one the next label follows on the same
    // line.
    EXPECT_NE(si::summary_page(in, same).find("IP address: Operating system: "), std::string::npos);
    in.addresses = {{"eth0", "10.0.0.2"}, {"wlan0", "10.0.0.3"}};
    EXPECT_NE(si::summary_page(in, same).find("IP address: \teth0: 10.0.0.2\n\twlan0: 10.0.0.3\nOperating"),
              std::string::npos);

    // The date is turned round when its parts have 4, 2 and 2 characters, without a check for
    // digits: 0é is three bytes but two characters and still passes as a month. Other texts are
    // shown unchanged.
    struct Date {
        const char* host;
        const char* shown;
    } dates[] = {
        {"2024-05-17", "17.05.2024"}, {"2024-5-17", "2024-5-17"}, {"17.05.2024", "17.05.2024"},
        {"unknown", "unknown"},       {"2024-05-17-1", "2024-05-17-1"}, {"", ""},
        {"2024-0\xc3\xa9-17", "17.0\xc3\xa9.2024"},  // lengths count characters
    };
    for (const auto& d : dates) EXPECT_EQ(si::install_date_text(d.host), d.shown) << d.host;
    in.flash_date = "";
    EXPECT_NE(si::summary_page(in, same).find("\nInstalled: \n\nSystem uptime"), std::string::npos);

    int asked = 0;
    in.skin_version = [&] {
        ++asked;
        return std::string("7+");
    };
    struct Skin {
        const char* setting;
        const char* line;
    } skins[] = {
        {"Corvel/skin.xml", "Default skin: Corvel - v.7+ - 1920x1080px"},
        {"Corvel-Dark/skin.xml", "Default skin: Corvel-Dark - v.7+ - 1920x1080px"},
        {"Other/skin.xml", "Default skin: Other - 1920x1080px"},
        {"corvel/skin.xml", "Default skin: corvel - 1920x1080px"},
    };
    for (const auto& s : skins) {
        in.skin = s.setting;
        const std::string page = si::summary_page(in, same);
        EXPECT_EQ(page.substr(page.rfind('\n') + 1), s.line);
    }
    // The pages before the loop used another function, so the count covers the loop's four pages.
    // The small c of corvel is enough to prevent the call.
    EXPECT_EQ(asked, 2);  // only the Corvel skins ask for the version

    in.uptime = "up /skin.xml here";  // removed wherever it stands
    // The removal reaches beyond the skin line. The blanks on both sides of the cut text stay,
    // hence two in a row.
    EXPECT_NE(si::summary_page(in, same).find("System uptime: up  here\n"), std::string::npos);
}

TEST(NetworkPage, DisabledOrOneBlockPerAdapter) {
    EXPECT_EQ(si::network_page({}, mark), "<Link: ><Disabled>\n");
    std::vector<si::AdapterLines> adapters = {
        {"eth0", "00:1a:2b:3c:4d:5e", "192.168.1.10", "0.0.0.0", "255.255.255.0", "True",
         "Broadcom Gigabit Ethernet", "1 GBit/s"},
        {"eth10", "None", "0.0.0.0", "0.0.0.0", "0.0.0.0", "False", "driver", "unknown MBit/s"},
    };
    // One Link line stands above all blocks, and it says Connected although eth10 has nothing but
    // zero addresses. No blank line parts the blocks.
    EXPECT_EQ(si::network_page(adapters, same),
              "Link: Connected\n"
              "Interface: Ethernet - LAN Port 0\n"
              "MAC address: 00:1a:2b:3c:4d:5e\n"
              "\n"
              "IP address: 192.168.1.10\n"
              "Gateway: 0.0.0.0\n"
              "Subnet mask: 255.255.255.0\n"
              "Using DHCP: True\n"
              "\n"
              "Chipset: Broadcom Gigabit Ethernet\n"
              "Link speed: 1 GBit/s\n"
              "Interface: Ethernet - LAN Port 20\n"
              "MAC address: None\n"
              "\n"
              "IP address: 0.0.0.0\n"
              "Gateway: 0.0.0.0\n"
              "Subnet mask: 0.0.0.0\n"
              "Using DHCP: False\n"
              "\n"
              "Chipset: driver\n"
              "Link speed: unknown MBit/s\n");
}

TEST(StoragePage, FlashThenDisksWithUnreadableUsage) {
    // Flash, Total and Free stand outside the brackets, so they are not translated, and the Extern
    // label stays even without a disk.
    EXPECT_EQ(si::storage_page("/", si::Sizes{"7.2 GB", "3.1 GB"}, {}, mark),
              "<Intern: >\nFlash (/) - Total: 7.2 GB - Free: 3.1 GB\n\n<Extern: >\n");
    std::vector<si::ExternalDisk> disks = {
        {"/media/usb", "/dev/sdb1", si::Sizes{"14.9 GB", "1.5 KB"}},
        {"/media/hdd", "/dev/sda1", std::nullopt},
    };
    EXPECT_EQ(si::storage_page("/dev/root", si::Sizes{"7.2 GB", "3.1 GB"}, disks, same),
              "Intern: \n"
              "Flash (/dev/root) - Total: 7.2 GB - Free: 3.1 GB\n"
              "\n"
              "Extern: \n"
              "/media/usb (/dev/sdb1) - Total: 14.9 GB - Free: 1.5 KB\n"
              "/media/hdd (/dev/sda1) - No Info\n");
}

TEST(NimsPage, SlotsThenTheConfiguration) {
    std::vector<si::TunerSlot> slots = {{"Tuner A", "BCM3158", "DVB-C"}, {"Tuner B", "Si2166", "DVB-S2"}};
    // The configuration arrives already translated: its brackets are part of the argument, and a
    // second pass through mark would double them.
    EXPECT_EQ(si::nims_page(slots, "<Twin Tuner>", "<Unknown>", mark),
              "Tuner A: BCM3158 (DVB-C)\nTuner B: Si2166 (DVB-S2)\n\n<HW Type: ><Twin Tuner>\n");
    EXPECT_EQ(si::nims_page({}, "Single Tuner", "Unknown", same), "\nHW Type: Single Tuner\n");
    // A configuration equal to the unknown text loses its label but keeps the line end. The second
    // and third arguments must therefore be in the same language.
    EXPECT_EQ(si::nims_page(slots, "Unknown", "Unknown", same), "Tuner A: BCM3158 (DVB-C)\nTuner B: Si2166 (DVB-S2)\n\n\n");
    EXPECT_EQ(si::nims_page({}, "", "Unknown", same), "\n\n");
}

TEST(HardwarePage, OptionalLinesAndTransformations) {
    // The literals break off after the degree sign because C is a hex digit and would be read as
    // part of the escape. The page drops the blank in the first temperature and trims the
    // architecture, while the chipset's line end is used as it is.
    si::HardwareInputs in{"Korvan", "4K", "ARMv7 Processor rev 5 (v7l)", "1500 MHz", "4",
                          std::string("hi3798mv200\n"), " ARMv7 \n", std::string("A1B2"), "45 \xc2\xb0""C",
                          "40\xc2\xb0""C", "38", "1024 MB", "512 MB"};
    EXPECT_EQ(si::hardware_page(in, same),
              "Box: Korvan 4K\n"
              "CPU: ARMv7 Processor rev 5 (v7l) - 4 x 1500 MHz\n"
              "Chipset: hi3798mv200\n"
              "Arch: ARMv7\n"
              "HW Serial: A1B2\n"
              "\n"
              "CPU Temperature: 45\xc2\xb0""C\n"
              "System Temperature: 40\xc2\xb0""C\n"
              "HDD Temperature: 38\n"
              "\n"
              "Total memory: 1024 MB\n"
              "Free memory: 512 MB\n");
    in.chipset = std::string("hi3798mv200");  // no line end: the Arch label follows on its line
    in.serial = std::nullopt;
    in.temperature = "";
    in.system_temperature = "";
    // An empty disk temperature shows as 0, followed by two blank lines instead of one.
    in.hdd_temperature = "";
    EXPECT_EQ(si::hardware_page(in, same),
              "Box: Korvan 4K\n"
              "CPU: ARMv7 Processor rev 5 (v7l) - 4 x 1500 MHz\n"
              "Chipset: hi3798mv200Arch: ARMv7\n"
              "\n"
              "CPU Temperature: \n"
              "System Temperature: \n"
              "HDD Temperature: 0\n\n\n"
              "Total memory: 1024 MB\n"
              "Free memory: 512 MB\n");
    // Without a chipset its whole line goes, unlike the empty temperatures, whose labels stay.
    in.chipset = std::nullopt;
    const std::string page = si::hardware_page(in, mark);
    EXPECT_NE(page.find("(v7l) - 4 x 1500 MHz\n<Arch: >ARMv7\n"), std::string::npos);
    // an image whose processor record is one text: it stands alone on the CPU line
    in.processor = "Broadcom BCM7252s 1700 MHz (2 cores) 45\xc2\xb0""C";
    in.cpu_speed = in.cores = "";
    in.processor_only = true;
    EXPECT_NE(si::hardware_page(in, same).find("CPU: Broadcom BCM7252s 1700 MHz (2 cores) 45\xc2\xb0""C\nArch: "),
              std::string::npos);
}

TEST(SoftwarePage, OptionalVersionLines) {
    si::SoftwareInputs in{"tarne2", "6.5", "001", "release", "05.03.2025", "OE-Alliance 5.5", "4.4.35",
                          "01.01.2025", "3.13.1", std::string("GStreamer 1.22.0"), "6.1.1", "3.2.4", "13.3.0",
                          "2.40", "OWIF 2.2.0", "korvan", "cortexa15hf-neon-vfpv4"};
    EXPECT_EQ(si::software_page(in, same),
              "Enigma2: tarne2\n"
              "Version: 6.5 - build 001 / Type: release\n"
              "Build date: 05.03.2025\n"
              "OE: OE-Alliance 5.5\n"
              "Kernel: 4.4.35\n"
              "Driver date: 01.01.2025\n"
              "\n"
              "Python: 3.13.1\n"
              "GStreamer: 1.22.0\n"
              "FFmpeg: 6.1.1\n"
              "OpenSSL: 3.2.4\n"
              "GCC: 13.3.0\n"
              "Glibc: 2.40\n"
              "WebIf: OWIF 2.2.0\n"
              "\n"
              "Flash folder: korvan\n"
              "Image arch: cortexa15hf-neon-vfpv4\n");
    // Empty texts drop their lines, while a missing GStreamer keeps its line with No Info. The
    // blank line before Flash folder goes as well.
    in.ffmpeg = in.openssl = in.gcc = in.webif = "";
    in.gstreamer = std::nullopt;
    EXPECT_EQ(si::software_page(in, mark).substr(si::software_page(in, mark).find("<Python: >")),
              "<Python: >3.13.1\n<GStreamer: >No Info\n<Glibc: >2.40\n<Flash folder: >korvan\n"
              "<Image arch: >cortexa15hf-neon-vfpv4\n");
    EXPECT_NE(si::software_page(in, mark).find("<Version: >6.5 - build 001 / <Type: >release\n"), std::string::npos);
}
