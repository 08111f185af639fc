// Every limit on a name or a text counts characters and never cuts inside one: each limit
// of the program's table, through the route that applies it, with letters of two and
// three bytes.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <string>

#include "commands/attribute_dialogs.h"
#include "commands/grading_table.h"
#include "files/legacy_reader.h"
#include "model/names.h"
#include "model/state.h"
#include "platform/reporting.h"
#include "platform/paths.h"
#include "shell/context.h"
#include "shell/digit_buttons.h"
#include "shell/prompt_pane.h"
#include "test_dir.h"
#include "tests/macro/drawing_fixture.h"

namespace kes {
namespace {

std::string repeat(const std::string& letter, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += letter;
    return s;
}

// What the route keeps of the text.
std::string through(TextLimit which, const std::string& text) {
    switch (which) {
        case TextLimit::layer_name: {
            // The layer dialog's OK, which every other route's set_name shares.
            RecordingReporter r;
            ProgramState state(r);
            LayerEditSession s(state, r);
            s.set_name_cell(3, text);
            s.ok();
            return state.global.layers[2].name;
        }
        case TextLimit::marker_text: {
            MarkerArea m;
            m.set_fabric(text);
            return m.fabric();
        }
        case TextLimit::grade_name: {
            RecordingReporter r;
            GradeTable t;
            parse_grade_table(t, std::string(kGradeTableHeader) + "\n" + text + "\n" + text + "\n0.5 0.25 1\n", r);
            EXPECT_EQ(t.records.size(), 1u);
            EXPECT_EQ(t.description, t.records.empty() ? "" : t.records[0].name);
            return t.records.empty() ? "" : t.records[0].name;
        }
        case TextLimit::digit_name: {
            std::string cfg;
            for (int i = 0; i < kDigitButtonCount; ++i) cfg += text + "\n0\n";
            std::array<DigitButtonStruct, kDigitButtonCount> out;
            EXPECT_TRUE(parse_digit_config(cfg, out));
            return out[0].name;
        }
        case TextLimit::dialog_label: {
            test::DrawingFixture f;
            f.reporter.field_answers = {std::vector<std::string>{"1"}};
            EXPECT_EQ(f.run("r = 1; dialog_box(\"T\", \"" + text + "\", r);"), 1) << f.error();
            return f.reporter.last_form.fields.empty() ? "" : f.reporter.last_form.fields[0].label;
        }
        case TextLimit::prompt_line: {
            // Every shown line passes one of the two.
            RecordingReporter r;
            print_prompt(r, "%s", text.c_str());
            refuse_prompt(r, "%s", text.c_str());
            EXPECT_EQ(r.events.size(), 2u);
            EXPECT_EQ(r.events.front().text, r.events.back().text);
            return r.events.back().text;
        }
        case TextLimit::typed_line: {
            test::DrawingFixture f;
            ShellContext& ctx = f.session.shell;
            for (char c : text) prompt_key(ctx, c);
            return ctx.typed_line;
        }
        case TextLimit::older_format_line: {
            // The line is a text record: its text is what the reader kept of it.
            TestDir dir;
            std::ofstream(dir.path / "old.txt", std::ios::binary)
                << "Kestrune\nVIEW 0 0 1\nO 84 0 1 0 0 0 T\n" + text + "\nFONT simplex.chr\nP 0 0 76\n#\n";
            RecordingReporter r;
            ProgramState state(r);
            Drawing d(state);
            LegacyView view;
            EXPECT_EQ(read_legacy_drawing(d, view, dir.path / "old.txt"), 1);
            return d.last_object ? "TEXT   0 1 1 " + std::string(d.last_object->data()->text()) : "";
        }
        case TextLimit::older_format_file_name: {
            // Refused before it is opened: the file need not be there.
            RecordingReporter r;
            ProgramState state(r);
            Drawing d(state);
            LegacyView view;
            read_legacy_drawing(d, view, text);
            return r.has("prompt", "Bad file name.") ? "" : text;
        }
    }
    return {};
}

TEST(TextLimits, EveryLimitCountsCharacters) {
    for (const TextLimitEntry& e : kTextLimits) {
        for (const std::string letter : {"a", "\xC3\xA4" /* ä */, "\xE2\x82\xAC" /* € */}) {
            SCOPED_TRACE(std::string(e.what) + " with " + letter);
            // The typed line takes what keys type, which is ASCII.
            if (e.which == TextLimit::typed_line && letter != "a") continue;
            // A text record's line begins with its record word and fields.
            const std::string head = e.which == TextLimit::older_format_line ? "TEXT   0 1 1 " : "N";
            const std::size_t n = e.chars - char_count(head);
            // As long as the limit: kept whole; one more: the last letter goes, whole, or
            // the whole is refused.
            EXPECT_EQ(through(e.which, head + repeat(letter, n)), head + repeat(letter, n));
            EXPECT_EQ(through(e.which, head + repeat(letter, n + 4)),
                      e.which == TextLimit::older_format_file_name ? "" : head + repeat(letter, n));
        }
    }
}

TEST(TextLimits, CharactersAndBytes) {
    const std::string s = "Gr\xC3\xB6\xC3\x9F" "e\xE2\x82\xAC";  // Größe€
    EXPECT_EQ(char_count(s), 6u);
    EXPECT_EQ(keep_chars(s, 3), "Gr\xC3\xB6");
    EXPECT_EQ(keep_chars(s, 99), s);
    EXPECT_EQ(whole_char_bytes(s, 3), 2u);  // not half of ö
    EXPECT_EQ(whole_char_bytes(s, 4), 4u);
    EXPECT_EQ(whole_char_bytes(s, 8), 7u);
    EXPECT_EQ(whole_char_bytes(s, 99), s.size());
}

}  // namespace
}  // namespace kes
