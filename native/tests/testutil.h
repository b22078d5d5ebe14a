// Helpers shared by the native tests: a temporary root, small files, child processes.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testutil {

namespace fs = std::filesystem;

class TempDir {
public:
    explicit TempDir(const fs::path& base = fs::temp_directory_path()) {
        std::string tmpl = (base / "kivnative-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    // A box path ("/dev/fb0") inside this root.
    fs::path box(const std::string& p) const { return path_ / p.substr(p.front() == '/' ? 1 : 0); }

private:
    fs::path path_;
};

inline void write_file(const fs::path& p, const std::string& content, bool executable = false) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    if (executable) fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

inline std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Sets an environment variable for the scope of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// A program or library of the build: they all stand beside the test programs.
inline fs::path beside_me(const std::string& name) { return fs::read_symlink("/proc/self/exe").parent_path() / name; }

// Starts `program` with extra environment entries, in `cwd`, standard output into `out`. In the
// cross build it runs under the emulator that runs the tests (KIV_TEST_EMULATOR).
inline pid_t spawn(const std::string& program, const std::vector<std::pair<std::string, std::string>>& env,
                   const fs::path& cwd, const fs::path& out) {
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        bool replaced = false;
        for (auto& [k, v] : env) replaced |= s.rfind(k + "=", 0) == 0;
        if (!replaced) entries.push_back(s);
    }
    for (auto& [k, v] : env) entries.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : entries) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args;
    if (const char* emulator = std::getenv("KIV_TEST_EMULATOR"); emulator && *emulator) args.push_back(emulator);
    args.push_back(program);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string dir = cwd.string(), outp = out.string();
    pid_t pid = fork();
    if (pid == 0) {
        int fd = ::open(outp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, 1) < 0 || ::chdir(dir.c_str()) != 0) _exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

inline int wait_exit(pid_t pid) {
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0) {
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace testutil
