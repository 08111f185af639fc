#pragma once
// The puck button table: for each of the 16 puck buttons a name and a group saying
// whether it picks a polyline option, starts a command, acts as a mouse button or fires a
// hot key. Kept in "Digit.cfg": 16 records of a name line and a group line, LF ends.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "model/names.h"

namespace kes {

class Reporter;

enum DigitGroup : int { kDigitPoly = 0, kDigitFunction = 1, kDigitMouse = 2, kDigitShortCut = 3 };

struct DigitButtonStruct {
    std::string name = "None";
    int group = kDigitMouse;
    bool operator==(const DigitButtonStruct&) const = default;
};

inline constexpr int kDigitButtonCount = 16;
inline constexpr std::size_t kDigitNameMax = text_limit(TextLimit::digit_name);
inline constexpr const char* kDigitConfigName = "Digit.cfg";

class DigitButtons {
public:
    std::array<DigitButtonStruct, kDigitButtonCount> entries;

    // Reads the table from the config folder, else from the install folder. A missing,
    // short or damaged file leaves the table as it was; true when a file was taken.
    bool load(const std::filesystem::path& config_folder, const std::filesystem::path& install_folder);
    bool load_file(const std::filesystem::path& file);
    // The table was changed by the user (the button set-up form).
    void mark_edited() { in_use_ = true; }
    // Writes the table to the config folder, but only when it was read or edited in this
    // run, so a run without a tablet never replaces the user's table with the defaults.
    // False with a message when the write fails; true when there was nothing to write.
    bool save(const std::filesystem::path& config_folder, Reporter& reporter) const;
    bool in_use() const { return in_use_; }

    // The file's text for the current table.
    std::string text() const;

private:
    bool in_use_ = false;
};

// Parses the file's bytes into a full table; false (and `out` untouched) unless all 16
// records are there. Names keep at most 79 characters.
bool parse_digit_config(std::string_view bytes, std::array<DigitButtonStruct, kDigitButtonCount>& out);

}  // namespace kes
