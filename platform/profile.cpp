#include "platform/profile.h"

#include <cerrno>

#include "platform/paths.h"
#include "platform/reporting.h"
#include "platform/text_encoding.h"
#include "platform/text_file.h"

namespace kes {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// "[name]" -> name; nullopt for any other line.
std::optional<std::string_view> header_name(std::string_view raw) {
    // A mark left inside the text (marked twice, or a marked file pasted after another)
    // still heads its section: else saving would add a second one.
    while (raw.starts_with(kUtf8Bom)) raw.remove_prefix(kUtf8Bom.size());
    std::string_view t = trim(raw);
    if (t.size() < 2 || t.front() != '[') return std::nullopt;
    size_t close = t.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return trim(t.substr(1, close - 1));
}

bool is_comment(std::string_view raw) {
    std::string_view t = trim(raw);
    return t.empty() || t.front() == ';';
}

// key=value -> (key, value) trimmed.
bool split_entry(std::string_view raw, std::string_view& key, std::string_view& value) {
    if (is_comment(raw) || header_name(raw)) return false;
    size_t eq = raw.find('=');
    if (eq == std::string_view::npos) return false;
    key = trim(raw.substr(0, eq));
    value = trim(raw.substr(eq + 1));
    return !key.empty();
}

}  // namespace

bool ProfileFile::load(const std::filesystem::path& path, std::string* unreadable) {
    lines_.clear();
    bom_ = cp1252_ = false;
    int err = 0;
    auto data = read_file(path, kSettingsFileBytes, &err);
    if (!data) {
        // Missing (or under a folder that is missing): an empty profile, not a loss.
        if (unreadable && err != ENOENT && err != ENOTDIR)
            *unreadable = err == EFBIG ? strprintf("it is larger than %zu MB", kSettingsFileBytes >> 20)
                                       : read_failure_reason(err);
        return false;
    }
    // Our keys written into it as bytes would spoil it.
    if (data->starts_with("\xFF\xFE") || data->starts_with("\xFE\xFF")) {
        if (unreadable) *unreadable = "it is in UTF-16 (save it as UTF-8)";
        return false;
    }
    // UTF-16 without its mark: the NUL bytes tell it as surely.
    if (data->find('\0') != std::string::npos) {
        if (unreadable) *unreadable = "it holds NUL bytes, as UTF-16 does (save it as UTF-8)";
        return false;
    }
    load_text(*data);
    return true;
}

void ProfileFile::load_text(std::string_view text) {
    lines_.clear();
    // Many editors mark a UTF-8 file so; the header behind it is still the first line.
    bom_ = text.starts_with(kUtf8Bom);
    if (bom_) text.remove_prefix(kUtf8Bom.size());
    // Values are names and paths: decoded as every reader of names decodes them.
    cp1252_ = !bom_ && !is_valid_utf8(text);
    for (auto& l : split_lines(text)) lines_.push_back({decoded_line(l)});
}

int ProfileFile::find_section(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        auto h = header_name(lines_[i].raw);
        if (h && iequals(*h, trim(section))) return static_cast<int>(i);
    }
    return -1;
}

int ProfileFile::section_end(int h) const {
    size_t i = static_cast<size_t>(h) + 1;
    while (i < lines_.size() && !header_name(lines_[i].raw)) ++i;
    return static_cast<int>(i);
}

int ProfileFile::find_key(int h, std::string_view key) const {
    int end = section_end(h);
    for (int i = h + 1; i < end; ++i) {
        std::string_view k, v;
        if (split_entry(lines_[static_cast<size_t>(i)].raw, k, v) && iequals(k, trim(key))) return i;
    }
    return -1;
}

std::optional<std::string> ProfileFile::find(std::string_view section, std::string_view key) const {
    int h = find_section(section);
    if (h < 0) return std::nullopt;
    int i = find_key(h, key);
    if (i < 0) return std::nullopt;
    std::string_view k, v;
    split_entry(lines_[static_cast<size_t>(i)].raw, k, v);
    // The profile calls drop one pair of quotes around a value.
    if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

std::string ProfileFile::get(std::string_view section, std::string_view key, std::string_view def) const {
    auto v = find(section, key);
    return v ? *v : std::string(def);
}

void ProfileFile::set(std::string_view section, std::string_view key, std::string_view value) {
    std::string entry = std::string(trim(key)) + "=" + std::string(value);
    int h = find_section(section);
    if (h < 0) {
        lines_.push_back({"[" + std::string(trim(section)) + "]"});
        lines_.push_back({entry});
        return;
    }
    int i = find_key(h, key);
    if (i >= 0) {
        // Keep the key as it was spelt in the file.
        std::string_view k, v;
        split_entry(lines_[static_cast<size_t>(i)].raw, k, v);
        lines_[static_cast<size_t>(i)].raw = std::string(k) + "=" + std::string(value);
        return;
    }
    // After the section's last entry, before the blank lines that separate it from the next.
    int end = section_end(h);
    int pos = end;
    while (pos > h + 1 && trim(lines_[static_cast<size_t>(pos - 1)].raw).empty()) --pos;
    lines_.insert(lines_.begin() + pos, Line{entry});
}

void ProfileFile::remove(std::string_view section, std::string_view key) {
    int h = find_section(section);
    if (h < 0) return;
    int i = find_key(h, key);
    if (i >= 0) lines_.erase(lines_.begin() + i);
}

std::string ProfileFile::text() const {
    std::string out(bom_ ? kUtf8Bom : std::string_view());
    for (const auto& l : lines_) {
        out += l.raw;
        out += "\r\n";
    }
    // Written back as it was read; a character the code page lacks keeps the whole file UTF-8.
    if (cp1252_) utf8_to_cp1252(std::string(out), out);
    return out;
}

bool ProfileFile::save(const std::filesystem::path& path, std::string* error) const {
    return write_settings_file(path, text(), error);
}

bool write_settings_file(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
    auto refuse = [error](std::string why) {
        if (error) *error = std::move(why) + ", so it is left as it is";
        return false;
    };
    // The next start would refuse it, and no close after that could save again.
    if (bytes.size() > kSettingsFileBytes)
        return refuse(strprintf("they would be larger than %zu MB", kSettingsFileBytes >> 20));
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(st) &&
        (st.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none)
        return refuse("it is read-only");
    if (!path.parent_path().empty()) std::filesystem::create_directories(path.parent_path(), ec);
    return write_file_atomic(path, bytes, error);
}

}  // namespace kes
