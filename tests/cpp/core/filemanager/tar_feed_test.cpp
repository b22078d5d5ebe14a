// A tar's stream, judged member by member before it reaches its tool.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/filemanager/tar_feed.h"
#include "core/files.h"
#include "core/shell.h"

namespace fm = kiv::filemanager;

namespace {

constexpr unsigned long long kMiB = 1ULL << 20;
constexpr size_t kSome = static_cast<size_t>(-1);

void octal(std::string& h, size_t at, size_t width, unsigned long long value) {
    std::string digits(width - 1, '0');
    for (size_t i = width - 1; i-- > 0; value >>= 3) digits[i] = static_cast<char>('0' + (value & 7));
    h.replace(at, width - 1, digits);
}

struct Header {
    std::string name;
    char type = '0';
    unsigned long long size = 0;
    bool base256 = false;
    unsigned long long real = 0;  // a GNU sparse file's length
    bool extended = false;        // a GNU sparse header goes on in a block of its own
    std::vector<std::pair<unsigned long long, unsigned long long>> places = {};  // its map's first four
};

// Its checksum, as the feed writes it.
void checksum(std::string& h) {
    h.replace(148, 8, "        ");
    unsigned sum = 0;
    for (unsigned char c : h) sum += c;
    octal(h, 148, 7, sum);
    h[154] = '\0';
}

std::string header(const Header& m) {
    std::string h(512, '\0');
    h.replace(0, m.name.size(), m.name);
    octal(h, 100, 8, 0644);
    octal(h, 108, 8, 0);
    octal(h, 116, 8, 0);
    if (m.base256) {
        h[124] = static_cast<char>(0x80);
        for (int i = 0; i < 8; ++i) h[135 - i] = static_cast<char>(m.size >> (8 * i) & 0xff);
    } else {
        octal(h, 124, 12, m.size);
    }
    octal(h, 136, 12, 0);
    h[156] = m.type;
    h.replace(257, 8, std::string("ustar  \0", 8));  // GNU's, as the feed writes it
    if (m.type == 'S') {
        for (size_t i = 0; i < m.places.size(); ++i) {
            octal(h, 386 + 24 * i, 12, m.places[i].first);
            octal(h, 398 + 24 * i, 12, m.places[i].second);
        }
        octal(h, 483, 12, m.real);
        h[482] = m.extended;
    }
    checksum(h);
    return h;
}

// The header with `bytes` at `at`, its checksum made right again.
std::string changed(std::string h, size_t at, const std::string& bytes) {
    h.replace(at, bytes.size(), bytes);
    checksum(h);
    return h;
}

// A block of a GNU sparse map's places after its header.
std::string extension(const std::vector<std::pair<unsigned long long, unsigned long long>>& places, bool more) {
    std::string b(512, '\0');
    for (size_t i = 0; i < places.size(); ++i) {
        octal(b, 24 * i, 12, places[i].first);
        octal(b, 24 * i + 12, 12, places[i].second);
    }
    b[504] = more;
    return b;
}

std::string padded(std::string data) { return data + std::string((512 - data.size() % 512) % 512, '\0'); }

std::string member(const Header& m, const std::string& data = "") { return header(m) + padded(data); }

// "<length> <key>=<value>\n", the length counting itself.
std::string record(const std::string& key, const std::string& value) {
    const std::string rest = " " + key + "=" + value + "\n";
    std::string length = std::to_string(rest.size() + 2);
    if (length.size() + rest.size() != std::stoul(length)) length = std::to_string(rest.size() + length.size());
    return length + rest;
}

std::string pax(const std::string& key, const std::string& value, char type = 'x') {
    const std::string records = record(key, value);
    return member({"PaxHeaders/x", type, records.size()}, records);
}

struct Judged {
    size_t released = 0;
    bool over = false;
    bool unreadable = false;
    std::string why;
};

// Taken a few bytes at a time, as a pipe may give them.
Judged judged(const std::string& stream, const fm::TarBudget& budget, size_t step = 7) {
    fm::TarRoom room(budget);
    Judged out;
    for (size_t at = 0; at < stream.size() && !room.over(); at += step)
        out.released += room.take(std::string_view(stream).substr(at, step));
    out.over = room.over();
    out.unreadable = room.unreadable();
    out.why = room.why();
    return out;
}

Judged judged(const std::string& stream, unsigned long long budget, size_t step = 7) {
    return judged(stream, fm::TarBudget{budget, 4096, 4096}, step);
}

}  // namespace

TEST(Extraction, ATarStreamGoesToItsToolOnlyAsFarAsItsMembersFitTheRoom) {
    const std::string small = member({"small.txt", '0', 100}, std::string(100, 's'));
    const std::string big = member({"big.bin", '0', 1 * kMiB}, std::string(kMiB, 'b'));
    std::string ones;
    for (int i = 0; i < 100; ++i) ones += member({"f" + std::to_string(i), '0', 1}, "1");
    // a header where a reader that took a block for the wrong thing would see one
    const std::string trap = header({"trap", '0', 64 * kMiB});
    // its data a block, its map in blocks of its own after the header: a block of places, then another
    std::vector<std::pair<unsigned long long, unsigned long long>> places(21, {16384, 0});
    places[20].second = 512;
    const std::string sparse =
        header({"sparse.img", 'S', 512, false, 100 * kMiB, true, {{0, 0}, {4096, 0}, {8192, 0}, {12288, 0}}}) +
        extension(places, true) + extension({{100 * kMiB, 0}}, false) + trap;
    const std::string looks_like_pax = record("size", std::to_string(64ULL << 30));
    struct Case {
        const char* what;
        std::string stream;
        unsigned long long budget;
        size_t released;  // the bytes that reach the tool (kSome: as many as fit)
        bool over;
    } cases[] = {
        {"all of it fits", small + big + std::string(1024, '\0'), 2 * kMiB, small.size() + big.size() + 1024, false},
        {"the member that does not fit never goes, its header included", small + big + small, 512 * 1024, small.size(),
         true},
        // each file takes whole blocks
        {"a hundred files of a byte in fewer than a hundred blocks", ones, 100 * 4096, kSome, true},
        {"and in two hundred", ones, 200 * 4096, ones.size(), false},
        // the folders a path makes on its way take room too
        {"a deep path", member({"a/b/c/d/e/f/g/h.txt", '0', 1}, "h"), 4 * 4096, 0, true},
        // what the headers say of the next member
        // pax records and long names are the room's own: they never go
        {"a pax size", small + pax("size", std::to_string(64 * kMiB)) + header({"huge", '0', 64 * kMiB}), 16 * kMiB,
         small.size(), true},
        {"a base-256 size", small + header({"huge", '0', 8ULL << 30, true}), 16 * kMiB, small.size(), true},
        {"a sparse file's whole length", small + sparse, 16 * kMiB, small.size(), true},
        {"a sparse file's extension blocks, then its data", sparse + big, 128 * kMiB, sparse.size() + big.size(),
         false},
        {"a sparse length in pax records",
         pax("GNU.sparse.realsize", std::to_string(64 * kMiB)) + member({"s", '0', 10}, "0123456789"), 16 * kMiB,
         0, true},
        {"an empty pax header, and a file whose data reads as pax records",
         header({"PaxHeaders/e", 'x', 0}) + member({"f", '0', looks_like_pax.size()}, looks_like_pax) + small,
         16 * kMiB, 1024 + small.size(), false},
        {"GNU's long name, its data skipped", member({"././@LongLink", 'L', 512}, trap) + small + big, 512 * 1024,
         small.size(), true},
        // a link's size field carries no data: the next block is a header, as tar reads it
        {"a hard link's size", header({"l", '1', 4096}) + big, 512 * 1024, 512, true},
        // a lone empty block ends the archive for GNU tar, not for busybox: the tool never gets it
        {"a lone empty block", small + std::string(512, '\0') + big, 512 * 1024, small.size(), true},
        {"a contiguous file", small + header({"big", '7', kMiB}), 512 * 1024, small.size(), true},
    };
    for (const Case& c : cases) {
        const Judged j = judged(c.stream, c.budget);
        EXPECT_EQ(j.over, c.over) << c.what << ": " << j.why;
        if (c.released != kSome) EXPECT_EQ(j.released, c.released) << c.what;
        // the same whatever parts the pipe gives
        EXPECT_EQ(judged(c.stream, c.budget, 4096).released, j.released) << c.what;
    }
    // two end the archive: what follows is read by neither tar, and never passed
    const std::string after_end = small + std::string(1024, '\0') + std::string(512, 'x') + big;
    for (size_t step : {size_t{7}, size_t{4096}}) {
        const Judged ended = judged(after_end, 4096 * 2, step);
        EXPECT_FALSE(ended.over);
        EXPECT_EQ(ended.released, small.size() + 1024);
    }
    // a header waits until it is whole
    fm::TarRoom room(kMiB, 4096);
    EXPECT_EQ(room.take(small.substr(0, 300)), 0u);
    EXPECT_EQ(room.take(small.substr(300, 300)), 600u);
}

