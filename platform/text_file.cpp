#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace kes {

TextFileWriter::TextFileWriter(std::filesystem::path target) : target_(std::move(target)) {}

void TextFileWriter::write(std::string_view text) {
    for (char c : text) {
        if (c == '\n') data_ += "\r\n";
        else data_ += c;
    }
}

void TextFileWriter::line(std::string_view text) {
    write(text);
    data_ += "\r\n";
}

bool TextFileWriter::commit(std::string* error) { return write_file_atomic(target_, data_, error); }

namespace {

WriteFault g_fault;
std::function<void(WriteStep)> g_step_hook;

// Whether the injected fault fires at this step; it fires once.
bool fault_at(WriteStep step, int& err) {
    if (g_fault.step != step) return false;
    if (g_fault.skip > 0) {
        --g_fault.skip;
        return false;
    }
    err = g_fault.err;
    if (!g_fault.every) g_fault = WriteFault{};
    return true;
}

// One system call of the write, or its injected failure; false with errno set.
template <class Call>
bool step_ok(WriteStep step, Call call) {
    if (g_step_hook) g_step_hook(step);
    int err = 0;
    if (fault_at(step, err)) {
        errno = err;
        return false;
    }
    return call();
}

bool do_rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    return step_ok(WriteStep::rename, [&] { return ::rename(from.c_str(), to.c_str()) == 0; });
}

// A file system without hard links (FAT, some network shares) says so with one of these.
bool links_unsupported(int err) {
    return err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == EXDEV || err == EMLINK || err == ENOSYS;
}

// Writes a copy of `from` under the new name `to`, flushed to disk; false with errno set
// and nothing left under `to`.
bool copy_whole(const std::filesystem::path& from, const std::filesystem::path& to) {
    return step_ok(WriteStep::copy, [&] {
        const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return false;
        const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out < 0) {
            const int err = errno;
            ::close(in);
            errno = err;
            return false;
        }
        bool ok = true;
        char buf[1 << 16];
        for (;;) {
            ssize_t n = ::read(in, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            for (ssize_t done = 0; ok && done < n;) {
                ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) ok = false;
                else done += w;
            }
            if (!ok) break;
        }
        if (ok && ::fsync(out) != 0) ok = false;
        int err = ok ? 0 : errno;
        if (::close(out) != 0 && ok) {
            ok = false;
            err = errno;
        }
        ::close(in);
        struct ::stat st {};
        if (ok && ::stat(from.c_str(), &st) == 0) ::chmod(to.c_str(), st.st_mode & 07777);
        if (!ok) {
            ::unlink(to.c_str());
            errno = err;
        }
        return ok;
    });
}

// A second name `to` for the whole file `from`: a hard link, or a copy where the file system
// has none. False with errno set and nothing left under `to`.
bool second_name(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (step_ok(WriteStep::link, [&] { return ::link(from.c_str(), to.c_str()) == 0; })) return true;
    if (!links_unsupported(errno)) return false;
    return copy_whole(from, to);
}

// A hidden name beside the target that fits the file system's name limit whatever the
// target's length: a short fixed prefix, the tag and a random part.
std::filesystem::path temp_name(const std::filesystem::path& dir, const char* tag) {
    static std::random_device rd;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string name = std::string(".kes") + tag;
    for (int i = 0; i < 3; ++i) {
        unsigned r = rd();
        for (int k = 0; k < 4; ++k, r >>= 4) name += kDigits[r & 15u];
    }
    return dir / name;
}

}  // namespace

void inject_write_fault(const WriteFault& fault) { g_fault = fault; }
void clear_write_fault() { g_fault = WriteFault{}; }
void set_write_step_hook(std::function<void(WriteStep)> hook) { g_step_hook = std::move(hook); }

std::filesystem::path resolve_write_target(const std::filesystem::path& target) {
    std::filesystem::path p = target;
    std::error_code ec;
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(p, ec); ++hops) {
        std::filesystem::path to = std::filesystem::read_symlink(p, ec);
        if (ec) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p.lexically_normal();
}

AtomicFileWriter::AtomicFileWriter(const std::filesystem::path& target, const std::filesystem::path& backup)
    : target_(resolve_write_target(target)), backup_(backup) {}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) abandon(WriteStep::none, 0);
}

bool AtomicFileWriter::fail(WriteStep step, int err, std::string reason) {
    failure_.step = step;
    failure_.err = err;
    failure_.reason = reason.empty() ? std::string(std::strerror(err)) : std::move(reason);
    failed_ = true;
    return false;
}

bool AtomicFileWriter::abandon(WriteStep step, int err) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ::unlink(tmp_.c_str());
    return step == WriteStep::none ? false : fail(step, err);
}

bool AtomicFileWriter::open() {
    if (failed_) return false;
    if (fd_ >= 0) return true;
    struct ::stat st {};
    exists_ = ::lstat(target_.c_str(), &st) == 0;
    if (exists_ && !S_ISREG(st.st_mode)) return fail(WriteStep::check, 0, "not a regular file");
    mode_ = st.st_mode;
    keep_backup_ = exists_ && !backup_.empty();
    if (keep_backup_) {
        struct ::stat bst {};
        if (::lstat(backup_.c_str(), &bst) == 0) {
            if (!S_ISREG(bst.st_mode) && !S_ISLNK(bst.st_mode))
                return fail(WriteStep::check, 0, "the backup is not a regular file");
            old_backup_ = true;
        }
    }
    dir_ = target_.parent_path();
    if (dir_.empty()) dir_ = ".";
    tmp_ = temp_name(dir_, ".tmp");
    if (!step_ok(WriteStep::open, [&] {
            fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            return fd_ >= 0;
        }))
        return fail(WriteStep::open, errno);
    return true;
}

