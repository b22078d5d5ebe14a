// A folder of the running test's own, made empty and removed with it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

// Gives a gtest test a temporary directory whose path joins a prefix, the process id and the
// test's name; current_test_info() is null outside a running test, so construct it only within
// one.
struct TestFolder {
    std::string dir;
    explicit TestFolder(const std::string& prefix) {
        dir = (std::filesystem::temp_directory_path() /
               (prefix + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
        // Clears leftovers under a reused process id; create_directories would accept them.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~TestFolder() { std::filesystem::remove_all(dir); }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    std::string operator/(const std::string& name) const { return dir + "/" + name; }
};
