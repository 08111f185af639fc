// Tokens as the lexer cuts them from the program text.
#include <gtest/gtest.h>

#include "macro/builtins.h"
#include "macro/lexer.h"

namespace kes {
namespace {

// The tokens of a text as "type:text" (operator codes shown as #n), up to the end.
std::string tokens(const std::string& text) {
    // Walks the tokens by following each token's end to the next position. After 100 tokens it
    // stops and appends "...". Bytes 1 to 8 in a token's text are shown as #n, so "<=" appears as
    // #2#2.
    Lexer lex(text, &core_builtin_table());
    std::string out;
    std::size_t pos = 0;
    for (int guard = 0; guard < 100; ++guard) {
        const Token& t = lex.at(pos);
        if (t.is_end()) return out + "end";
        std::string shown;
        for (char c : t.text) shown += (c >= 1 && c <= 8) ? "#" + std::to_string(int(c)) : std::string(1, c);
        out += std::to_string(t.type) + (t.code ? "/" + std::to_string(t.code) : "") + ":" + shown + " ";
        pos = t.end;
    }
    return out + "...";
}

// The expected strings give each token's type, a keyword's code after a slash, and the text. '&'
// does not split "a&&b", and a brace does not split "else{", so each is one identifier. A comment
// that is never closed runs to the end of the text.
TEST(LexerTest, TokenTable) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"a<=b", "2:a 1:#2#2 2:b end"},
        {"a< =b", "2:a 1:#1 1:= 2:b end"},
        {"a>b>=c==d!=e", "2:a 1:#3 2:b 1:#4#4 2:c 1:#5#5 2:d 1:#6#6 2:e end"},
        {"(a)&&(b)||(c)", "1:( 2:a 1:) 1:#7#7 1:( 2:b 1:) 1:#8#8 1:( 2:c 1:) end"},
        {"!a", "1:! 2:a end"},
        {"a&&b", "2:a&&b end"},  // '&' is no delimiter
        {"1e-5", "4:1e 1:- 4:5 end"},
        {"12abc .5 3.25", "4:12abc 4:.5 4:3.25 end"},
        {"IF While DOUBLE return", "8/26:IF 8/30:While 8/22:DOUBLE 8/31:return end"},
        {"char point object selection else for do", "8/21:char 8/23:point 8/24:object 8/25:selection 8/27:else 8/28:for 8/29:do end"},
        {"else{ do{", "2:else{ 2:do{ end"},
        {"Sleeve_OBJ#1.x = 2;", "2:Sleeve_OBJ#1.x 1:= 4:2 1:; end"},
        {"{ }", "512:{ 512:} end"},
        {"\"a\\\"b\" \"\\n\"", "32:a\"b 32:n end"},
        {"a /* c { */ b // d\r\n c", "2:a 2:b 2:c end"},
        {"a /* never closed", "2:a end"},
        {"x\t;\r\n", "2:x 1:; end"},
        {"", "end"},
    };
    for (const Case& c : cases) EXPECT_EQ(tokens(c.text), c.expected) << c.text;
}

TEST(LexerTest, SyntaxErrors) {
    // Scanning each source must throw a LexError with code 170. The sources include a lone & or |,
    // a leading '_' or '#', '@', a string cut by a line end, and a backslash at the end.
    for (const char* source : {"a & b", "a | b", "_x", "\"open", "\"open\n\"", "\"open\r\n\"", "@", "#1", "\"a\\"}) {
        std::string text = source;
        Lexer lex(text);
        std::size_t pos = 0;
        bool failed = false;
        try {
            for (int i = 0; i < 10; ++i) {
                const Token& t = lex.at(pos);
                if (t.is_end()) break;
                pos = t.end;
            }
        } catch (const LexError& e) {
            failed = e.code == 170;
        }
        EXPECT_TRUE(failed) << text;
    }
}

TEST(LexerTest, KeywordsAndBuiltinsWithoutCase) {
    EXPECT_EQ(macro_keyword("wHiLe"), kKwWhile);
    EXPECT_EQ(macro_keyword("whiles"), 0);
    const BuiltinTable& t = core_builtin_table();
    // Names are looked up regardless of case, and -1 means unknown; a name that appears in two
    // rows gives the first row's index.
    EXPECT_EQ(t.index_of("SQRT"), 2);
    EXPECT_EQ(t.index_of("pointx"), 0);
    EXPECT_EQ(t.index_of("setbias"), 138);
    EXPECT_EQ(t.index_of("marker_plaid"), 139);  // added after the original table
    EXPECT_EQ(t.size(), 140u);
    EXPECT_EQ(t.index_of("get_marker_fabric"), 108);  // the first of its two rows
    EXPECT_EQ(t.index_of("nothing"), -1);
}

TEST(LexerTest, BraceScanPassesTextsAndCharacters) {
    std::string text = " \"}\" '{' /* } */ // {\n x }";
    Lexer lex(text);
    // The scan passes over the "}" string, the '{' character and both comments, and stops at the
    // final '}'. Starting again after that brace reaches the end.
    Token b = lex.skip_to_brace(0);
    EXPECT_EQ(b.type, kTokBrace);
    EXPECT_EQ(b.begin, text.size() - 1);
    EXPECT_TRUE(lex.skip_to_brace(b.end).is_end());
}

TEST(LexerTest, BytesAboveAsciiAreNoLetters) {
    std::string text = "\xE9t\xE9";
    Lexer lex(text);
    // Bytes at 0x80 and above are not letters, so the first token already fails.
    EXPECT_THROW(lex.at(0), LexError);
}

}  // namespace
}  // namespace kes
