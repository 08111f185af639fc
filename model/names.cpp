#include "model/names.h"

#include <array>

#include "platform/reporting.h"

namespace kes {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

namespace {

constexpr bool text_char(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') return true;
    return std::string_view("`~!@#$%^&*()-_=+\\|[]{};:'\",<.>/?").find(c) != std::string_view::npos;
}

// Looked up, not searched for: every name read or made passes through here.
struct CharTables {
    std::array<bool, 256> text{}, name{};
    constexpr CharTables() {
        constexpr std::string_view refused = "; !,+-<>'/*%^=()[]\t\r\n";
        for (int i = 0; i < 256; ++i) {
            const char c = static_cast<char>(i);
            text[static_cast<std::size_t>(i)] = text_char(c);
            name[static_cast<std::size_t>(i)] = text_char(c) && refused.find(c) == std::string_view::npos;
        }
    }
};
constexpr CharTables kChars;

}  // namespace

bool is_text_char(char c) { return kChars.text[static_cast<unsigned char>(c)]; }

std::string clean_name(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (kChars.name[static_cast<unsigned char>(c)]) out.push_back(c);
    return out;
}

std::string copy_bounded(std::string_view source, std::size_t size) {
    if (size == 0) return {};
    return std::string(source.substr(0, size - 1));
}

const std::string& NameType::set_name(std::string_view text, Reporter& reporter) {
    if (text == name_.str() && !text.empty()) return name_.str();
    if (text.empty() || text == kNoName) {
        name_.clear();
        return name_.str();
    }
    if (!is_ascii_letter(text.front())) {
        reporter.show_prompt(" # Name must begin with a letter #");
        return name_.str();
    }
    name_.assign(clean_name(text));
    return name_.str();
}

void DrawFlags::select(unsigned mode) {
    unselect();
    if (mode & 0x04) set(kFlagSpecial);
    if (mode & 0x02) set(kFlagThirdSel);
    else if (mode & 0x01) set(kFlagSecondSel);
    else set(kFlagFirstSel);
    if (mode & 0x10) set(kFlagOption1);
    if (mode & 0x20) set(kFlagOption2);
    else set(kFlagSelected);
}

}  // namespace kes
