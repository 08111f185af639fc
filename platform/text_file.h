#pragma once
// Text files as the program writes and reads them: CR LF line ends on writing,
// LF or CR LF (or a stray CR) accepted on reading; writing goes to a temporary
// beside the target that replaces it only when complete.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kes {

// Collects a file's text; commit() writes it atomically.
class TextFileWriter {
public:
    explicit TextFileWriter(std::filesystem::path target);

    // Text as the program would write it in text mode: each '\n' becomes CR LF.
    void write(std::string_view text);
    void line(std::string_view text);  // text plus CR LF
    const std::string& contents() const { return data_; }

    // Writes a temporary beside the target, flushes it to disk and renames it over the
    // target. On failure the target is left as it was and `error` says why.
    bool commit(std::string* error = nullptr);

private:
    std::filesystem::path target_;
    std::string data_;
};

// Writes raw bytes atomically (no line-end translation).
bool write_file_atomic(const std::filesystem::path& target, std::string_view bytes, std::string* error = nullptr);

// Whole file as bytes; nullopt when it cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& path);

// Splits text into lines, accepting LF, CR LF and a lone CR. A final line end adds no empty line.
std::vector<std::string> split_lines(std::string_view text);

// Reads a text file line by line.
class LineReader {
public:
    explicit LineReader(const std::filesystem::path& path);
    explicit LineReader(std::string text);  // from memory
    bool ok() const { return ok_; }
    // The next line without its line end; false at the end of the file.
    bool next(std::string& line);
    int line_number() const { return line_no_; }

private:
    std::string data_;
    size_t pos_ = 0;
    int line_no_ = 0;
    bool ok_ = false;
};

}  // namespace kes
