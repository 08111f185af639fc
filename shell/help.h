#pragma once
// Help: "?" and the Help command open our HTML help pages from the install folder, the
// contents page or the page of a command's help context, in the desktop's browser.
#include <cstdint>
#include <filesystem>

namespace kes {

class HelpService {
public:
    virtual ~HelpService() = default;
    virtual void open_contents() = 0;
    virtual void open_context(std::uint32_t context) = 0;
};

// help/index.html of the folder.
std::filesystem::path help_contents_page(const std::filesystem::path& install_folder);
// help/<context>.html when that page exists, else the contents page (context 0 has none).
std::filesystem::path help_context_page(const std::filesystem::path& install_folder, std::uint32_t context);

}  // namespace kes
