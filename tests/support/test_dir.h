#pragma once
#include <filesystem>
#include <random>
#include <string>

// A fresh temporary folder for one test, removed at the end.
struct TestDir {
    std::filesystem::path path;
    TestDir() {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() / ("kes-test-" + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~TestDir() {
        std::error_code ec;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path, ec);
    }
};
