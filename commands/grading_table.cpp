#include "commands/grading_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <random>
#include <system_error>

#include "model/names.h"
#include "model/point.h"
#include "platform/numbers.h"
#include "platform/reporting.h"
#include "platform/text_file.h"

namespace kes {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A real as "%lf" reads one, but without inf, nan and hex forms.
bool scan_real(std::string_view s, std::size_t& pos, double& out) {
    std::size_t i = pos;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && is_digit(s[j])) {
            while (j < s.size() && is_digit(s[j])) ++j;
            i = j;
        }
    }
    std::optional<double> v = parse_double(s.substr(pos, i - pos));
    // A well-formed number out of range is read, as an infinity the caller refuses.
    out = v ? *v : (s[pos] == '-' ? -HUGE_VAL : HUGE_VAL);
    pos = i;
    return true;
}

bool scan_int(std::string_view s, std::size_t& pos, int& out) {
    std::size_t i = pos;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t start = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    if (i == start) return false;
    std::optional<long long> v = parse_int(s.substr(pos, i - pos));
    // Out of int range reads as an impossible size, which the caller refuses.
    out = (!v || *v > 1000000 || *v < -1000000) ? -1 : static_cast<int>(*v);
    pos = i;
    return true;
}

void skip_blanks(std::string_view s, std::size_t& pos) {
    while (pos < s.size() && is_blank(s[pos])) ++pos;
}

// The file read in pieces the way a fixed buffer reads it: at most `max` characters,
// ending after a line end. The rest of a long line is the next piece; a rest that is
// only the line end is no piece of its own.
class PieceReader {
public:
    explicit PieceReader(std::string_view text) : text_(text) {}

    bool next(std::size_t max, std::string& out) {
        for (;;) {
            if (pos_ >= text_.size()) return false;
            // `max` characters, never half of one, counted as every name limit counts them.
            const std::size_t nl = text_.find('\n', pos_);
            std::size_t end = nl == std::string_view::npos ? text_.size() : nl + 1;
            if (max != std::string::npos) end = pos_ + keep_chars(text_.substr(pos_, end - pos_), max).size();
            std::string_view piece = text_.substr(pos_, end - pos_);
            pos_ = end;
            bool only_end = piece == "\n" || piece == "\r\n" || piece == "\r";
            bool after_full = cut_;
            cut_ = piece.back() != '\n';
            if (only_end && after_full) continue;
            while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r')) piece.remove_suffix(1);
            out.assign(piece);
            return true;
        }
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    bool cut_ = false;
};

std::string cut_name(std::string_view s) { return keep_chars(s, kGradeNameChars); }

int load_error(Reporter& r, const std::string& line) {
    print_prompt(r, "Load error, couldn't understand: %s", line.c_str());
    r.refuse("Warning: File load error.", Shown::message);
    return 0;
}

}  // namespace

ScannedLine scan_size_line(std::string_view line) {
    ScannedLine out;
    std::size_t pos = 0;
    skip_blanks(line, pos);
    if (pos == line.size()) {
        out.count = -1;
        return out;
    }
    if (!scan_real(line, pos, out.dx)) return out;
    out.count = 1;
    skip_blanks(line, pos);
    if (!scan_real(line, pos, out.dy)) return out;
    out.count = 2;
    skip_blanks(line, pos);
    if (!scan_int(line, pos, out.size)) return out;
    out.count = 3;
    return out;
}

