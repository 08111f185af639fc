#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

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

bool write_file_atomic(const std::filesystem::path& target, std::string_view bytes, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::filesystem::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    std::random_device rd;
    std::string tmp_name = "." + target.filename().string() + ".tmp" + std::to_string(rd() % 1000000);
    std::filesystem::path tmp = dir / tmp_name;
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return fail(std::string("cannot create ") + tmp.string() + ": " + std::strerror(errno));
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::string why = std::string("cannot write ") + target.string() + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return fail(why);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        std::string why = std::string("cannot write ") + target.string() + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return fail(why);
    }
    // Keep the permissions of a file being replaced.
    struct ::stat st {};
    if (::stat(target.c_str(), &st) == 0) ::chmod(tmp.c_str(), st.st_mode & 07777);
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        std::string why = std::string("cannot replace ") + target.string() + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return fail(why);
    }
    return true;
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> out;
    LineReader r{std::string(text)};
    std::string l;
    while (r.next(l)) out.push_back(l);
    return out;
}

LineReader::LineReader(const std::filesystem::path& path) {
    auto d = read_file(path);
    if (d) {
        data_ = std::move(*d);
        ok_ = true;
    }
}

LineReader::LineReader(std::string text) : data_(std::move(text)), ok_(true) {}

bool LineReader::next(std::string& line) {
    if (pos_ >= data_.size()) return false;
    size_t end = pos_;
    while (end < data_.size() && data_[end] != '\n' && data_[end] != '\r') ++end;
    line.assign(data_, pos_, end - pos_);
    if (end < data_.size()) {
        if (data_[end] == '\r' && end + 1 < data_.size() && data_[end + 1] == '\n') end += 2;
        else end += 1;
    }
    pos_ = end;
    ++line_no_;
    return true;
}

}  // namespace kes