// Blocks that GNU tar and busybox tar read otherwise (or that one of them cannot read): the feed
// stops before them, whatever room there is.
TEST(Extraction, ATarStreamStopsAtABlockTheTarsReadOtherwise) {
    const std::string small = member({"small.txt", '0', 100}, std::string(100, 's'));
    const std::string file = header({"f", '0', 10});
    const std::string sparse = header({"s", 'S', 0, false, 1024});
    struct Case {
        const char* what;
        std::string before;  // what goes before it
        std::string block;
    } cases[] = {
        {"a block of data with a wrong checksum", "", std::string(512, 'x')},
        {"a wrong checksum", "", file.substr(0, 148) + "0000000" + file.substr(155)},
        {"a size led by a tab", "", changed(file, 124, std::string("\t0000000012\0", 12))},
        {"a size led by two NULs", "", changed(file, 124, std::string("\0\0" "000000012\0", 12))},
        {"a size with a sign", "", changed(file, 124, std::string("+0000000012\0", 12))},
        {"a digit after the size's blank", "", changed(file, 124, std::string("0000012 1\0\0\0", 12))},
        {"a negative base-256 size", "", changed(file, 124, std::string(12, '\xff'))},
        {"a sparse length led by a tab", "", changed(sparse, 483, std::string("\t0000002000\0", 12))},
        {"GNU's old long names", "", header({"f", 'N', 0})},
        {"Solaris's extended header", "", header({"f", 'X', 0})},
        {"a type no tar knows", "", header({"f", 'Z', 0})},
        {"a block without a name", "", header({"", '0', 0})},
        {"a second pax header before one member", pax("size", "0"), pax("path", "x")},
        {"a pax header and a long name before one member", pax("path", "a"), header({"././@LongLink", 'L', 1})},
        {"a pax size that is not the header's", pax("size", "100"), header({"f", '0', 50})},
        {"a sparse file in an old form of pax records", pax("GNU.sparse.realsize", "1000"), file},
        {"a pax record led by a blank", member({"PaxHeaders/f", 'x', 12}, " 11 path=x\n"), file},
        {"a pax record led by a tab", member({"PaxHeaders/f", 'x', 12}, "\t11 path=x\n"), file},
        {"a tab after a pax record's length", member({"PaxHeaders/f", 'x', 11}, "11\tpath=x\n"), file},
        {"two blanks after a pax record's length", member({"PaxHeaders/f", 'x', 11}, "11  path=x\n"), file},
        {"a pax record longer than its length", member({"PaxHeaders/f", 'x', 12}, "10 path=xy\n"), file},
        {"a pax size of 70 000 digits", pax("size", std::string(69998, '0') + "10"), file},
        {"a pax path with a NUL", pax("path", std::string("a\0b", 3)), file},
        // GNU tar refuses it, busybox's cuts it to 32 bits
        {"an owner's number past 32 bits", pax("uid", "4294967296"), file},
        // GNU tar makes a folder and reads its data as headers
        {"a file with data whose name ends in '/'", "", header({"d/", '0', 10})},
        // before the member it would have set
        {"a global header that sets a size", pax("size", "1000", 'g'), file},
        {"a global header that sets a path", pax("path", "a/b", 'g'), file},
        {"a global header that sets a sparse length", pax("GNU.sparse.realsize", "1000", 'g'), file},
    };
    for (const Case& c : cases) {
        const std::string stream = small + c.before + c.block + padded(std::string(10, 'f')) + std::string(1024, '\0');
        for (size_t step : {size_t{7}, size_t{4096}}) {
            const Judged j = judged(stream, 64 * kMiB, step);
            EXPECT_TRUE(j.over && j.unreadable) << c.what;
            // what went before: pax records never go
            EXPECT_EQ(j.released, small.size()) << c.what << ", " << step << " at a time";
        }
    }
    // as both read them
    const std::pair<std::string, size_t> fine[] = {
        {pax("comment", "a commit's id", 'g'), 0},  // as git archive writes it
        {changed(file, 124, std::string(12, '\0')) + header({"d/", '5', 0}), 1024},  // no size: 0
        {changed(file, 124, std::string("   000000012", 12)) + padded("0123456789"), 1024},
        {header({"v", 'V', 0}) + header({"c", '7', 0}), 512},
        {pax("size", "10") + file + padded("0123456789"), 1024},
        // GNU tar's own where octal cannot hold the size
        {pax("size", "100") + header({"f", '0', 0}) + padded(std::string(100, 'f')), 1024},
        {member({"PaxHeaders/f", 'x', 10}, "10 path=x\n") + header({"", '0', 0}), 512},
    };
    for (const auto& [stream, released] : fine) {
        const Judged j = judged(stream + small, 64 * kMiB);
        EXPECT_FALSE(j.over) << stream.substr(0, 20);
        EXPECT_EQ(j.released, released + small.size()) << stream.substr(0, 20);
    }
}

