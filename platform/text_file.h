#pragma once
// Text files as the program writes and reads them: CR LF line ends on writing,
// LF or CR LF (or a stray CR) accepted on reading; writing goes to a temporary
// beside the target that replaces it only when complete.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kes {

// The byte-order mark that Windows programs put before a UTF-8 text: no part of the text.
inline std::string_view without_bom(std::string_view text) {
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

// A DOS editor's end mark: the text up to a Ctrl-Z that nothing but line ends and more
// Ctrl-Z bytes follow. A Ctrl-Z with anything else after it is a byte of the text.
inline std::string_view without_dos_end(std::string_view text) {
    std::size_t tail = text.find_last_not_of("\x1A\r\n");
    tail = tail == std::string_view::npos ? 0 : tail + 1;
    const std::size_t end = text.find('\x1A', tail);
    return end == std::string_view::npos ? text : text.substr(0, end);
}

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

// The steps of an atomic write, each of which can fail. A backup is made as a second name
// of the file it keeps (link), or where the file system has no links as a copy (copy).
enum class WriteStep { none, check, open, write, flush, close, rename, link, copy };

// Why an atomic write failed: the step, the system's errno (0 for a refusal of ours) and
// the reason as the user reads it ("No space left on device", "not a regular file").
struct WriteFailure {
    WriteStep step = WriteStep::none;
    int err = 0;
    std::string reason;
};

// Test seam: the next atomic writes fail at `step` with `err`, as a full disk or an I/O
// error would. `skip` passes over that many occurrences of the step first (the second
// rename of a save with a backup is skip 1). The fault fires once, then clears.
struct WriteFault {
    WriteStep step = WriteStep::none;
    int err = 0;
    int skip = 0;
    // Fires at every occurrence after the skipped ones, as a file system without links does.
    bool every = false;
};
void inject_write_fault(const WriteFault& fault);
void clear_write_fault();
// Test seam: called just before each step of an atomic write is tried, so that a test can
// look at the folder at every instant a kill could come. Empty: none.
void set_write_step_hook(std::function<void(WriteStep)> hook);

// The file a write to `target` really replaces: a symbolic link is followed (the link
// stays a link); any other path is returned as it is.
std::filesystem::path resolve_write_target(const std::filesystem::path& target);

// Writes raw bytes atomically (no line-end translation): a temporary beside the target,
// written, flushed to disk and closed, then renamed over the target. A symbolic link is
// followed; a target that exists and is not a regular file is refused. With `backup`
// set, an existing target becomes the backup (replacing an older one) only once the
// temporary is complete, and in an order that leaves a whole file under both names at
// every instant: the backup is made as a link to the target (a copy where links fail),
// renamed over the old backup, then the temporary is renamed over the target. On any
// failure the target and the backup are as before and no temporary is left.
bool write_file_atomic(const std::filesystem::path& target, std::string_view bytes, WriteFailure* failure,
                       const std::filesystem::path& backup = {});
// The same in pieces, for a text too big to build whole first: the temporary is made at
// the first write (or at commit), every write goes straight into it, and commit() flushes,
// closes and renames it (with the backup as above). A writer destroyed without a commit
// removes its temporary. After a failure every call answers false.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::filesystem::path& target, const std::filesystem::path& backup = {});
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    bool write(std::string_view bytes);
    bool commit();
    const WriteFailure& failure() const { return failure_; }

private:
    bool open();
    bool fail(WriteStep step, int err, std::string reason = {});
    bool abandon(WriteStep step, int err);

    std::filesystem::path target_;
    std::filesystem::path backup_;
    std::filesystem::path dir_;
    std::filesystem::path tmp_;
    int fd_ = -1;
    bool failed_ = false;
    bool exists_ = false;
    bool keep_backup_ = false;
    bool old_backup_ = false;
    unsigned mode_ = 0;
    WriteFailure failure_;
};
// The same with the failure as one line ("cannot write <file>: <reason>").
bool write_file_atomic(const std::filesystem::path& target, std::string_view bytes, std::string* error = nullptr);

// Whole file as bytes; nullopt when it cannot be read. Only a regular file is read (a
// FIFO or a device would block or never end): anything else fails at once, and so does a
// file of more than `max_bytes`. `err` gets the errno of the failure, EINVAL for a file
// that is not a regular one, EFBIG for one over the bound.
std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes, int* err = nullptr);
// The bound of a settings file, a grading table or a font: far more than any real one holds.
inline constexpr std::size_t kSettingsFileBytes = std::size_t{4} << 20;
// The reason of a read_file failure as the user reads it.
std::string read_failure_reason(int err);

// Splits text into lines, accepting LF, CR LF and a lone CR. A final line end adds no empty line.
std::vector<std::string> split_lines(std::string_view text);

// The line of `text` that starts at `pos`, without its end (LF, CR LF or a lone CR); `pos`
// moves past that end. For pos < text.size().
std::string_view take_line(std::string_view text, std::size_t& pos);

// Reads a text file line by line.
class LineReader {
public:
    LineReader(const std::filesystem::path& path, std::size_t max_bytes);
    explicit LineReader(std::string text);  // from memory
    bool ok() const { return ok_; }
    // The next line without its line end; false at the end of the file.
    bool next(std::string& line);
    int line_number() const { return line_no_; }
    // How far the reading is, in bytes of the whole.
    std::size_t position() const { return pos_; }
    std::size_t size() const { return data_.size(); }

private:
    std::string data_;
    size_t pos_ = 0;
    int line_no_ = 0;
    bool ok_ = false;
};

}  // namespace kes
