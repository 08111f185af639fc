#pragma once
// A profile (INI) file with the semantics of the classic Windows profile calls:
// section and key names compare ignoring case, blanks around values are trimmed,
// everything else in the file is kept as it was, and new keys go at the end of their
// section (new sections at the end of the file).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kes {

class ProfileFile {
public:
    // Reads the file; a missing file is an empty profile (and answers false). A file that
    // is there but cannot be read (no permission, too large, not a file) answers false as
    // well, with the reason in `unreadable`: writing over it would lose what it holds.
    bool load(const std::filesystem::path& path, std::string* unreadable = nullptr);
    // A leading UTF-8 byte-order mark is passed over, and written back by text().
    void load_text(std::string_view text);

    std::optional<std::string> find(std::string_view section, std::string_view key) const;
    // The value, or `def` when the key is absent.
    std::string get(std::string_view section, std::string_view key, std::string_view def) const;

    void set(std::string_view section, std::string_view key, std::string_view value);
    void remove(std::string_view section, std::string_view key);

    // The file's text with CR LF line ends.
    std::string text() const;
    // Writes atomically (write_settings_file); the previous file survives a failed write.
    bool save(const std::filesystem::path& path, std::string* error = nullptr) const;

private:
    struct Line {
        std::string raw;  // as read or written, without line end
    };
    std::vector<Line> lines_;
    bool bom_ = false;
    bool cp1252_ = false;  // read as Windows-1252: written back so

    // Index of the "[section]" header line, or -1.
    int find_section(std::string_view section) const;
    // Index one past the last line of the section starting at header `h`.
    int section_end(int h) const;
    int find_key(int h, std::string_view key) const;
};

// Writes a settings file atomically, unless it is one the program must leave as it is:
// a file the user made read-only (its owner's write bit cleared; asked of the mode, so
// also when running as root), or bytes larger than a start reads (kSettingsFileBytes).
// `error` then says why, ending "so it is left as it is".
bool write_settings_file(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr);

}  // namespace kes