int parse_grade_table(GradeTable& table, std::string_view text, Reporter& reporter) {
    // Names come in as every reader of names takes them: UTF-8, else Windows-1252.
    const std::string decoded = utf8_or_cp1252(std::string(without_bom(text)));
    PieceReader in(decoded);
    std::string line;
    bool have = in.next(kGradeLineChars, line);
    std::vector<std::string> words;
    if (have) {
        std::size_t i = 0;
        while (words.size() < 3) {
            while (i < line.size() && is_blank(line[i])) ++i;
            if (i == line.size()) break;
            std::size_t start = i;
            while (i < line.size() && !is_blank(line[i])) ++i;
            words.emplace_back(line.substr(start, i - start));
        }
    }
    if (!have || words.size() < 3) return load_error(reporter, have ? line : std::string());
    if (words[0] != "Kestrune" || words[1] != "Grading" || words[2] != "Table") {
        reporter.show_prompt("Error: Unrecognized file type.");
        return load_error(reporter, line);
    }

    table.description = "Invalid size table";
    if (!in.next(kGradeNameChars, line)) return 1;
    table.description = line;
    // The first name line is read whole, as the writer wrote it: a piece of it left
    // over would read as a size line or a name of its own.
    std::string name;
    if (!in.next(std::string::npos, name)) return 1;

    double dx = 0.0, dy = 0.0;
    int size = 0;
    while (in.next(kGradeLineChars, line)) {
        ScannedLine v = scan_size_line(line);
        if (v.count == 0) {
            name = line;
            continue;
        }
        double ndx = dx, ndy = dy;
        int nsize = size;
        if (v.count >= 1) ndx = v.dx;
        if (v.count >= 2) {
            ndy = v.dy;
            nsize = v.count == 3 ? v.size : 0;
        }
        if (nsize < 0 || nsize >= kSizeCount || !std::isfinite(ndx) || !std::isfinite(ndy)) {
            // A size no layer has, or an overflowing number: this line is dropped and
            // the next short line carries the last good values.
            print_prompt(reporter, "Load error, couldn't understand: %s", line.c_str());
            continue;
        }
        dx = ndx;
        dy = ndy;
        size = nsize;
        table.records.push_back(Grading{cut_name(name), dx, dy, size});
    }
    return 1;
}

int load_grade_table(GradeTable& table, const std::filesystem::path& file, Reporter& reporter) {
    // Only a regular file of a table's size: a FIFO or a device is refused at once.
    std::optional<std::string> text = read_file(file, kSettingsFileBytes);
    if (!text) {
        reporter.refuse(strprintf("Error -- can't open file %s", file.string().c_str()), Shown::message);
        return 0;
    }
    print_prompt(reporter, "Loading grading table %s", file.string().c_str());
    return parse_grade_table(table, *text, reporter);
}

void append_grade_arrow(std::string& out, const arrow_point& arrow) {
    std::string name = arrow.name();
    out += name.empty() ? "No_name" : name;
    out += '\n';
    for (int s = 0; s < kSizeCount; ++s) {
        if (s != 0 && !arrow.is_break(s)) continue;
        // "-0" would read back the same but looks like a fault in a hand-read table.
        double dx = arrow.get_dx(s) + 0.0, dy = arrow.get_dy(s) + 0.0;
        out += format_general(dx, 3) + " " + format_general(dy, 3) + " " + format_int(s) + "\n";
    }
}

std::string grade_table_head(std::string_view description) {
    std::string out = kGradeTableHeader;
    out += '\n';
    out += description;
    out += '\n';
    return out;
}

GradeWrite write_new_file(const std::filesystem::path& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return GradeWrite::cannot_create;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            ::close(fd);
            return GradeWrite::write_failed;
        }
        done += static_cast<std::size_t>(w);
    }
    if (::fsync(fd) != 0) {
        ::close(fd);
        return GradeWrite::write_failed;
    }
    return ::close(fd) == 0 ? GradeWrite::ok : GradeWrite::close_failed;
}

int save_grade_text(Reporter& reporter, const std::filesystem::path& target, std::string_view text,
                    const GradeFileWriter& writer) {
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    std::filesystem::path dir = target.parent_path();
    std::random_device rd;
    std::filesystem::path tmp =
        dir / ("." + target.filename().string() + ".tmp" + std::to_string(rd() % 1000000));
    std::error_code ec;
    switch (writer(tmp, bytes)) {
        case GradeWrite::ok:
            break;
        case GradeWrite::cannot_create:
            reporter.cursor_normal();
            reporter.refuse("Can't write to file", Shown::message);
            return 0;
        case GradeWrite::write_failed:
            if (reporter.ask_yes_no("Error on save--disk possibly full.  Keep file anyway? ")) {
                if (std::filesystem::exists(target, ec)) {
                    std::filesystem::path bak = target;
                    bak.replace_extension(".bak");
                    std::filesystem::rename(target, bak, ec);
                }
                std::filesystem::rename(tmp, target, ec);
                if (ec) std::filesystem::remove(tmp, ec);
            } else {
                std::filesystem::remove(tmp, ec);
            }
            return 2;
        case GradeWrite::close_failed:
            std::filesystem::remove(tmp, ec);
            reporter.refuse("Error closing grading table file ");
            return 0;
    }
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) ::chmod(tmp.c_str(), st.st_mode & 07777);
    std::filesystem::rename(tmp, target, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        reporter.refuse("Error closing grading table file ");
        return 0;
    }
    print_prompt(reporter, "Data saved in file %s ", target.string().c_str());
    return 1;
}

}  // namespace kes
