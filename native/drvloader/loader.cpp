#include "loader.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "boxpath.h"
#include "des.h"

namespace {

const char* const desname = "/lib/modules/4.4.35/extra/dvbmodule";
const char* const fallback = "./dvbmodule";
const char* const exttar = "/dev/dvbko.tar";
const char* const extdir = "/dev/";
// The transform does not depend on the key; the image may still set its own.
const char* const kDefaultKey = "27182818";

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

int run_system(const char* cmd, bool* ok) {
    if (ok) *ok = false;
    std::fflush(stdout);  // keep our lines ahead of the command's own output
    int status = std::system(cmd);
    if (status == -1) {
        std::printf("system error!:%m %s", cmd);
        std::fflush(stdout);
        return -1;
    }
    if (!WIFEXITED(status)) {
        std::printf("exit status = [%d] %s\n", WEXITSTATUS(status), cmd);
    } else if (WEXITSTATUS(status) != 0) {
        std::printf("run shell script fail, script exit code: %d %s\n", WEXITSTATUS(status), cmd);
    } else if (ok) {
        *ok = true;
    }
    std::fflush(stdout);
    return 0;
}

int drvloader_main() {
    const char* env_key = std::getenv(kKeyVariable);
    std::string decpassword = env_key && *env_key ? env_key : kDefaultKey;

    std::string archive = kivnative::box_path(desname);
    if (!exists(archive)) {
        if (!exists(fallback)) return 0;
        archive = fallback;
    }

    const std::string tar = kivnative::box_path(exttar);
    const std::string dir = kivnative::box_path(extdir);

    bool restored = DES_Decrypt(archive.c_str(), decpassword.c_str(), tar.c_str()) == 1;
    std::puts(restored ? "des_decrypt is ok" : "des_decrypt failed");

    bool unpacked = false;
    if (restored) {
        std::string cmd = "tar -xf " + tar + " -C " + dir;
        run_system(cmd.c_str(), &unpacked);
        if (unpacked) std::puts("tar is ok");
    }

    if (unpacked) {
        // The doubled slash of "/dev//dvbko" is the line the image has always run.
        std::string script = dir + "/dvbko/insmod.sh";
        if (exists(script)) {
            std::string cmd = script + " " + dir + "/dvbko";
            bool loaded = false;
            run_system(cmd.c_str(), &loaded);
            if (loaded) std::puts("insmod is ok");
        } else {
            std::printf("%s is missing\n", script.c_str());
        }
    }

    std::string rm_tar = "rm -rf " + tar;
    run_system(rm_tar.c_str());
    std::string rm_dir = "rm -rf " + kivnative::box_path("/dev/dvbko");
    run_system(rm_dir.c_str());
    std::fflush(stdout);
    return 0;
}
