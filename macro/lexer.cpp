#include "macro/lexer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "macro/builtins.h"
#include "platform/numbers.h"
#include "platform/text_encoding.h"

namespace kes {

namespace {

constexpr int kSyntaxError = 170;

struct Keyword {
    const char* name;
    int code;
};
constexpr Keyword kKeywords[] = {
    {"IF", kKwIf},         {"ELSE", kKwElse},     {"FOR", kKwFor},       {"DO", kKwDo},
    {"WHILE", kKwWhile},   {"CHAR", kKwChar},     {"DOUBLE", kKwDouble}, {"POINT", kKwPoint},
    {"OBJECT", kKwObject}, {"SELECTION", kKwSelection}, {"RETURN", kKwReturn},
};

bool is_line_end(char c) { return c == '\r' || c == '\n'; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool macro_is_delimiter(char c) {
    static constexpr char kSet[] = "; !,+-<>'/*%^=()[]\t\r\n";
    return c == '\0' || std::memchr(kSet, c, sizeof kSet - 1) != nullptr;
}

namespace {
// The bytes of the character at p: a character constant may hold a letter beyond ASCII.
std::size_t char_length_at(std::string_view text, std::size_t p) {
    if (p >= text.size() || static_cast<unsigned char>(text[p]) < 0x80) return 1;
    std::size_t n = 1;
    utf8_char_at(text, p, n);
    return n;
}
}  // namespace

std::string macro_upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

namespace {
int keyword_of_upper(std::string_view up) {
    for (const Keyword& k : kKeywords)
        if (up == k.name) return k.code;
    return 0;
}
}  // namespace

int macro_keyword(std::string_view name) {
    if (name.size() > 9) return 0;
    return keyword_of_upper(macro_upper(name));
}

std::size_t Lexer::skip_blanks(std::size_t p) const {
    for (;;) {
        char c = char_at(p);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++p;
        } else if (c == '/' && char_at(p + 1) == '*') {
            p += 2;
            // An unclosed comment ends with the text.
            while (char_at(p) != '\0' && !(char_at(p) == '*' && char_at(p + 1) == '/')) ++p;
            if (char_at(p) != '\0') p += 2;
        } else if (c == '/' && char_at(p + 1) == '/') {
            while (char_at(p) != '\0' && !is_line_end(char_at(p))) ++p;
        } else {
            return p;
        }
    }
}

void Lexer::scan(std::size_t pos, Token& t) {
    ++scans_;
    // Fills a cached slot in place, so its texts keep their storage.
    t.text.clear();
    t.key.clear();
    t.type = 0;
    t.code = 0;
    t.number = 0.0;
    t.builtin = -1;
    t.sym = -1;
    t.user_function = -1;
    t.next = nullptr;
    t.start = kNoPos;  // until the scan has succeeded
    std::size_t p = skip_blanks(pos);
    t.begin = p;
    char c = char_at(p);
    if (c == '\0') {
        t.type = kTokDelimiter;
        t.code = kCodeEnd;
        t.end = p;
        t.start = pos;
        return;
    }
    if (macro_is_alpha(c)) {
        std::size_t e = p;
        while (!macro_is_delimiter(char_at(e))) ++e;
        t.text.assign(text_, p, e - p);
        t.end = e;
        t.key = t.text;
        for (char& k : t.key)
            if (k >= 'a' && k <= 'z') k = static_cast<char>(k - 'a' + 'A');
        if (int kw = t.key.size() <= 9 ? keyword_of_upper(t.key) : 0) {
            t.type = kTokKeyword;
            t.code = kw;
        } else {
            t.type = kTokIdentifier;
            if (table_) t.builtin = table_->index_of_key(t.key);
            t.sym = intern(t.key);
        }
        t.start = pos;
        return;
    }
    if (macro_is_digit(c) || c == '.') {
        std::size_t e = p;
        while (!macro_is_delimiter(char_at(e))) ++e;
        t.text.assign(text_, p, e - p);
        t.end = e;
        t.type = kTokNumber;
        t.number = leading_double(t.text);
        t.start = pos;
        return;
    }
    if (c == '{' || c == '}') {
        t.text.assign(1, c);
        t.type = kTokBrace;
        t.end = p + 1;
        t.start = pos;
        return;
    }
    if (std::strchr("!<>=&|", c)) {
        char n = char_at(p + 1);
        char code = 0;
        int len = 0;
        if (c == '<') { code = n == '=' ? kOpLessEq : kOpLess; len = n == '=' ? 2 : 1; }
        else if (c == '>') { code = n == '=' ? kOpGreaterEq : kOpGreater; len = n == '=' ? 2 : 1; }
        else if (c == '=' && n == '=') { code = kOpEq; len = 2; }
        else if (c == '!' && n == '=') { code = kOpNotEq; len = 2; }
        else if (c == '&' && n == '&') { code = kOpAnd; len = 2; }
        else if (c == '|' && n == '|') { code = kOpOr; len = 2; }
        if (len) {
            t.text.assign(static_cast<std::size_t>(len), code);
            t.type = kTokDelimiter;
            t.end = p + static_cast<std::size_t>(len);
            t.start = pos;
            return;
        }
    }
    if (macro_is_delimiter(c)) {
        t.text.assign(1, c);
        t.type = kTokDelimiter;
        t.end = p + 1;
        t.start = pos;
        return;
    }
    if (c == '"') {
        std::size_t q = p + 1;
        for (;;) {
            char d = char_at(q);
            if (d == '\0' || is_line_end(d)) throw LexError{kSyntaxError, q};
            if (d == '"') break;
            if (d == '\\') {
                ++q;
                d = char_at(q);
                if (d == '\0') throw LexError{kSyntaxError, q};
                // \xHH is the byte HH, as the writer puts a byte no text may hold as it is.
                const int high = hex_digit(char_at(q + 1)), low = high < 0 ? -1 : hex_digit(char_at(q + 2));
                if (d == 'x' && low >= 0) {
                    d = static_cast<char>(high * 16 + low);
                    q += 2;
                }
            }
            t.text.push_back(d);
            ++q;
        }
        t.type = kTokString;
        t.end = q + 1;
        t.start = pos;
        return;
    }
    throw LexError{kSyntaxError, p + 1};
}

int Lexer::intern(const std::string& key) {
    auto [it, added] = names_.try_emplace(key, static_cast<int>(names_.size()));
    return it->second;
}

namespace {

// The token caches of lexers that have ended, for the next lexers of the thread: a run
// that reads a few tokens (a library function, a short file) would otherwise build and
// free a whole cache. A way is valid only while its start says so, and a scan fills
// every field, so a cache needs only its starts cleared to serve another text.
struct SpareCache {
    std::vector<Token> ways;
    std::vector<std::size_t> starts;
    std::vector<unsigned char> last;
};
constexpr std::size_t kSpareCaches = 4;  // runs nest (run_macro), rarely deeper than this
thread_local std::vector<SpareCache> spare_caches;

}  // namespace

Lexer::~Lexer() {
    if (ways_.empty() || spare_caches.size() >= kSpareCaches) return;
    try {
        spare_caches.push_back({std::move(ways_), std::move(starts_), std::move(last_)});
    } catch (...) {
        // kept nowhere: the vectors go with the lexer
    }
}

const Token& Lexer::at_slow(std::size_t pos, const Token* keep) {
    if (ways_.empty()) {
        // One set per character of a short program; a long one shares them. (Loops mostly
        // run compiled, so a long text is mostly read once, straight through: a larger
        // cache would cost more to clear for every run than it saves.)
        std::size_t sets = 256;
        while (sets < text_.size() + 1 && sets < (std::size_t{1} << 9)) sets <<= 1;
        auto spare = std::find_if(spare_caches.begin(), spare_caches.end(),
                                  [&](const SpareCache& c) { return c.ways.size() == 2 * sets; });
        if (spare != spare_caches.end()) {
            ways_ = std::move(spare->ways);
            starts_ = std::move(spare->starts);
            last_ = std::move(spare->last);
            spare_caches.erase(spare);
        } else {
            ways_.resize(2 * sets);
        }
        starts_.assign(2 * sets, kNoPos);
        last_.assign(sets, 0);
        mask_ = sets - 1;
    }
    if (pos > text_.size()) pos = text_.size();
    std::size_t set = pos & mask_;
    std::size_t* st = &starts_[2 * set];
    Token* w = &ways_[2 * set];
    if (st[0] == pos) {
        last_[set] = 0;
        return w[0];
    }
    if (st[1] == pos) {
        last_[set] = 1;
        return w[1];
    }
    unsigned char victim = last_[set] ^ 1;
    if (&w[victim] == keep) victim ^= 1;
    st[victim] = kNoPos;  // until the scan has succeeded
    scan(pos, w[victim]);
    st[victim] = pos;
    last_[set] = victim;
    return w[victim];
}

Token Lexer::skip_to_brace(std::size_t pos) {
    // Besides a brace, only a text, a character constant or a comment can hide one, so
    // everything else is passed in one go: a drawing's main is long.
    static constexpr auto kStops = [] {
        std::array<bool, 256> stops{};
        for (unsigned char c : std::string_view("{}\"'/\0", 6)) stops[c] = true;
        return stops;
    }();
    const std::size_t n = text_.size();
    std::size_t p = pos;
    for (;;) {
        p = skip_blanks(p);
        const char c = char_at(p);
        if (c == '\0' || c == '{' || c == '}') {
            Token t;
            t.start = pos;
            t.begin = p;
            if (c == '\0') {
                t.type = kTokDelimiter;
                t.code = kCodeEnd;
                t.end = p;
            } else {
                t.text.assign(1, c);
                t.type = kTokBrace;
                t.end = p + 1;
            }
            return t;
        }
        if (c == '"') {
            // A brace inside a text never counts.
            ++p;
            while (char_at(p) != '\0' && char_at(p) != '"' && !is_line_end(char_at(p))) {
                if (char_at(p) == '\\' && char_at(p + 1) != '\0') ++p;
                ++p;
            }
            if (char_at(p) == '"') ++p;
        } else if (c == '\'' && char_at(p + 1) != '\0' && char_at(p + 1 + char_length_at(text_, p + 1)) == '\'') {
            p += 2 + char_length_at(text_, p + 1);
        } else {
            ++p;
            while (p < n && !kStops[static_cast<unsigned char>(text_[p])]) ++p;
        }
    }
}

}  // namespace kes