// The tool never reads the archive's own headers: for each member, one the room wrote from what it
// read, in GNU's form (long names as GNU's records, sizes past octal's in base 256), its data, and
// the archive's end once read.
TEST(Extraction, TheToolReadsOnlyTheHeadersTheRoomWrote) {
    const std::string end(1024, '\0');
    const auto octal12 = [](unsigned long long value) {
        std::string h(12, '\0');
        octal(h, 0, 12, value);
        return h;
    };
    const auto records = [](std::initializer_list<std::pair<std::string, std::string>> pairs) {
        std::string r;
        for (const auto& [key, value] : pairs) r += record(key, value);
        return member({"PaxHeaders/x", 'x', r.size()}, r);
    };
    // GNU's base 256: a field of the number's two's complement, its first byte 0x80 or 0xff
    const auto base256 = [](long long value, size_t width) {
        std::string f(width, value < 0 ? '\xff' : '\0');
        auto bits = static_cast<unsigned long long>(value);
        for (size_t i = width; i-- > width - 8; bits >>= 8) f[i] = static_cast<char>(bits & 0xff);
        if (value >= 0) f[0] = static_cast<char>(0x80);
        return f;
    };
    const std::string long_name = "long/" + std::string(150, 'N') + ".txt", long_link = std::string(140, 'K');
    const auto long_record = [](char type, const std::string& name) {
        return member({"././@LongLink", type, name.size() + 1}, name + '\0');
    };
    std::string sparse = changed(header({"s.img", 'S', 3, false, 3145731}), 386, octal12(3145728));
    sparse = changed(sparse, 398, octal12(3));
    struct Case {
        const char* what;
        std::string stream;
        std::string written;
    } cases[] = {
        {"a name in pax records alone", pax("path", "from/pax.txt") + member({"", '0', 3}, "abc"),
         member({"from/pax.txt", '0', 3}, "abc")},
        {"a long name in pax records", pax("path", long_name) + member({"short", '0', 3}, "abc"),
         long_record('L', long_name) + member({long_name.substr(0, 99), '0', 3}, "abc")},
        {"GNU's long name", long_record('L', long_name) + member({"short", '0', 3}, "abc"),
         long_record('L', long_name) + member({long_name.substr(0, 99), '0', 3}, "abc")},
        {"a long link in pax records", pax("linkpath", long_link) + header({"l", '2', 0}),
         long_record('K', long_link) + changed(header({"l", '2', 0}), 157, long_link.substr(0, 99))},
        {"GNU tar's size past octal's", pax("size", "9663676416") + header({"big", '0', 0}),
         header({"big", '0', 9663676416ULL, true})},
        {"an owner and a time in pax records",
         records({{"uid", "1000"}, {"gid", "100"}, {"uname", "someone"}, {"mtime", "1700000000.25"}}) +
             member({"f", '0', 1}, "f"),
         changed(changed(changed(changed(changed(header({"f", '0', 1}), 108, std::string("0001750\0", 8)), 116,
                                         std::string("0000144\0", 8)),
                                 265, "someone"),
                         136, octal12(1700000000)),
                 0, "f") +
             padded("f")},
        // past octal's, in base 256 as GNU tar writes it: both tars read it alike
        {"an owner past 2 097 151 in pax records", records({{"uid", "3000000"}, {"gid", "2097152"}}) + header({"f", '0', 0}),
         changed(changed(header({"f", '0', 0}), 108, base256(3000000, 8)), 116, base256(2097152, 8))},
        {"GNU's own owner past 2 097 151", changed(header({"f", '0', 0}), 108, base256(3000000, 8)),
         changed(header({"f", '0', 0}), 108, base256(3000000, 8))},
        // in the second it falls in, as GNU tar sets it
        {"a time before 1970", records({{"mtime", "-1000.5"}}) + member({"f", '0', 1}, "f"),
         changed(header({"f", '0', 1}), 136, base256(-1001, 12)) + padded("f")},
        {"GNU's own time before 1970", changed(header({"f", '0', 0}), 136, base256(-31536000, 12)),
         changed(header({"f", '0', 0}), 136, base256(-31536000, 12))},
        // earlier than a box's busybox of 32-bit times sets alike: as 1970's start
        {"a time before 1901", changed(header({"f", '0', 0}), 136, base256(-(1LL << 31) - 1, 12)),
         header({"f", '0', 0})},
        {"the earliest time both set", records({{"mtime", "-2147483648"}}) + header({"f", '0', 0}),
         changed(header({"f", '0', 0}), 136, base256(-(1LL << 31), 12))},
        {"GNU's dumped folder, its listing dropped", member({"d", 'D', 10}, "0123456789"), header({"d", '5', 0})},
        {"a contiguous file", member({"c", '7', 1}, "c"), member({"c", '0', 1}, "c")},
        {"an old tar's folder", header({"d/", '0', 0}), header({"d/", '5', 0})},
        {"a volume's label, a global header", header({"v", 'V', 0}) + pax("comment", "x", 'g'), ""},
        {"a lone empty block", std::string(512, '\0') + member({"f", '0', 1}, "f"), member({"f", '0', 1}, "f")},
        {"GNU's pax sparse file, as GNU's own",
         records({{"GNU.sparse.major", "1"}, {"GNU.sparse.minor", "0"}, {"GNU.sparse.name", "s.img"},
                  {"GNU.sparse.realsize", "3145731"}}) +
             header({"./GNUSparseFile.1/s.img", '0', 515}) + padded("1\n3145728\n3\n") + padded("end"),
         sparse + padded("end")},
    };
    for (const Case& c : cases) {
        for (size_t step : {size_t{7}, size_t{4096}}) {
            fm::TarRoom room(fm::TarBudget{});
            room.bytes_unlimited();
            std::string out;
            const std::string stream = c.stream + end;
            for (size_t at = 0; at < stream.size(); at += step) room.take(std::string_view(stream).substr(at, step), out);
            EXPECT_FALSE(room.over()) << c.what << ": " << room.why();
            // (of a 9 GiB file, its header alone: the zeros after it are its data)
            const bool header_only = std::string(c.what).find("octal") != std::string::npos;
            EXPECT_EQ(room.ended(), !header_only) << c.what;
            const std::string expected = c.written + (header_only ? "" : end);
            EXPECT_TRUE(out.substr(0, header_only ? 512 : std::string::npos) == expected)
                << c.what << ", " << step << " at a time";
        }
    }
}

// An inode for each entry but a hard link, and for each folder a path makes; a folder takes what
// one takes where it lands.
TEST(Extraction, ATarStreamTakesTheInodesAndFoldersItsMembersMake) {
    struct Case {
        const char* what;
        std::string stream;
        fm::TarBudget budget;
        bool over;
    };
    std::string empties, links = member({"one", '0', 1}, "1"), folders;
    for (int i = 0; i < 11; ++i) empties += header({"e" + std::to_string(i), '0', 0});
    for (int i = 0; i < 30; ++i) {
        std::string link = header({"l" + std::to_string(i), '1', 0});
        links += changed(link, 157, "one");
    }
    // the tar of 1 200 folders with a file of a byte each, as it lands on a 16 MiB tmpfs (whose
    // folders take no block) and on a 16 MiB disk of 1 KiB blocks
    for (int i = 0; i < 1200; ++i) folders += member({"d" + std::to_string(i) + "/f", '0', 1}, "1");
    const unsigned long long room = 15 * kMiB, most = ~0ULL;
    const Case cases[] = {
        {"ten empty files in ten inodes", empties.substr(0, 10 * 512), {kMiB, 4096, 4096, 10}, false},
        {"the eleventh", empties, {kMiB, 4096, 4096, 10}, true},
        {"hard links take none", links, {kMiB, 4096, 4096, 1}, false},
        {"where the file system charges them, one each", links, {kMiB, 4096, 4096, 30, true}, true},
        {"and the file's", links, {kMiB, 4096, 4096, 31, true}, false},
        {"a path's folders take theirs", header({"a/b/c", '0', 0}), {kMiB, 4096, 4096, 2}, true},
        {"and fit three", header({"a/b/c", '0', 0}), {kMiB, 4096, 4096, 3}, false},
        {"folders in RAM", folders, {room, 4096, 0, most}, false},
        {"folders of a disk of 1 KiB blocks", folders, {room, 1024, 1024, most}, false},
        {"folders of 16 KiB", folders, {room, 4096, 16 << 10, most}, true},
        {"each folder's inode", folders, {room, 4096, 0, 2399}, true},
    };
    for (const Case& c : cases) {
        const Judged j = judged(c.stream, c.budget);
        EXPECT_EQ(j.over, c.over) << c.what << ": " << j.why;
        EXPECT_FALSE(j.unreadable) << c.what;
        if (!c.over) EXPECT_EQ(j.released, c.stream.size()) << c.what;
    }
}

