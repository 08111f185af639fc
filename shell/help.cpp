/*
 * Builds the paths of the HTML help pages under an install folder: the contents page, or a
 * numbered context page when that file exists, else the contents page.
 */
#include "shell/help.h"

#include <string>
#include <system_error>

namespace kes {

std::filesystem::path help_contents_page(const std::filesystem::path& install_folder) {
    return install_folder / "help" / "index.html";
}

std::filesystem::path help_context_page(const std::filesystem::path& install_folder, std::uint32_t context) {
    // Context 0 skips the disk check; context 42 looks for help/42.html. The error_code overload
    // turns a missing folder into false instead of an exception.
    if (context != 0) {
        std::filesystem::path page = install_folder / "help" / (std::to_string(context) + ".html");
        std::error_code ec;
        if (std::filesystem::is_regular_file(page, ec)) return page;
    }
    return help_contents_page(install_folder);
}

}  // namespace kes
