// pattern.ini as the program reads its settings: whatever the file holds loads to values in
// range, and load, save, load, save gives the same file twice.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fuzz_support.h"
#include "model/state.h"
#include "platform/text_file.h"

namespace {

// A folder of this process for the files of one input, removed at exit.
struct Folder {
    std::filesystem::path path;
    Folder() {
        // In memory where there is a tmpfs: every save flushes to disk.
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                                  : std::filesystem::temp_directory_path();
        path = base / ("kes-settings-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

const std::filesystem::path& folder() {
    static Folder f;
    return f.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path in = folder() / "in.ini", first = folder() / "first.ini", second = folder() / "second.ini";
    std::ofstream(in, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                static_cast<std::streamsize>(size));
    std::filesystem::remove(first);
    std::filesystem::remove(second);
    kes::fuzz::QuietReporter r;
    kes::ProgramState a(r);
    kes::load_settings(a, in);
    const kes::Settings& s = a.settings;
    if (!(s.dim_size > 0 && s.dim_size <= 1000) || !(s.com_page_size_x > 0 && s.com_page_size_x <= 10000) ||
        s.units < 0 || s.units > 4 || s.edit_arrow_mode < 0 || s.edit_arrow_mode > 4)
        std::abort();
    // Both saves start from the same file, so keys of other sections are carried alike.
    std::filesystem::copy_file(in, first);
    if (!kes::save_settings(a, first)) return 0;
    kes::ProgramState b(r);
    kes::load_settings(b, first);
    std::filesystem::copy_file(first, second);
    if (!kes::save_settings(b, second)) return 0;
    if (kes::read_file(first, kes::kSettingsFileBytes) != kes::read_file(second, kes::kSettingsFileBytes)) {
        std::fprintf(stderr, "settings differ after a second save\n");
        std::abort();
    }
    return 0;
}