TEST(Extraction, ATarStreamIsHadFromTheArchiveByItsFirstBytes) {
    struct Case {
        std::string first;
        const char* program;
    } cases[] = {
        {"\x1f\x8b\x08\x00", "gzip -d"},
        {"\x1f\x9d\x90", "gzip -d"},  // compress's .Z
        {"BZh91AY&SY", "bzip2 -d"},
        {std::string("\xfd" "7zXZ\0\0", 7), "xz -d"},
        {"\x28\xb5\x2f\xfd", "zstd -d"},
        {std::string("pax_global_header\0", 18), "cat"},
        {"", "cat"},
        // a tar that is not compressed, whatever its first name: its header's checksum is right
        {header({"BZh91AY&SY", '0', 0}), "cat"},
        {header({"]", '0', 0}), "cat"},
        {header({"\x1f\x8b\x08", '0', 0}), "cat"},
        {header({"\x28\xb5\x2f\xfd", '0', 0}), "cat"},
        {header({"BZh91AY&SY", '0', 0}).substr(0, 148) + "0000000" + header({"BZh91AY&SY", '0', 0}).substr(155),
         "bzip2 -d"},
        {header({"BZh91AY&SY", '0', 0}).substr(0, 511), "bzip2 -d"},
    };
    for (const Case& c : cases) EXPECT_EQ(fm::decompressor_of(c.first), c.program) << c.first;
}

namespace {

// The console's line as it opens the feed's pipes, the tool's part given (what reads fd 4).
struct Line {
    // before the thread that writes it: members start in the order they are declared
    kiv::shell::Result result;
    std::thread shell;
    Line(const fm::TarFeed& feed, const std::string& tool)
        : shell([this, line = "exec 3>'" + feed.ready_path(::getpid()) + "' 4<'" + feed.stream_path(::getpid()) +
                              "'; echo >&3; exec 3>&-\n" + tool] { result = kiv::shell::run(line); }) {}
    ~Line() {
        if (shell.joinable()) shell.join();
    }
};

std::string temporary(const std::string& name, const std::string& bytes) {
    const std::string path = ::testing::TempDir() + "kiv-feed-" + std::to_string(::getpid()) + "-" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Opened {
    int fd;
    explicit Opened(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Opened() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

// GNU tar's own sparse file of more places than its header holds, in each of the forms it writes:
// GNU's sparse form, with blocks for the rest of its map, lands it as GNU tar lands the archive's own.
TEST(Extraction, ASparseFileOfManyPlacesLandsAsGnuTarLandsIt) {
    const std::string dir = ::testing::TempDir() + "kiv-feed-" + std::to_string(::getpid()) + "-sparse/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "in");
    {
        std::ofstream file(dir + "in/s.img", std::ios::binary);
        for (int i = 0; i < 30; ++i) {
            file.seekp(i * 65536 + 100);
            file << "place " << i;
        }
    }
    ASSERT_EQ(::truncate((dir + "in/s.img").c_str(), 4 * kMiB), 0);
    for (const char* form : {"posix", "gnu", "oldgnu"}) {
        std::filesystem::remove_all(dir + "out");
        std::filesystem::create_directories(dir + "out");
        ASSERT_EQ(kiv::shell::run("cd '" + dir + "in' && tar --format=" + form + " -cSf ../s.tar s.img").status, 0);
        fm::TarRoom room(fm::TarBudget{});
        room.bytes_unlimited();
        std::string out;
        room.take(read_all(dir + "s.tar"), out);
        ASSERT_TRUE(room.ended()) << form << ": " << room.why();
        EXPECT_EQ(out[156], 'S') << form;
        std::ofstream(dir + "ours.tar", std::ios::binary) << out;
        const auto unpacked = kiv::shell::run("tar -xf '" + dir + "ours.tar' -C '" + dir + "out'");
        EXPECT_EQ(unpacked.status, 0) << form << ": " << unpacked.err;
        EXPECT_TRUE(read_all(dir + "out/s.img") == read_all(dir + "in/s.img")) << form;
    }
    std::filesystem::remove_all(dir);
}

namespace {

using Places = std::vector<std::pair<unsigned long long, unsigned long long>>;

// A GNU sparse file: its map's first places in its header, 21 in each block after it; then `data`.
std::string gnu_sparse(const Places& places, const std::string& data, unsigned long long real) {
    const Places head(places.begin(), places.begin() + static_cast<long>(std::min<size_t>(places.size(), 4)));
    std::string out = header({"s.img", 'S', data.size(), false, real, places.size() > 4, head});
    for (size_t i = 4; i < places.size(); i += 21)
        out += extension(Places(places.begin() + static_cast<long>(i),
                                places.begin() + static_cast<long>(std::min(places.size(), i + 21))),
                         i + 21 < places.size());
    return out + padded(data);
}

// GNU's pax sparse file (1.0): its map in its data's first blocks, "<count>\n" then each place's
// "<offset>\n<bytes>\n".
std::string pax_sparse(const Places& places, const std::string& data, unsigned long long real) {
    std::string map = std::to_string(places.size()) + "\n";
    for (const auto& [offset, bytes] : places) map += std::to_string(offset) + "\n" + std::to_string(bytes) + "\n";
    std::string records;
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"GNU.sparse.major", "1"},
                                     {"GNU.sparse.minor", "0"},
                                     {"GNU.sparse.name", "s.img"},
                                     {"GNU.sparse.realsize", std::to_string(real)}})
        records += record(key, value);
    map = padded(map);
    return member({"PaxHeaders/s", 'x', records.size()}, records) +
           header({"./GNUSparseFile.1/s.img", '0', map.size() + data.size()}) + map + padded(data);
}

}  // namespace

// GNU tar reads a sparse file's data place by place, each from a block of its own, whatever its
// size says: a map whose places are not the member's data blocks would have it read the next
// header as data, or data as headers. Each such map is refused before anything of its member goes;
// what goes, GNU tar reads to the member after it.
TEST(Extraction, ASparseMapAsksTheToolForTheDataCountedAlone) {
    // a member whose data is a member: what lands if the tool reads data for headers
    const std::string evil = member({"EVIL", '0', 5}, "evil\n");
    const std::string after = member({"carrier", '0', evil.size()}, evil) + member({"after", '0', 6}, "after\n");
    const std::string before = member({"small.txt", '0', 100}, std::string(100, 's'));
    const std::string end(1024, '\0');
    Places most, too_many;
    for (size_t i = 0; i < fm::SparseMap::kMost; ++i) most.emplace_back(i * 1024, i == 0 ? 1 : 0);
    too_many = most;
    too_many.emplace_back(kMiB * 1024, 0);
    std::string ends_early = header({"s.img", 'S', 512, false, 4096, true, {{0, 512}}}) +
                             extension({{1024, 512}}, false) + padded("a");
    struct Case {
        const char* what;
        Places places;
        std::string data;
        unsigned long long real;
        const char* refused;  // why, or none (GNU tar lands its places, and the member after it)
    } cases[] = {
        {"a place of a block, no data", {{0, 512}}, "", 512, "a sparse file's map whose places are not its data"},
        {"two places of a block's data", {{0, 100}, {512, 100}}, std::string(200, 'a'), 612,
         "a sparse file's map whose places are not its data"},
        {"a place of less than its data's blocks", {{0, 100}}, std::string(1024, 'a'), 1024,
         "a sparse file's map whose places are not its data"},
        {"a place past its length", {{0, 512}}, std::string(512, 'a'), 256,
         "a sparse file's map that reaches past its length"},
        {"more places than the feed holds", too_many, "a", kMiB * 1024,
         "a sparse file's map longer than the feed holds"},
        // as GNU's own writer makes them: each place from a block of its own, the last one short
        {"places in whole blocks", {{0, 512}, {4096, 3}, {8192, 0}}, std::string(512, 'a') + "bcd", 8192, nullptr},
        // its size more than its places' data: the tool gets their own, and skips nothing after them
        {"short places, each in a block of its own", {{0, 100}, {512, 100}}, padded(std::string(100, 'a')) + std::string(100, 'b'), 612,
         nullptr},
        {"a place of no data", {{0, 0}}, "", 4096, nullptr},
        {"as many places as the feed holds", most, "a", kMiB * 1024, nullptr},
    };
    for (const Case& c : cases) {
        for (bool pax : {false, true}) {
            const std::string sparse = pax ? pax_sparse(c.places, c.data, c.real) : gnu_sparse(c.places, c.data, c.real);
            const std::string stream = before + sparse + after + end;
            const std::string what = std::string(c.what) + (pax ? ", in pax records" : ", GNU's");
            for (size_t step : {size_t{512}, size_t{4096}}) {
                fm::TarRoom room(fm::TarBudget{});
                room.bytes_unlimited();
                std::string out;
                for (size_t at = 0; at < stream.size() && !room.over(); at += step)
                    room.take(std::string_view(stream).substr(at, step), out);
                if (c.refused) {
                    EXPECT_TRUE(room.over() && room.unreadable()) << what;
                    EXPECT_EQ(room.why(), c.refused) << what;
                    // nothing of it went
                    EXPECT_TRUE(out == before) << what;
                    continue;
                }
                ASSERT_TRUE(room.ended()) << what << ": " << room.why();
                // (the longest map as the tool lands it: not again here)
                if (step != 4096 || c.places.size() > 4 + 21) continue;
                const std::string dir = ::testing::TempDir() + "kiv-feed-" + std::to_string(::getpid()) + "-map/";
                std::filesystem::remove_all(dir);
                std::filesystem::create_directories(dir);
                std::ofstream(dir + "ours.tar", std::ios::binary) << out;
                const auto unpacked = kiv::shell::run("tar -xf '" + dir + "ours.tar' -C '" + dir + "'");
                EXPECT_EQ(unpacked.status, 0) << what << ": " << unpacked.err;
                EXPECT_EQ(read_all(dir + "after"), "after\n") << what;
                EXPECT_FALSE(std::filesystem::exists(dir + "EVIL")) << what;
                // each place's data from the start of a block
                const std::string data = padded(c.data);
                std::string expected(c.places.empty() ? 0 : c.places.back().first + c.places.back().second, '\0');
                size_t taken = 0;
                for (const auto& [offset, bytes] : c.places) {
                    expected.replace(offset, bytes, data.substr(taken, bytes));
                    taken += padded(std::string(bytes, ' ')).size();
                }
                EXPECT_TRUE(read_all(dir + "s.img") == expected) << what;
                std::filesystem::remove_all(dir);
            }
        }
    }
    // GNU tar ends a map at a place without a length, and then reads no block of more: that block
    // would be its data
    fm::TarRoom room(fm::TarBudget{});
    room.bytes_unlimited();
    EXPECT_EQ(room.take(ends_early + end), 0u);
    EXPECT_EQ(room.why(), "a sparse file's map that ends where it says more follows");
    // a map of a million places, refused at its first block: nothing waits for the rest of it
    fm::TarRoom million(fm::TarBudget{});
    million.bytes_unlimited();
    const std::string started = pax_sparse({}, "", 0);
    million.take(started.substr(0, started.size() - 512) + padded("1000000\n0\n0\n"));
    EXPECT_TRUE(million.over());
    EXPECT_EQ(million.why(), "a sparse file's map longer than the feed holds");
}

// The relay between the archive and the tool, with SIGPIPE as a program has it by default.
TEST(Extraction, ATarFeedRelaysTheStreamAsFarAsItFitsAndEndsWithTheTool) {
    std::string stream;
    for (int i = 0; i < 40; ++i) stream += member({"f" + std::to_string(i), '0', 100000}, std::string(100000, 'a' + i % 26));
    stream += std::string(1024, '\0');
    const std::string source = temporary("source", stream), out = temporary("out", "");
    const Opened archive(source);
    {
        fm::TarFeed feed;
        feed.start(archive.fd, "cat");
        Line line(feed, "cat <&4 >'" + out + "'");
        fm::TarRoom room(64 * kMiB, 4096);
        EXPECT_EQ(feed.run(room), fm::TarFeed::Ending::Whole);
    }
    EXPECT_EQ(read_all(out), stream);
    {
        // the member that does not fit never goes, nor anything after it
        auto feed = std::make_unique<fm::TarFeed>();
        feed->start(archive.fd, "cat");
        Line line(*feed, "cat <&4 >'" + out + "'");
        fm::TarRoom room(10 * 110000, 4096);
        EXPECT_EQ(feed->run(room), fm::TarFeed::Ending::Over);
        feed.reset();  // its pipes close: the line ends
    }
    const std::string got = read_all(out);
    EXPECT_EQ(got, stream.substr(0, got.size()));
    EXPECT_LE(got.size(), stream.find("f10"));
    {
        // a tool that ends before its stream: a failed write here, and nothing more read
        fm::TarFeed feed;
        feed.start(archive.fd, "cat");
        Line line(feed, "head -c 1000 <&4 >/dev/null");
        fm::TarRoom room(64 * kMiB, 4096);
        EXPECT_EQ(feed.run(room), fm::TarFeed::Ending::ToolGone);
    }
    std::filesystem::remove(source);
    std::filesystem::remove(out);
}

// The console's own line for a tar that is not compressed: the feed reads the archive itself.
TEST(Extraction, ATarThatIsNotCompressedReachesTheToolWholeByAReaderOfItsOwn) {
    std::string big(3 * kMiB + 100, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i * 7 % 26);
    const std::string stream = member({"a.txt", '0', 2}, "a\n") + member({"d/", '5', 0}) +
                               member({"d/big", '0', big.size()}, big) + member({"d/b.txt", '0', 2}, "b\n") +
                               std::string(1024, '\0');
    const std::string source = temporary("plain.tar", stream);
    const std::string into = ::testing::TempDir() + "kiv-feed-" + std::to_string(::getpid()) + "-into";
    std::filesystem::remove_all(into);
    std::filesystem::create_directories(into);
    const Opened archive(source);
    ASSERT_GE(archive.fd, 0);
    fm::TarFeed feed;
    feed.start(archive.fd, "cat");
    kiv::shell::Result result;
    std::thread shell([&, line = fm::fed_tar_line(into, feed.ready_path(::getpid()), feed.stream_path(::getpid()))] {
        result = kiv::shell::run(line);
    });
    fm::TarRoom room(64 * kMiB, 4096);
    int told = 0;
    EXPECT_EQ(feed.run(room, [&](fm::TarFeed::Ending ending) {
        EXPECT_EQ(ending, fm::TarFeed::Ending::Whole);
        ++told;
    }), fm::TarFeed::Ending::Whole);
    shell.join();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_all(into + "/d/b.txt"), "b\n");
    EXPECT_TRUE(read_all(into + "/d/big") == big);
    EXPECT_EQ(::lseek(archive.fd, 0, SEEK_CUR), 0);  // its offset stays
    std::filesystem::remove_all(into);
    std::filesystem::remove(source);
}

