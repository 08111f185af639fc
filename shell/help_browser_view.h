#pragma once
// Help pages shown in the desktop's browser.
#include <filesystem>
#include <functional>
#include <string>

#include "shell/help.h"

namespace kes {

class Reporter;

class BrowserHelp : public HelpService {
public:
    // Opens a page; false when the desktop could not show it.
    using Opener = std::function<bool(const std::filesystem::path& page)>;
    // A page that cannot be shown is told on the prompt line through `told`, with the
    // folder of the pages, so the user can open them another way; `open` is the
    // desktop's by default.
    explicit BrowserHelp(std::filesystem::path install_folder, Reporter* told = nullptr, Opener open = {});
    void open_contents() override;
    void open_context(std::uint32_t context) override;

private:
    void show(const std::filesystem::path& page);
    std::filesystem::path folder_;
    Reporter* told_;
    Opener open_;
};

}  // namespace kes
