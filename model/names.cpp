#include "model/names.h"

#include "platform/reporting.h"

namespace kes {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

static bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_text_char(char c) {
    if (is_ascii_letter(c) || is_ascii_digit(c) || c == ' ') return true;
    static constexpr std::string_view marks = "`~!@#$%^&*()-_=+\\|[]{};:'\",<.>/?";
    return marks.find(c) != std::string_view::npos;
}

std::string clean_name(std::string_view text) {
    static constexpr std::string_view refused = "; !,+-<>'/*%^=()[]\t\r\n";
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (is_text_char(c) && refused.find(c) == std::string_view::npos) out.push_back(c);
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