// What passes unread is a member's own data, once its header has been counted; what the room reads
// (a header, pax records, a long name) never does.
TEST(Extraction, OnlyAMembersOwnDataPassesTheRoomUnread) {
    const std::string data(5000, 'x');
    struct Case {
        const char* what;
        std::string taken;
        unsigned long long skippable;
    } cases[] = {
        {"a file's header", header({"a", '0', 5000}), 5120},
        {"and some of its data", header({"a", '0', 5000}) + data.substr(0, 100), 5020},
        {"pax records", header({"PaxHeaders/a", 'x', 5000}), 0},
        {"a long name", header({"././@LongLink", 'L', 5000}), 0},
        {"half a header", header({"a", '0', 5000}).substr(0, 300), 0},
        {"a folder", header({"d/", '5', 0}), 0},
        {"a file that does not fit", header({"big", '0', 64 * kMiB}), 0},
    };
    for (const Case& c : cases) {
        fm::TarRoom room(kMiB, 4096);
        room.take(c.taken);
        EXPECT_EQ(room.skippable(), c.skippable) << c.what;
    }
    // skipped or read, a member costs the same, and the header after it is read
    const std::string stream = member({"a", '0', 5000}, data) + member({"b", '0', 2}, "b\n");
    fm::TarRoom read(kMiB, 4096), skipped(kMiB, 4096);
    EXPECT_EQ(read.take(stream), stream.size());
    EXPECT_EQ(skipped.take(stream.substr(0, 512)), 512u);
    skipped.skip(4000);
    skipped.skip(kMiB);  // no further than the member's end
    EXPECT_EQ(skipped.skippable(), 0u);
    EXPECT_EQ(skipped.take(stream.substr(512 + 5120)), 1024u);
    EXPECT_EQ(skipped.used(), read.used());
}

