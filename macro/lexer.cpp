#include "macro/lexer.h"

#include <cstring>

#include "macro/builtins.h"
#include "platform/numbers.h"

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

}  // namespace

bool macro_is_delimiter(char c) {
    static constexpr char kSet[] = "; !,+-<>'/*%^=()[]\t\r\n";
    return c == '\0' || std::memchr(kSet, c, sizeof kSet - 1) != nullptr;
}

std::string macro_upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

int macro_keyword(std::string_view name) {
    if (name.size() > 9) return 0;
    std::string up = macro_upper(name);
    for (const Keyword& k : kKeywords)
        if (up == k.name) return k.code;
    return 0;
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

Token Lexer::scan(std::size_t pos) const {
    Token t;
    t.start = pos;
    std::size_t p = skip_blanks(pos);
    t.begin = p;
    char c = char_at(p);
    if (c == '\0') {
        t.type = kTokDelimiter;
        t.code = kCodeEnd;
        t.end = p;
        return t;
    }
    if (macro_is_alpha(c)) {
        std::size_t e = p;
        while (!macro_is_delimiter(char_at(e))) ++e;
        t.text.assign(text_, p, e - p);
        t.end = e;
        t.key = macro_upper(t.text);
        if (int kw = macro_keyword(t.text)) {
            t.type = kTokKeyword;
            t.code = kw;
        } else {
            t.type = kTokIdentifier;
            if (table_) t.builtin = table_->index_of_key(t.key);
        }
        return t;
    }
    if (macro_is_digit(c) || c == '.') {
        std::size_t e = p;
        while (!macro_is_delimiter(char_at(e))) ++e;
        t.text.assign(text_, p, e - p);
        t.end = e;
        t.type = kTokNumber;
        t.number = leading_double(t.text);
        return t;
    }
    if (c == '{' || c == '}') {
        t.text.assign(1, c);
        t.type = kTokBrace;
        t.end = p + 1;
        return t;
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
            return t;
        }
    }
    if (macro_is_delimiter(c)) {
        t.text.assign(1, c);
        t.type = kTokDelimiter;
        t.end = p + 1;
        return t;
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
            }
            t.text.push_back(d);
            ++q;
        }
        t.type = kTokString;
        t.end = q + 1;
        return t;
    }
    throw LexError{kSyntaxError, p + 1};
}

const Token& Lexer::at(std::size_t pos) {
    if (slot_.empty()) slot_.assign(text_.size() + 1, -1);
    if (pos >= slot_.size()) pos = slot_.size() - 1;
    std::int32_t& s = slot_[pos];
    if (s < 0) {
        tokens_.push_back(scan(pos));
        s = static_cast<std::int32_t>(tokens_.size() - 1);
    }
    return tokens_[static_cast<std::size_t>(s)];
}

Token Lexer::skip_to_brace(std::size_t pos) {
    std::size_t p = pos;
    for (;;) {
        p = skip_blanks(p);
        char c = char_at(p);
        Token t;
        t.start = pos;
        t.begin = p;
        if (c == '\0') {
            t.type = kTokDelimiter;
            t.code = kCodeEnd;
            t.end = p;
            return t;
        }
        if (c == '{' || c == '}') {
            t.text.assign(1, c);
            t.type = kTokBrace;
            t.end = p + 1;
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
        } else if (c == '\'' && char_at(p + 1) != '\0' && char_at(p + 2) == '\'') {
            p += 3;
        } else {
            ++p;
        }
    }
}

}  // namespace kes
