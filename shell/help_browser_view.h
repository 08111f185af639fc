#pragma once
// Help pages shown in the desktop's browser.
#include <filesystem>
#include <functional>
#include <string>

#include "shell/help.h"

namespace kes {

class BrowserHelp : public HelpService {
public:
    // Opens a page; false when the desktop could not show it.
    using Opener = std::function<bool(const std::filesystem::path& page)>;
    // `complain` hears why a page could not be shown; `open` is the desktop's by default.
    explicit BrowserHelp(std::filesystem::path install_folder, std::function<void(const std::string&)> complain = {},
                         Opener open = {});
    void open_contents() override;
    void open_context(std::uint32_t context) override;

private:
    void show(const std::filesystem::path& page);
    std::filesystem::path folder_;
    std::function<void(const std::string&)> complain_;
    Opener open_;
};

}  // namespace kes
