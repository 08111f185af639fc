#pragma once
// Grading tables (*.grd): the grading arrows of a set of points as text, the exchange
// form of grading rules between drawings. The reader turns a file into records, one per
// size line; the command that places them groups them into arrows.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/names.h"

namespace kes {

class Reporter;
class arrow_point;

inline constexpr std::size_t kGradeNameChars = text_limit(TextLimit::grade_name);  // names and the description
inline constexpr std::size_t kGradeLineChars = 99;    // header and size lines
inline constexpr const char* kGradeTableHeader = "Kestrune Grading Table";
inline constexpr const char* kGradeDefaultDescription = "Unnamed Grading Chart";
inline constexpr const char* kGradeFileFilter = "Grading File (*.grd)|*.GRD";

struct Grading {
    std::string name;  // at most 39 characters
    double dx = 0.0;   // inches
    double dy = 0.0;
    int size = 0;
};

struct GradeTable {
    std::string description;
    std::vector<Grading> records;
    void clear() {
        description.clear();
        records.clear();
    }
};

// How many values "%lf %lf %d" converts from the line, with numbers read strictly
// ([sign] digits [. digits] [e [sign] digits]); -1 for a blank line.
struct ScannedLine {
    int count = 0;
    double dx = 0.0;
    double dy = 0.0;
    int size = 0;
};
ScannedLine scan_size_line(std::string_view line);

// Reads the table's text into `table` (records appended). 1 on success, also for a
// table without size lines; 0 after telling the user what is wrong.
int parse_grade_table(GradeTable& table, std::string_view text, Reporter& reporter);
// Opens and reads the file: "Loading grading table %s", then as parse_grade_table.
int load_grade_table(GradeTable& table, const std::filesystem::path& file, Reporter& reporter);

// One arrow as the writer lists it: the name line ("No_name" for none), then a size line
// for size 0 and for every other size with an entry of its own, in increasing size.
void append_grade_arrow(std::string& out, const arrow_point& arrow);
// The header and description lines.
std::string grade_table_head(std::string_view description);

// Writes the bytes to a new file at the path.
enum class GradeWrite { ok, cannot_create, write_failed, close_failed };
using GradeFileWriter = std::function<GradeWrite(const std::filesystem::path&, std::string_view)>;
GradeWrite write_new_file(const std::filesystem::path& path, std::string_view bytes);

// Saves the text (LF line ends, written as CR LF) to `target` through a temporary beside
// it, so an existing table is replaced only by a complete one. When the writing fails it
// asks "Error on save--disk possibly full.  Keep file anyway? ": Yes keeps the partial
// file under the name (an existing table first becomes its .bak), No removes only the
// temporary. 1 saved ("Data saved in file %s "), 2 a write failure answered, 0 failed
// ("Can't write to file", "Error closing grading table file ").
int save_grade_text(Reporter& reporter, const std::filesystem::path& target, std::string_view text,
                    const GradeFileWriter& writer = write_new_file);

}  // namespace kes