// The extraction is whole only when the feed read the archive's end: a decompression that ends
// before it, whatever its status and whoever ended it, is a cut archive, and the tool is told so
// before its stream ends. What follows the end is never read: its decompression is ended.
TEST(Extraction, OnlyAStreamThatReachesTheArchivesEndIsWhole) {
    const std::string dir = ::testing::TempDir() + "kiv-feed-" + std::to_string(::getpid()) + "-ends/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string members;
    for (int i = 0; i < 10; ++i) members += member({"f" + std::to_string(i), '0', 100000}, std::string(100000, 'a' + i));
    const std::string whole = members + std::string(1024, '\0');
    std::ofstream(dir + "a.tar", std::ios::binary) << whole;
    std::ofstream(dir + "bare.tar", std::ios::binary) << members;  // no end
    // the first half of the stream, then the decompression killed from outside
    std::ofstream(dir + "killed.sh") << "head -c " << whole.size() / 2 << "; kill -9 $$\n";
    const auto made = kiv::shell::run("cd '" + dir + "' && gzip -c a.tar >a.tar.gz && gzip -c bare.tar >bare.tar.gz && "
                                      // 1 GiB of zeros after the end, in bzip2 streams of 64 MiB
                                      "bzip2 -c a.tar >zeros.tar.bz2 && head -c 64M /dev/zero | bzip2 -c >z.bz2 && "
                                      "for i in $(seq 16); do cat z.bz2; done >>zeros.tar.bz2 && "
                                      "head -c $(( $(stat -c %s a.tar.gz) / 2 )) a.tar.gz >cut.tar.gz");
    ASSERT_EQ(made.status, 0) << made.err;
    struct Case {
        const char* archive;
        const char* decompressor;
        fm::TarFeed::Ending ending;
    } cases[] = {
        {"a.tar.gz", "gzip -d", fm::TarFeed::Ending::Whole},
        {"zeros.tar.bz2", "bzip2 -d", fm::TarFeed::Ending::Whole},
        {"a.tar", "cat", fm::TarFeed::Ending::Whole},
        {"a.tar", "killed", fm::TarFeed::Ending::Cut},
        {"cut.tar.gz", "gzip -d", fm::TarFeed::Ending::Cut},
        {"bare.tar.gz", "gzip -d", fm::TarFeed::Ending::Cut},  // its decompression ended well
        {"bare.tar", "cat", fm::TarFeed::Ending::Cut},
    };
    for (const Case& c : cases) {
        const Opened archive(dir + c.archive);
        const std::string out = dir + "out";
        std::vector<fm::TarFeed::Ending> told;
        {
            fm::TarFeed feed;
            feed.start(archive.fd, std::string(c.decompressor) == "killed" ? "sh " + dir + "killed.sh" : c.decompressor);
            Line line(feed, "cat <&4 >'" + out + "'");
            fm::TarRoom room(64 * kMiB, 4096);
            EXPECT_EQ(feed.run(room, [&](fm::TarFeed::Ending ending) { told.push_back(ending); }), c.ending)
                << c.archive << " by " << c.decompressor;
        }
        EXPECT_EQ(told, std::vector<fm::TarFeed::Ending>{c.ending}) << c.archive << " by " << c.decompressor;
        if (c.ending == fm::TarFeed::Ending::Whole) EXPECT_TRUE(read_all(out) == whole) << c.archive;
    }
    std::filesystem::remove_all(dir);
}

// A compressed stream is whole only once its compression's own check holds: a gzip inflated
// here to its trailer (its CRC-32 and length), a child decompressor's success, read once it has
// ended by itself at its stream's end. Until then the tool has everything but the archive's end,
// so no tool finishes an archive whose check fails. The stream is read on after the archive's end
// for no more than a few MiB: past them it is taken as whole, as tar itself stops reading.
TEST(Extraction, TheArchivesEndGoesToTheToolOnceItsCompressionsCheckHolds) {
    const std::string dir = ::testing::TempDir() + "kiv-feed-" + std::to_string(::getpid()) + "-checks/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string members;
    for (int i = 0; i < 10; ++i) members += member({"f" + std::to_string(i), '0', 100000}, std::string(100000, 'a' + i));
    // as tar writes it: the end, then zeros to a whole record
    const std::string whole = members + std::string(1024, '\0') + std::string(9 * 1024, '\0');
    std::ofstream(dir + "a.tar", std::ios::binary) << whole;
    std::ofstream(dir + "long.tar", std::ios::binary) << whole + std::string(8 * kMiB, '\0');
    const auto made = kiv::shell::run("cd '" + dir + "' && gzip -c a.tar >a.tar.gz && bzip2 -c a.tar >a.tar.bz2 && "
                                      "xz -c a.tar >a.tar.xz && bzip2 -c long.tar >long.tar.bz2");
    ASSERT_EQ(made.status, 0) << made.err;
    std::ofstream(dir + "killed.sh") << "bzip2 -d; kill -9 $$\n";
    auto with = [&](const std::string& name, const std::function<void(std::string&)>& change) {
        std::string bytes = read_all(dir + name);
        change(bytes);
        std::ofstream(dir + "changed-" + name, std::ios::binary) << bytes;
        return "changed-" + name;
    };
    // each damage leaves the data as it decodes: only the check after it can tell
    auto last_byte_of_the_crc = [](std::string& b) { b[b.size() - 5] ^= 0x01; };  // gzip: CRC-32, then length
    auto length = [](std::string& b) { b[b.size() - 4] ^= 0x01; };
    auto stream_crc = [](std::string& b) { b.back() ^= static_cast<char>(0x80); };  // bzip2: its last bits
    auto block_check = [](std::string& b) {
        // xz: the block's check, just before the index that the footer places
        const auto* footer = reinterpret_cast<const unsigned char*>(b.data() + b.size() - 12);
        const size_t index = ((footer[4] | footer[5] << 8 | footer[6] << 16 | size_t(footer[7]) << 24) + 1) * 4;
        b[b.size() - 12 - index - 1] ^= 0x01;
    };
    struct Case {
        std::string archive;
        const char* tool;
        fm::TarFeed::Ending ending;
        const char* plain = "a.tar";
        std::string decompressor = "";  // as the first bytes tell
    } cases[] = {
        {"a.tar.gz", "gzip", fm::TarFeed::Ending::Whole},
        {with("a.tar.gz", last_byte_of_the_crc), "gzip", fm::TarFeed::Ending::Damaged},
        {with("a.tar.gz", length), "gzip", fm::TarFeed::Ending::Damaged},
        {"a.tar.bz2", "bzip2", fm::TarFeed::Ending::Whole},
        {with("a.tar.bz2", stream_crc), "bzip2", fm::TarFeed::Ending::Damaged},
        {"a.tar.xz", "xz", fm::TarFeed::Ending::Whole},
        {with("a.tar.xz", block_check), "xz", fm::TarFeed::Ending::Damaged},
        // the check's damage 8 MiB of zeros after the archive's end: never read
        {with("long.tar.bz2", stream_crc), "bzip2", fm::TarFeed::Ending::Whole, "long.tar"},
        // a decompression ended by a signal once it has given everything: no proof of anything
        {"a.tar.bz2", "bzip2", fm::TarFeed::Ending::Damaged, "a.tar", "sh " + dir + "killed.sh"},
    };
    for (const Case& c : cases) {
        // its data decodes as far as the archive's end: only its compression's own check can tell
        const std::string decoded = "cd '" + dir + "' && " + c.tool + " -dc " + c.archive + " 2>/dev/null | cmp -s -n " +
                                    std::to_string(members.size() + 1024) + " - " + c.plain;
        EXPECT_EQ(kiv::shell::run(decoded).status, 0) << c.archive;
        const Opened archive(dir + c.archive);
        const std::string out = dir + "out";
        std::vector<fm::TarFeed::Ending> told;
        {
            fm::TarFeed feed;
            feed.start(archive.fd, c.decompressor);
            Line line(feed, "cat <&4 >'" + out + "'");
            fm::TarRoom room(64 * kMiB, 4096);
            EXPECT_EQ(feed.run(room, [&](fm::TarFeed::Ending ending) { told.push_back(ending); }), c.ending)
                << c.archive << " " << c.decompressor << ": " << feed.said();
        }
        EXPECT_EQ(told, std::vector<fm::TarFeed::Ending>{c.ending}) << c.archive;
        const std::string got = read_all(out);
        if (c.ending == fm::TarFeed::Ending::Whole)
            EXPECT_TRUE(got == members + std::string(1024, '\0')) << c.archive;
        else
            EXPECT_TRUE(got == members) << c.archive << ": all but the archive's end";
    }
    std::filesystem::remove_all(dir);
}

