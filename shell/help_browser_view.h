#pragma once
// Help pages shown in the desktop's browser.
#include <filesystem>

#include "shell/help.h"

namespace kes {

class BrowserHelp : public HelpService {
public:
    explicit BrowserHelp(std::filesystem::path install_folder) : folder_(std::move(install_folder)) {}
    void open_contents() override;
    void open_context(std::uint32_t context) override;

private:
    std::filesystem::path folder_;
};

}  // namespace kes
