// main() of every test executable: a headless Qt platform, the built data folder as the
// install folder, and the sanitizer settings, whatever way the tests are started.
#include <gtest/gtest.h>

#include <cstdlib>

extern "C" {
// Leaks inside system libraries only; never our own code.
const char* __lsan_default_suppressions() {
    return "leak:__argz_add_sep\n"  // glibc keeps the locale names setlocale builds
           "leak:_nl_find_locale\n"
           "leak:libfontconfig\n"
           "leak:libQt6Gui\n"
           "leak:libQt6XcbQpa\n"
           "leak:libdbus\n"
           "leak:libglib\n";
}
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
}

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("KESTRUNE_INSTALL_DIR", KES_DATA_DIR, 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