// A tar that ends with one empty block, not two: the tools take it as the archive's end (GNU tar
// warns), and so does the feed, when the check read it whole before the console as when it
// reads it itself. The tool gets the archive's whole end.
TEST(Extraction, ALoneEmptyBlockAtTheStreamsEndIsTheArchivesEnd) {
    const std::string dir = ::testing::TempDir() + "kiv-feed-" + std::to_string(::getpid()) + "-lone/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string members = member({"a.txt", '0', 2}, "a\n") + member({"b.txt", '0', 2}, "b\n");
    std::ofstream(dir + "lone.tar", std::ios::binary) << members + std::string(512, '\0');
    const auto made = kiv::shell::run("cd '" + dir + "' && gzip -c lone.tar >lone.tar.gz && bzip2 -c lone.tar >lone.tar.bz2");
    ASSERT_EQ(made.status, 0) << made.err;
    for (const std::string name : {"lone.tar", "lone.tar.gz", "lone.tar.bz2"}) {
        for (const bool checked : {true, false}) {
            const Opened archive(dir + name);
            const std::string out = dir + "out";
            fm::TarFeed feed;
            feed.start(archive.fd);
            if (checked) {
                fm::TarRoom check(fm::TarBudget{});
                check.bytes_unlimited();
                const auto sample = feed.sample(check, 64, 8 * kMiB);
                EXPECT_TRUE(sample.read_whole && sample.ended && !sample.unread) << name;
            }
            Line line(feed, "cat <&4 >'" + out + "'");
            fm::TarRoom room(64 * kMiB, 4096);
            EXPECT_EQ(feed.run(room), fm::TarFeed::Ending::Whole) << name << (checked ? ", checked first" : "");
            line.shell.join();
            EXPECT_TRUE(read_all(out) == members + std::string(1024, '\0')) << name;
        }
    }
    std::filesystem::remove_all(dir);
}

// The check before the console reads the stream's first members; the tool then gets the stream
// from its start, though the decompression's pipe gives each byte once.
TEST(Extraction, TheCheckReadsTheFirstMembersOfTheStreamTheToolGets) {
    std::string stream;
    for (int i = 0; i < 300; ++i) stream += member({"d/f" + std::to_string(i), '0', 3000}, std::string(3000, 'a' + i % 26));
    stream += std::string(1024, '\0');
    const std::string source = temporary("sampled.tar", stream), out = temporary("sampled-out", "");
    ASSERT_EQ(kiv::shell::run("gzip -f '" + source + "'").status, 0);
    const Opened archive(source + ".gz");
    struct Case {
        size_t members;
        unsigned long long bytes;
        size_t listed;
    } cases[] = {{200, 8 * kMiB, 200}, {1000, 30000, 10}, {1000, 8 * kMiB, 300}};
    for (const Case& c : cases) {
        fm::TarFeed feed;
        feed.start(archive.fd, "gzip -d");
        fm::TarRoom check(fm::TarBudget{});
        check.bytes_unlimited();
        std::vector<fm::Member> listed;
        check.list_into(&listed);
        const auto sample = feed.sample(check, c.members, c.bytes);
        ASSERT_GE(listed.size(), c.listed);
        EXPECT_LE(listed.size(), c.listed + 200) << "no more than what one read gives";
        EXPECT_EQ(listed[1].path, "d/f1");
        EXPECT_EQ(listed[1].size, 3000u);
        EXPECT_EQ(sample.read_whole, c.listed == 300);
        EXPECT_EQ(sample.ended, c.listed == 300);
        Line line(feed, "cat <&4 >'" + out + "'");
        fm::TarRoom room(64 * kMiB, 4096);
        EXPECT_EQ(feed.run(room), fm::TarFeed::Ending::Whole);
        line.shell.join();
        EXPECT_TRUE(read_all(out) == stream) << c.members << " members, " << c.bytes << " bytes";
    }
    // a stream that ends within the check: cut short
    const std::string cut = temporary("cut.tar", stream.substr(0, 10000));
    const Opened short_archive(cut);
    fm::TarFeed feed;
    feed.start(short_archive.fd, "cat");
    fm::TarRoom check(fm::TarBudget{});
    check.bytes_unlimited();
    const auto sample = feed.sample(check, 200, 8 * kMiB);
    EXPECT_TRUE(sample.read_whole);
    EXPECT_FALSE(sample.ended);
    std::filesystem::remove(source + ".gz");
    std::filesystem::remove(out);
    std::filesystem::remove(cut);
}

