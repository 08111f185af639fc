/*
 * Builds the about box's version line and reads the maker's web page from the settings file,
 * treating the value ",,," as no page.
 */
#include "shell/about_box.h"

#include "model/state.h"
#include "platform/profile.h"

namespace kes {

std::string about_version_text(std::string_view version) {
    return " Version " + (version.empty() ? std::string("Not Found") : std::string(version));
}

std::string_view program_version() {
#ifdef KES_VERSION
    return KES_VERSION;
#else
    return {};
#endif
}

std::string maker_web_page(const std::filesystem::path& settings_file) {
    ProfileFile p;
    p.load(settings_file);
    std::string url = p.get(kSettingsSection, kMakerWebPageKey, "");
    return url == ",,," ? std::string() : url;
}

}  // namespace kes
