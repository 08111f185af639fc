#pragma once
// The about box's texts: the version compiled in and the maker's web page, a setting
// ("MakerWebPage" in the settings file; empty hides the link).
#include <filesystem>
#include <string>
#include <string_view>

namespace kes {

inline constexpr std::string_view kAboutCaption = "About Kestrune";
inline constexpr const char* kMakerWebPageKey = "MakerWebPage";

// " Version " and the version text, "Not Found" when there is none.
std::string about_version_text(std::string_view version);
// The program's own version.
std::string_view program_version();
// The web page address of the settings file; empty when not set.
std::string maker_web_page(const std::filesystem::path& settings_file);

}  // namespace kes
