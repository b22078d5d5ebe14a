#include "core/mounts.h"

#include "core/text.h"

namespace kiv::mounts {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool is_octal(char c) { return c >= '0' && c <= '7'; }

}  // namespace

bool on_local_block_device(const Mount& m) {
    static constexpr std::string_view kNetwork[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "9p",
                                                      "ceph", "glusterfs", "afs", "coda", "fuse"};
    if (!text::starts_with(m.device, "/dev/")) return false;
    for (std::string_view type : kNetwork)
        if (m.type == type) return false;
    return !text::starts_with(m.type, "fuse.");  // fuseblk is a local device's (ntfs-3g)
}

std::string decode_escapes(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() &&
            is_octal(field[i + 1]) && is_octal(field[i + 2]) && is_octal(field[i + 3])) {
            int v = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            out.push_back(static_cast<char>(v));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

std::vector<Mount> parse(std::string_view table, const std::function<bool(std::string_view type)>& keep) {
    std::vector<Mount> out;
    for (std::string_view line : text::Lines(table)) {
        std::string_view fields[4];
        size_t count = 0, i = 0;
        auto take = [&](size_t upto) {
            while (i < line.size() && count < upto) {
                while (i < line.size() && is_blank(line[i])) ++i;
                const size_t start = i;
                while (i < line.size() && !is_blank(line[i])) ++i;
                if (i > start) fields[count++] = line.substr(start, i - start);
            }
        };
        // the type decides before the options are read: most lines of a large table are dropped
        take(3);
        if (count < 2 || (keep && !keep(fields[2]))) continue;
        take(4);
        out.push_back(Mount{decode_escapes(fields[0]), decode_escapes(fields[1]), std::string(fields[2]),
                            std::string(fields[3])});
    }
    return out;
}

std::vector<Mount> parse(std::string_view table) { return parse(table, nullptr); }

}  // namespace kiv::mounts
