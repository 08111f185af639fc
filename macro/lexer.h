#pragma once
// Tokens of the macro language, scanned straight from the loaded program text. The text
// never changes while a run lives, so loops and calls re-read their text through a small
// cache of scanned tokens; a long program (a native drawing) is never held as tokens.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/memory_budget.h"

namespace kes {

// Token types; bits, so the argument flags of the built-ins can test them.
enum TokenType : std::uint16_t {
    kTokDelimiter = 1,  // delimiter or operator; also the end of the text
    kTokIdentifier = 2,
    kTokNumber = 4,
    kTokKeyword = 8,
    kTokString = 32,  // text is the content without the quotes
    kTokBrace = 512,
};

// Keyword codes; the end of the text carries kCodeEnd.
enum KeywordCode : int {
    kKwChar = 21, kKwDouble = 22, kKwPoint = 23, kKwObject = 24, kKwSelection = 25,
    kKwIf = 26, kKwElse = 27, kKwFor = 28, kKwDo = 29, kKwWhile = 30, kKwReturn = 31,
    kCodeEnd = 33,
};

// Relational and logical operators are folded into one code byte; two-character
// operators keep the byte twice so the text has the length of its source.
enum OperatorCode : char { kOpLess = 1, kOpLessEq = 2, kOpGreater = 3, kOpGreaterEq = 4, kOpEq = 5, kOpNotEq = 6, kOpAnd = 7, kOpOr = 8 };

inline constexpr std::size_t kNoPos = std::numeric_limits<std::size_t>::max();

struct Token {
    std::string text;
    std::string key;  // identifiers: the upper-cased text, for lookups without case
    std::uint16_t type = 0;
    int code = 0;
    std::size_t start = kNoPos;  // where scanning began (before blanks and comments)
    std::size_t begin = 0;  // first character of the token
    std::size_t end = 0;    // the character after it
    double number = 0.0;    // numbers: the value, read as strtod would in the C locale
    int builtin = -1;       // identifiers: row of the built-in table, -1 when none
    int sym = -1;           // identifiers: the lexer's number for `key`
    mutable signed char user_function = -1;  // identifiers: names a user function (cached by the run)
    // The token scanned from `end`, once looked up; valid only while its `start` equals `end`.
    mutable const Token* next = nullptr;

    bool is(char c) const { return type == kTokDelimiter && text.size() == 1 && text[0] == c; }
    bool is_end() const { return type == kTokDelimiter && code == kCodeEnd; }
    bool is_brace(char c) const { return type == kTokBrace && text[0] == c; }
    bool is_type_keyword() const { return type == kTokKeyword && code >= kKwChar && code <= kKwSelection; }
};

// A lexing failure: the macro error code and the text position it concerns.
struct LexError {
    int code;
    std::size_t pos;
};

bool macro_is_delimiter(char c);
// Keyword code of a name (without case), 0 when it is none.
int macro_keyword(std::string_view name);
// ASCII only: a byte of 128 or more is never a letter, whatever the locale.
inline bool macro_is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool macro_is_digit(char c) { return c >= '0' && c <= '9'; }
std::string macro_upper(std::string_view s);

// Maps an upper-cased identifier to its built-in row (-1 when none); set by the run.
class BuiltinTable;

class Lexer {
public:
    // The lexer refers to the text; it must outlive the lexer.
    explicit Lexer(const std::string& text, const BuiltinTable* table = nullptr) : text_(text), table_(table) {}
    Lexer(std::string&&, const BuiltinTable* = nullptr) = delete;
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;
    ~Lexer();

    // The token that scanning from `pos` yields; throws LexError. The reference stays valid
    // through the next lookup of another position; `keep`, a token returned earlier, is
    // never dropped by this lookup (the run passes its current token).
    const Token& at(std::size_t pos, const Token* keep = nullptr) {
        if (!starts_.empty()) {
            std::size_t set = pos & mask_;
            if (starts_[2 * set] == pos) {
                last_[set] = 0;
                return ways_[2 * set];
            }
            if (starts_[2 * set + 1] == pos) {
                last_[set] = 1;
                return ways_[2 * set + 1];
            }
        }
        return at_slow(pos, keep);
    }

    // The number of an upper-cased name: equal names, equal numbers (variables use it).
    int intern(const std::string& key);
    // The number of a name already interned; -1 for one never seen.
    int find_sym(const std::string& key) const {
        auto it = names_.find(key);
        return it == names_.end() ? -1 : it->second;
    }

    // The brace-only scan of the prescan: from `pos`, the next brace (type kTokBrace) or
    // the end, passing comments, string literals and character constants.
    Token skip_to_brace(std::size_t pos);

    char char_at(std::size_t pos) const { return pos < text_.size() ? text_[pos] : '\0'; }
    const std::string& text() const { return text_; }
    // Tokens scanned from the text so far (those found in the cache not counted).
    std::size_t scans() const { return scans_; }

private:
    const Token& at_slow(std::size_t pos, const Token* keep);
    void scan(std::size_t pos, Token& into);
    std::size_t skip_blanks(std::size_t pos) const;

    const std::string& text_;
    const BuiltinTable* table_;
    // Two tokens per set, the set chosen by the start position; each set remembers which
    // of its two it returned last.
    std::vector<Token> ways_;
    std::vector<std::size_t> starts_;  // the ways' start positions, compact for the lookup
    std::vector<unsigned char> last_;
    std::size_t mask_ = 0;
    BudgetMap<std::string, int> names_;  // every name of the text read so far
    std::size_t scans_ = 0;
};

}  // namespace kes