bool AtomicFileWriter::write(std::string_view bytes) {
    if (!open()) return false;
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = -1;
        if (!step_ok(WriteStep::write, [&] {
                n = ::write(fd_, p, left);
                return n >= 0;
            })) {
            if (errno == EINTR) continue;
            return abandon(WriteStep::write, errno);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool AtomicFileWriter::commit() {
    if (!open()) return false;
    if (!step_ok(WriteStep::flush, [&] { return ::fsync(fd_) == 0; })) return abandon(WriteStep::flush, errno);
    // close releases the descriptor even when it fails, so it is never called twice.
    int closing = fd_;
    fd_ = -1;
    int close_err = 0;
    if (g_step_hook) g_step_hook(WriteStep::close);
    if (fault_at(WriteStep::close, close_err)) ::close(closing);
    else if (::close(closing) != 0) close_err = errno;
    if (close_err != 0) return abandon(WriteStep::close, close_err);
    // Keep the permissions of a file being replaced.
    if (exists_) ::chmod(tmp_.c_str(), mode_ & 07777);
    if (!keep_backup_) {
        if (!do_rename(tmp_, target_)) return abandon(WriteStep::rename, errno);
        return true;
    }
    // Both names hold a whole drawing at every instant, so a save killed anywhere loses
    // neither: the old backup keeps a second name until the new file is in place (a failed
    // last step puts it back), the drawing gets the backup's name as a second name of its
    // own, and only then does the new file take the drawing's name.
    const std::filesystem::path hold = temp_name(dir_, ".old");
    const std::filesystem::path next_backup = temp_name(dir_, ".bak");
    if (old_backup_ && !second_name(backup_, hold)) return abandon(WriteStep::rename, errno);
    auto forget_hold = [&] {
        if (old_backup_) ::unlink(hold.c_str());
    };
    if (!second_name(target_, next_backup)) {
        int err = errno;
        forget_hold();
        return abandon(WriteStep::rename, err);
    }
    if (!do_rename(next_backup, backup_)) {
        int err = errno;
        ::unlink(next_backup.c_str());
        forget_hold();
        return abandon(WriteStep::rename, err);
    }
    if (!do_rename(tmp_, target_)) {
        int err = errno;
        // The drawing is still under its name; the backup goes back to what it was.
        if (old_backup_) ::rename(hold.c_str(), backup_.c_str());
        else ::unlink(backup_.c_str());
        return abandon(WriteStep::rename, err);
    }
    forget_hold();
    return true;
}

bool write_file_atomic(const std::filesystem::path& target, std::string_view bytes, WriteFailure* failure,
                       const std::filesystem::path& backup) {
    AtomicFileWriter file(target, backup);
    if (file.write(bytes) && file.commit()) return true;
    if (failure) *failure = file.failure();
    return false;
}

bool write_file_atomic(const std::filesystem::path& target, std::string_view bytes, std::string* error) {
    WriteFailure f;
    if (write_file_atomic(target, bytes, &f)) return true;
    if (error) {
        const char* verb = f.step == WriteStep::open ? "cannot create " : f.step == WriteStep::rename ? "cannot replace " : "cannot write ";
        *error = verb + target.string() + ": " + f.reason;
    }
    return false;
}

std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes, int* err) {
    auto fail = [&](int e) -> std::optional<std::string> {
        if (err) *err = e;
        return std::nullopt;
    };
    // Non-blocking, so that opening a FIFO returns at once; the type check follows.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    // Closed on every way out, a failed allocation included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct ::stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > max_bytes) return fail(EFBIG);
    // Through a buffer of its own (never the stack: reads may nest deep), which stays in
    // the cache while the string fills. The file may grow while it is read, but the text
    // never passes the bound.
    std::string data;
    data.reserve(static_cast<std::size_t>(st.st_size));
    const std::size_t chunk = std::clamp<std::size_t>(static_cast<std::size_t>(st.st_size) + 1, 4096, std::size_t{256} << 10);
    auto buf = std::make_unique_for_overwrite<char[]>(chunk);
    for (;;) {
        ssize_t n = ::read(fd, buf.get(), chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        if (n == 0) break;
        if (static_cast<std::size_t>(n) > max_bytes - data.size()) return fail(EFBIG);
        data.append(buf.get(), static_cast<std::size_t>(n));
    }
    return data;
}

std::string read_failure_reason(int err) {
    if (err == EINVAL) return "not a regular file";
    return std::strerror(err);
}

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> out;
    LineReader r{std::string(text)};
    std::string l;
    while (r.next(l)) out.push_back(l);
    return out;
}

LineReader::LineReader(const std::filesystem::path& path, std::size_t max_bytes) {
    auto d = read_file(path, max_bytes);
    if (d) {
        data_ = std::move(*d);
        ok_ = true;
    }
}

LineReader::LineReader(std::string text) : data_(std::move(text)), ok_(true) {}

std::string_view take_line(std::string_view text, std::size_t& pos) {
    size_t end = pos;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    const std::string_view line = text.substr(pos, end - pos);
    if (end < text.size()) {
        if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') end += 2;
        else end += 1;
    }
    pos = end;
    return line;
}

bool LineReader::next(std::string& line) {
    if (pos_ >= data_.size()) return false;
    line.assign(take_line(data_, pos_));
    ++line_no_;
    return true;
}

}  // namespace kes
