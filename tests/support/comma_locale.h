#pragma once
// Switches LC_NUMERIC to a locale with a decimal comma: an installed one, else one built with
// localedef into a temporary folder (found through LOCPATH). Empty with `why` set when
// neither works, so the caller can skip visibly.
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string use_comma_locale(std::string& why) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_NUMERIC, name)) return name;
    auto dir = std::filesystem::temp_directory_path() / "kes-locales";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::exists(dir / "de_DE.UTF-8" / "LC_NUMERIC")) {
        std::string cmd = "localedef -i de_DE -f UTF-8 " + (dir / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
        int rc = std::system(cmd.c_str());
        (void)rc;
    }
    ::setenv("LOCPATH", dir.c_str(), 1);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) return "de_DE.UTF-8";
    why = "no comma locale is installed and localedef could not build one";
    return {};
}
