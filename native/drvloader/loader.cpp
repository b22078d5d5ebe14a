/*
 * Runs a chain in which each step starts only if the one before succeeded, with the outcome held
 * in local flags and reported on stdout. Fixed paths go through box_path for file calls and
 * shell_box_path for command lines. Cleanup stands outside the chain and runs whenever an archive
 * was found, whatever became of it.
 */
#include "loader.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/boxpath.h"
#include "common/shell.h"
#include "des.h"

namespace {

using kivnative::box_path;
using kivnative::Echo;
using kivnative::run_system;
using kivnative::shell_box_path;

const char* const desname = "/lib/modules/4.4.35/extra/dvbmodule";
const char* const fallback = "./dvbmodule";
const char* const exttar = "/dev/dvbko.tar";
const char* const extdir = "/dev/";
// The folder in the archive and its script; "/dev/" + "/dvbko" keeps the doubled slash of the
// lines the image has always run.
const std::string unpacked_dir = std::string(extdir) + "/dvbko";
const std::string insmod_script = unpacked_dir + "/insmod.sh";
// The transform does not depend on the key; the image may still set its own.
const char* const kDefaultKey = "27182818";

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

int drvloader_main() {
    const char* env_key = std::getenv(kKeyVariable);
    // A variable that is set but empty counts as unset.
    std::string decpassword = env_key && *env_key ? env_key : kDefaultKey;

    std::string archive = box_path(desname);
    // The fallback is relative to the working directory and does not go through box_path. With
    // neither file present the function returns before creating anything, so no cleanup is due.
    if (!exists(archive)) {
        if (!exists(fallback)) return 0;
        archive = fallback;
    }

    bool restored = DES_Decrypt(archive.c_str(), decpassword.c_str(), box_path(exttar).c_str()) == 1;
    std::puts(restored ? "des_decrypt is ok" : "des_decrypt failed");

    bool unpacked = false;
    if (restored) {
        run_system("tar -xf " + shell_box_path(exttar) + " -C " + shell_box_path(extdir), Echo::command, &unpacked);
        if (unpacked) std::puts("tar is ok");
    }

    if (unpacked) {
        if (exists(box_path(insmod_script))) {
            bool loaded = false;
            run_system(shell_box_path(insmod_script) + " " + shell_box_path(unpacked_dir), Echo::command, &loaded);
            if (loaded) std::puts("insmod is ok");
        } else {
            std::printf("%s is missing\n", box_path(insmod_script).c_str());
        }
    }

    // Both removals also run after a failure, since a failed restore or unpack can leave a partial
    // tar or folder behind.
    run_system("rm -rf " + shell_box_path(exttar), Echo::command);
    run_system("rm -rf " + shell_box_path("/dev/dvbko"), Echo::command);
    std::fflush(stdout);
    return 0;
}
