#include "shell/digit_buttons.h"

#include <charconv>
#include <system_error>

#include "platform/profile.h"
#include "platform/reporting.h"
#include "platform/text_file.h"

namespace kes {

namespace {

// The next line up to LF; a CR before it is dropped, since the file may have passed
// through an editor. False at the end of the bytes or at a 0xFF byte.
bool next_line(std::string_view bytes, std::size_t& pos, std::string& line) {
    if (pos >= bytes.size()) return false;
    std::size_t end = bytes.find('\n', pos);
    bool terminated = end != std::string_view::npos;
    if (!terminated) end = bytes.size();
    std::string_view l = bytes.substr(pos, end - pos);
    if (l.find('\xFF') != std::string_view::npos) return false;
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    line.assign(l);
    pos = terminated ? end + 1 : end;
    return true;
}

}  // namespace

bool parse_digit_config(std::string_view bytes, std::array<DigitButtonStruct, kDigitButtonCount>& out) {
    bytes = without_bom(bytes);
    std::array<DigitButtonStruct, kDigitButtonCount> read;
    std::size_t pos = 0;
    std::string line;
    for (auto& e : read) {
        if (!next_line(bytes, pos, line)) return false;
        e.name = decoded_line(line, kDigitNameMax);
        // A CR that ends the name would be taken for the line end when the table is
        // written back and read again.
        while (!e.name.empty() && e.name.back() == '\r') e.name.pop_back();
        // A second mark at the file's start would be taken for the mark when written back.
        if (&e == &read.front())
            while (e.name.starts_with("\xEF\xBB\xBF")) e.name.erase(0, 3);
        if (!next_line(bytes, pos, line)) return false;
        std::size_t b = line.find_first_not_of(" \t");
        if (b == std::string::npos) return false;
        int g = 0;
        const char* first = line.data() + b;
        auto [p, ec] = std::from_chars(first, line.data() + line.size(), g);
        if (ec != std::errc() || p == first) return false;
        if (g < kDigitPoly || g > kDigitShortCut) return false;
        e.group = g;
    }
    out = read;
    return true;
}

bool DigitButtons::load_file(const std::filesystem::path& file) {
    std::optional<std::string> bytes = read_file(file, kSettingsFileBytes);
    if (!bytes) return false;
    if (!parse_digit_config(*bytes, entries)) return false;
    in_use_ = true;
    return true;
}

bool DigitButtons::load(const std::filesystem::path& config_folder, const std::filesystem::path& install_folder) {
    std::error_code ec;
    std::filesystem::path mine = config_folder / kDigitConfigName;
    if (std::filesystem::exists(mine, ec)) return load_file(mine);
    if (install_folder.empty()) return false;
    return load_file(install_folder / kDigitConfigName);
}

std::string DigitButtons::text() const {
    std::string out;
    for (const auto& e : entries) {
        out += keep_chars(e.name, kDigitNameMax);
        out += '\n';
        out += std::to_string(e.group);
        out += '\n';
    }
    return out;
}

bool DigitButtons::save(const std::filesystem::path& config_folder, Reporter& reporter) const {
    if (!in_use_) return true;
    std::error_code ec;
    std::filesystem::create_directories(config_folder, ec);
    std::string why;
    // Read-only is the user's word, as for the settings.
    if (write_settings_file(config_folder / kDigitConfigName, text(), &why)) return true;
    reporter.show_error(strprintf("Cannot write the puck button table %s: %s",
                                  (config_folder / kDigitConfigName).string().c_str(), why.c_str()));
    return false;
}

}  // namespace kes
