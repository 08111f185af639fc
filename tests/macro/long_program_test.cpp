// Programs far longer than the lexer keeps tokens for: names and positions held across a
// long evaluation must survive the tokens being scanned again.
#include <gtest/gtest.h>

#include <string>

#include "macro/lexer.h"
#include "macro_fixture.h"

namespace kes {
namespace {

// A function whose body alone is longer than any token cache.
std::string long_function(const char* name, int statements) {
    std::string body = std::string(name) + "()\n{\n n = n + 1;\n";
    for (int i = 0; i < statements; ++i) body += " m = m + 0.5;\n";
    return body + " return 2;\n}\n";
}

TEST(LongProgramTest, NamesSurviveLongEvaluations) {
    struct Case {
        const char* main_body;
        const char* global;
        int index;
        double expected;
    } cases[] = {
        {"a[f()] = f() + 1;", "a", 2, 3},       // index and value both run the long body
        {"a[1] = a[f()] + f();", "a", 1, 2},     // an element read after its index ran
        {"k = 0; while (k < 3) k = k + f() - 1;", "k", 0, 3},
        {"a[0] = 7; k = a[f() - 2] * f();", "k", 0, 14},
    };
    for (const Case& c : cases) {
        test::MacroFixture fx;
        std::string program = "\ndouble a[3], k, n, m;\n" + long_function("f", 8000) + "main()\n{\n" + c.main_body + "\n}\n";
        ASSERT_EQ(fx.run_program(program, nullptr, 1000000), 1) << c.main_body << ": " << fx.prompts();
        EXPECT_EQ(fx.global(c.global, c.index), c.expected) << c.main_body;
        EXPECT_EQ(fx.global("m"), fx.global("n") * 4000) << c.main_body;
    }
}

TEST(LongProgramTest, ErrorsInALongFileReportTheirLine) {
    test::MacroFixture fx;
    std::string program = "\ndouble n, m;\n" + long_function("f", 8000) + "main()\n{\n f();\n n = q;\n}\n";
    EXPECT_EQ(fx.run_program(program, nullptr, 1000000), -2);
    EXPECT_EQ(fx.error_message(), "not a variable");
    // the fixture's line end, the blank line, the declaration, 8005 lines of f, then main
    EXPECT_NE(fx.prompts().find("in line 8012| n = q;"), std::string::npos) << fx.prompts().substr(0, 300);
}

TEST(LongProgramTest, TokensThatShareACacheSlotStayValid) {
    // A text of 64 KiB string: the tokens after it start at positions that share a slot
    // with the first token, and the lexer must not drop the one its caller still holds.
    std::string text = "\"" + std::string(65534, 'x') + "\" y z";
    Lexer lex(text);
    const Token& first = lex.at(0);
    ASSERT_EQ(first.type, kTokString);
    const Token& second = lex.at(first.end, &first);
    EXPECT_EQ(second.text, "y");
    std::size_t after_second = second.end;
    EXPECT_EQ(first.text.size(), 65534u);
    const Token& inside = lex.at(32768, &second);  // a third token in the same slot
    EXPECT_EQ(inside.type, kTokIdentifier);
    EXPECT_EQ(second.text, "y");
    EXPECT_EQ(lex.at(0).text.size(), 65534u);  // scanned again when asked for
    EXPECT_EQ(lex.at(after_second).text, "z");
}

TEST(LongProgramTest, LoopWhoseTokensEvictEachOtherRunsRight) {
    // Three copies of one statement exactly one cache span apart: every token of the loop
    // shares its slot with two others, so each pass scans them again and a remembered
    // "next token" must never be trusted once its slot holds another position.
    const std::size_t span = 16384;
    std::string segment;
    for (const char* stmt : {"  s = s + i;\n", "  s = s + i * 2;\n", "  s = s + i;\n"}) {
        std::string piece = std::string(stmt) + "/*";
        piece += std::string(span - piece.size() - 3, 'x') + "*/\n";
        segment += piece;
    }
    test::MacroFixture f;
    ASSERT_EQ(f.run_program("double i, s;\nmain()\n{\n while (i < 50) {\n" + segment + "  i = i + 1;\n }\n}\n"), 1);
    EXPECT_EQ(f.global("s"), 4 * 1225);
    EXPECT_EQ(f.global("i"), 50);
}

}  // namespace
}  // namespace kes