// The count before the console, where the first members cannot tell where the rest lands: the
// whole stream read through a room, from a feed of its own, every member listed whatever
// decompresses it (a tar read here passes over the members' data); a stream cut short is no
// whole count.
TEST(Extraction, ACountListsEveryMemberOfTheWholeStream) {
    std::string stream;
    for (int i = 0; i < 300; ++i) stream += member({"d/f" + std::to_string(i), '0', 70000}, std::string(70000, 'a' + i % 26));
    stream += std::string(1024, '\0');
    const std::string plain = temporary("counted.tar", stream);
    ASSERT_EQ(kiv::shell::run("gzip -k -f '" + plain + "' && bzip2 -k -f '" + plain + "'").status, 0);
    const std::string cut = temporary("counted-cut.tar", stream.substr(0, stream.size() / 2));
    struct Case {
        std::string path, decompressor;
        bool whole;
    } cases[] = {{plain, "cat", true}, {plain + ".gz", "gzip -d", true}, {plain + ".bz2", "bzip2 -d", true},
                 {cut, "cat", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Opened archive(c.path);
        fm::TarFeed feed;
        feed.start(archive.fd, c.decompressor);
        fm::TarRoom room(fm::TarBudget{});
        room.bytes_unlimited();
        std::vector<fm::Member> listed;
        room.list_into(&listed);
        size_t taken = 0, pieces = 0;
        const auto counted = feed.count(room, [&] {
            taken += listed.size();
            listed.clear();
            ++pieces;
        });
        EXPECT_TRUE(counted.read_whole);
        EXPECT_EQ(counted.ended, c.whole);
        if (c.whole) {
            EXPECT_EQ(taken, 300u);
            EXPECT_GT(pieces, 1u) << "the members were taken as they came";
        } else {
            EXPECT_GE(taken, 150u);
            EXPECT_LT(taken, 300u);
        }
    }
    for (const std::string& path : {plain, plain + ".gz", plain + ".bz2", cut}) std::filesystem::remove(path);
}

// A gzip stream is inflated here: its members one after another as gzip -d reads them, what
// follows the last one ignored, and a stream damaged or cut short within a member ends there,
// said. The check reads its first members, the tool gets them and the rest: each byte once.
TEST(Extraction, AGzipStreamIsInflatedHereMemberAfterMember) {
    std::string stream;
    for (int i = 0; i < 300; ++i) stream += member({"f" + std::to_string(i), '0', 5000}, std::string(5000, 'a' + i % 26));
    stream += std::string(1024, '\0');
    const std::string plain = temporary("inflated.tar", stream), out = temporary("inflated-out", "");
    const std::string gz = plain + ".gz";
    const std::string quoted = "'" + plain + "'";
    ASSERT_EQ(kiv::shell::run("head -c 700000 " + quoted + " | gzip -c >'" + gz + "'").status, 0);
    const std::string first = read_all(gz);
    ASSERT_EQ(kiv::shell::run("tail -c +700001 " + quoted + " | gzip -c >'" + gz + "'").status, 0);
    const std::string two_members = first + read_all(gz);
    // the first member's check sum wrong: its data came whole, what follows never does
    std::string damaged = two_members;
    damaged[first.size() - 8] ^= 0x55;
    struct Case {
        std::string name;
        std::string bytes;
        fm::TarFeed::Ending ending;
        std::string said;
    } cases[] = {
        {"two members", two_members, fm::TarFeed::Ending::Whole, ""},
        {"bytes after the last member", two_members + std::string("not gzip", 8), fm::TarFeed::Ending::Whole, ""},
        {"damaged", damaged, fm::TarFeed::Ending::Cut, "the gzip data is damaged"},
        {"cut short", two_members.substr(0, two_members.size() * 2 / 3), fm::TarFeed::Ending::Cut,
         "the gzip stream is cut short"},
        {"a plain tar", stream, fm::TarFeed::Ending::Whole, ""},
    };
    for (const Case& c : cases) {
        const std::string path = temporary("case.tar.gz", c.bytes);
        const Opened archive(path);
        fm::TarFeed feed;
        feed.start(archive.fd, c.name == "a plain tar" ? "cat" : "gzip -d");
        fm::TarRoom check(fm::TarBudget{});
        check.bytes_unlimited();
        feed.sample(check, 20, 8 * kMiB);
        Line line(feed, "cat <&4 >'" + out + "'");
        fm::TarRoom room(64 * kMiB, 4096);
        EXPECT_EQ(feed.run(room), c.ending) << c.name;
        line.shell.join();
        const std::string got = read_all(out);
        if (c.ending == fm::TarFeed::Ending::Whole)
            EXPECT_TRUE(got == stream) << c.name;
        else
            EXPECT_TRUE(got == stream.substr(0, got.size()) && got.size() < stream.size()) << c.name;
        if (c.said.empty())
            EXPECT_EQ(feed.said(), "") << c.name;
        else
            EXPECT_NE(feed.said().find(c.said), std::string::npos) << c.name << ": " << feed.said();
        std::filesystem::remove(path);
    }
    std::filesystem::remove(plain);
    std::filesystem::remove(gz);
    std::filesystem::remove(out);
}

// A tar that is not compressed, or a gzip, on a disk of this machine is read by the feed itself:
// it starts with no reader on PATH, and the tool gets the stream whole, the archive's offset kept.
TEST(Extraction, AnArchiveOnTheBoxsOwnDiskIsReadByTheFeedItself) {
    std::string big(3 * kMiB + 100, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i * 7 % 26);
    const std::string stream = member({"a.txt", '0', 2}, "a\n") + member({"big", '0', big.size()}, big) +
                               member({"b.txt", '0', 2}, "b\n") + std::string(1024, '\0');
    const std::string plain = temporary("own.tar", stream), out = temporary("own-out", "");
    const std::string gz = plain + ".gz";
    ASSERT_EQ(kiv::shell::run("gzip -c '" + plain + "' >'" + gz + "'").status, 0);
    const std::string nothing = ::testing::TempDir() + "kiv-feed-" + std::to_string(::getpid()) + "-no-tools";
    std::filesystem::create_directories(nothing);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    for (const auto& [archive_path, decompressor] : {std::pair{plain, "cat"}, std::pair{gz, "gzip -d"}}) {
        const Opened archive(archive_path);
        ASSERT_GE(archive.fd, 0);
        fm::TarFeed feed;
        ::setenv("PATH", nothing.c_str(), 1);
        EXPECT_NO_THROW(feed.start(archive.fd, decompressor)) << archive_path;
        ::setenv("PATH", path.c_str(), 1);
        fm::TarRoom check(fm::TarBudget{});
        check.bytes_unlimited();
        feed.sample(check, 1, 8 * kMiB);
        Line line(feed, "cat <&4 >'" + out + "'");
        fm::TarRoom room(64 * kMiB, 4096);
        EXPECT_EQ(feed.run(room), fm::TarFeed::Ending::Whole) << archive_path;
        line.shell.join();
        EXPECT_TRUE(read_all(out) == stream) << archive_path;
        EXPECT_EQ(::lseek(archive.fd, 0, SEEK_CUR), 0);
    }
    std::filesystem::remove(nothing);
    for (const std::string& file : {plain, gz, out}) std::filesystem::remove(file);
}

// An archive that cannot be read ends the tool's stream, once the caller was told: the tool
// never waits for it. A read that fails is no damaged archive: whatever decompresses it, the
// reader's failure is what the caller is told.
TEST(Extraction, AnArchiveThatCannotBeReadIsSaidUnreadAndEndsTheToolsStream) {
    const std::string into = ::testing::TempDir() + "kiv-feed-" + std::to_string(::getpid()) + "-unread";
    for (const char* decompressor : {"cat", "gzip -d", "bzip2 -d", "xz -d"}) {
        std::filesystem::remove_all(into);
        std::filesystem::create_directories(into);
        // a folder: every read of it fails
        const int archive = ::open(into.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(archive, 0);
        fm::TarFeed feed;
        feed.start(archive, decompressor);
        kiv::shell::Result result;
        std::thread shell([&, line = fm::fed_tar_line(into, feed.ready_path(::getpid()), feed.stream_path(::getpid()))] {
            result = kiv::shell::run(line);
        });
        fm::TarRoom room(kMiB, 4096);
        std::vector<fm::TarFeed::Ending> told;
        EXPECT_EQ(feed.run(room, [&](fm::TarFeed::Ending ending) { told.push_back(ending); }),
                  fm::TarFeed::Ending::Unread)
            << decompressor;
        EXPECT_EQ(told, std::vector<fm::TarFeed::Ending>{fm::TarFeed::Ending::Unread}) << decompressor;
        shell.join();  // its tool read the stream's end
        ::close(archive);
    }
    std::filesystem::remove_all(into);
}

// A decompressor that is not there is said before anything starts.
TEST(Extraction, AMissingDecompressorIsSaidByName) {
    const Opened archive("/dev/null");
    fm::TarFeed feed;
    try {
        feed.start(archive.fd, "no-such-decompressor -d");
        FAIL() << "started";
    } catch (const kiv::files::FsError& e) {
        EXPECT_EQ(e.error_number(), ENOENT);
        EXPECT_EQ(e.path(), "no-such-decompressor");
    }
}
