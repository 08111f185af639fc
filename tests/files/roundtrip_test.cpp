// Save, open, save: a drawing written as a native file and opened again by running the
// file comes back byte for byte and equal in the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#include "files/native_writer.h"
#include "macro/batch.h"
#include "model/groups.h"
#include "model/names.h"
#include "model/object.h"
#include "model/point.h"
#include "model/symbols.h"
#include "platform/numbers.h"
#include "platform/text_file.h"
#include "test_dir.h"
#include "tests/support/long_symbols.h"
#include "tests/support/native_fixtures.h"

namespace kes {
namespace {

// Copies the macro world's grid flag and origin into the view the writer stores; each session
// builds its view the same way, so the saved view and the view read back can be compared.
NativeView view_of(const MacroWorld& w) { return NativeView{w.grid_shown(), w.origin().x, w.origin().y}; }

// Everything the file carries, in a form two drawings can be compared by.
class ModelDump {
public:
    // Writes the symbols, then the drawing's objects, layers, current settings, view and marker
    // area as lines of text. Two sessions compare equal exactly when these lines match, since
    // their object addresses differ.
    explicit ModelDump(const BatchSession& s) : d_(s.drawing) {
        int i = 0;
        // Numbers each object by its place in its own list, so references print as positions that
        // stay the same across sessions rather than as addresses.
        for (const object* o = d_.first_object; o; o = o->next()) index_[o] = i++;
        for (const block* b = d_.first_symbol; b; b = b->next) {
            out_ << "symbol " << b->get_name() << "\n";
            int j = 0;
            // Members of a definition are numbered from 0 within that definition, so a reference
            // inside a symbol names its place among that symbol's members.
            for (const object* o = b->first_object; o; o = o->next()) index_[o] = j++;
            for (const object* o = b->first_object; o; o = o->next()) dump(o);
        }
        i = 0;
        // Numbers the drawing's objects again before they are written, so any reference made from
        // them prints the object's place in the drawing list.
        for (const object* o = d_.first_object; o; o = o->next()) index_[o] = i++;
        for (const object* o = d_.first_object; o; o = o->next()) dump(o);
        for (const layer_record& l : s.state.global.layers)
            out_ << "layer " << l.name << " " << l.colour << " " << l.on << " " << l.cut_ratio << "\n";
        out_ << "current " << d_.current_colour << " " << d_.current_fill_pattern << " " << d_.current_line_type
             << " scale " << n(d_.view_scale) << " grid " << s.world.grid_shown() << " origin " << n(s.world.origin().x)
             << " " << n(s.world.origin().y) << "\n";
        const MarkerArea& a = d_.marker_area;
        out_ << "marker " << a.is_shown() << " " << n(a.origin_x) << " " << n(a.origin_y) << " " << n(a.width) << " "
             << a.style() << "|" << a.fabric() << "|" << a.note(0) << "|" << a.note(1) << "|" << a.note(2) << "\n";
    }
    std::string str() const { return out_.str(); }

private:
    // Formats through format_fixed so that both dumps print each coordinate the same way and can
    // be compared as text.
    static std::string n(double v) { return format_fixed(v); }
    std::string ref(const object* o) const {
        auto it = index_.find(o);
        // A pointer that sits in no numbered list, null included, prints as "none" instead of
        // failing the lookup.
        return it == index_.end() ? "none" : std::to_string(it->second);
    }
    void dump(const object* o) {
        const generic_object* g = o->data();
        // One line per object: kind, class letter, colour, fill, line type, layer, class value and
        // name; text and insertion fields follow only for those kinds.
        out_ << "object " << g->kind() << o->class_letter() << " c" << g->colour() << " f" << g->fill_pattern() << " l"
             << g->line_type() << " L" << g->layer() << " v" << g->class_value() << " name=" << g->get_name();
        if (g->kind() == kKindText)
            out_ << " text=" << g->text() << " a" << n(g->angle()) << " h" << n(g->height()) << " font=" << g->font();
        if (const instance_data* r = g->insertion())
            out_ << " of=" << (r->definition ? r->definition->get_name() : "?") << " r" << n(r->rotation) << " "
                 << n(r->scale_x) << " " << n(r->scale_y);
        // The linked object prints as its index, so the link survives the comparison even though
        // the addresses change.
        out_ << " bias=" << ref(o->link()) << "\n";
        // Group positions start at 1 and the loop stops at the first position group_at returns
        // null for; members print as indices, so both the nesting and the membership are compared.
        for (int gi = 1; const GroupListType* grp = group_at(o, gi); ++gi) {
            out_ << "  group " << gi << " " << grp->get_name() << ":";
            for (const AbstractObject* m : grp->members) out_ << " " << ref(m->member);
            out_ << "\n";
        }
        for (const point* p = o->first_point(); p; p = p->next) {
            out_ << "  point " << n(p->x()) << " " << n(p->y()) << " k" << int(p->kind()) << " notch"
                 << p->data->get_notch() << "/" << p->data->notch_direction() << " name=" << p->data->get_name();
            if (const arrow_point* a = p->arrow()) {
                out_ << " arrow=" << a->get_name();
                // Size 0 is always written; any other size is written only when it is a break,
                // which keeps sizes without a break out of the comparison.
                for (int s = 0; s < kSizeCount; ++s)
                    if (s == 0 || a->is_break(s)) out_ << " [" << s << " " << n(a->get_dx(s)) << " " << n(a->get_dy(s)) << "]";
            }
            out_ << "\n";
        }
        // Each plaid entry is written with its point's coordinates and its active flag.
        for (const PointList* pl : g->plaid_entries())
            out_ << "  plaid " << n(pl->pt->x()) << " " << n(pl->pt->y()) << " " << pl->active << "\n";
    }

    const Drawing& d_;
    std::map<const object*, int> index_;
    std::ostringstream out_;
};

using Case = testing::NativeFixture;
using testing::grouped;
using testing::kBox;

class RoundTripTest : public ::testing::TestWithParam<Case> {};

// A drawing built by a fixture program is saved, opened in a new session and saved again; the two
// files must match byte for byte, and the two model dumps must match too.
TEST_P(RoundTripTest, SaveOpenSaveIsIdentical) {
    const Case& c = GetParam();
    TestDir dir;
    RecordingReporter reporter;
    BatchSession first(reporter);
    // run_text gives 1 on success; on failure the last prompt goes into the message.
    ASSERT_EQ(first.run_text(testing::native_fixture_program(c)), 1)
        << reporter.texts("prompt").back();
    std::filesystem::path file = dir.path / "drawing.kes";
    ASSERT_EQ(save_native_drawing(first.drawing, view_of(first.world), file), kWriteDone);

    RecordingReporter reporter2;
    BatchSession second(reporter2);
    // When there are no prompts the message is left empty, because back() cannot be called on an
    // empty list.
    ASSERT_EQ(second.open_native(file), 1) << (reporter2.texts("prompt").empty() ? "" : reporter2.texts("prompt").back());
    // Opening must not ask the user anything: the recorder holds no "ask" event.
    EXPECT_TRUE(reporter2.texts("ask").empty());
    std::filesystem::path again = dir.path / "again.kes";
    ASSERT_EQ(save_native_drawing(second.drawing, view_of(second.world), again), kWriteDone);

    // The first file's bytes are read once and used both for the byte comparison and for the
    // search below.
    std::string bytes = *read_file(file, kSettingsFileBytes);
    EXPECT_EQ(*read_file(again, kSettingsFileBytes), bytes);
    // what a drawing may not call while it is opened
    for (const char* refused : {"run_command", "run_macro", "open_drawing"})
        EXPECT_EQ(bytes.find(refused), std::string::npos) << refused;
    EXPECT_EQ(ModelDump(second).str(), ModelDump(first).str());
    // A drawing that has only just been opened is not marked as modified.
    EXPECT_FALSE(second.drawing.modified);
}

// Each instance is named after its fixture, so a failure shows which drawing broke.
INSTANTIATE_TEST_SUITE_P(Drawings, RoundTripTest, ::testing::ValuesIn(testing::native_fixtures()),
                         [](const auto& info) { return std::string(info.param.name); });

// Definitions can nest only through files and older drawings, so this one is built directly.
TEST(RoundTripTest, SymbolDefinitionHoldingAnInsertion) {
    TestDir dir;
    RecordingReporter reporter;
    BatchSession first(reporter);
    Drawing& d = first.drawing;
    // The objects are created with alloc_object and given to the definition through append, so
    // they belong to the definition and not to the drawing's own list.
    block* inner = new_symbol_def(d);
    inner->set_name("Inner", reporter);
    object* m = alloc_object(d, 'P');
    inner->append(m);
    add_point(m, 0, 0, 'L');
    add_point(m, 1, 0, 'O');
    m->data()->set_name("Inner_OBJ#1", reporter);
    block* outer = new_symbol_def(d);
    outer->set_name("Outer", reporter);
    object* ins = alloc_object(d, 'P');
    outer->append(ins);
    ins->data()->set_kind(kKindInsert);
    // The rotation of 0.5 and the x scale of 2 are not defaults, so the writer has to save them
    // for the comparison to pass; the y scale keeps its default.
    auto rec = std::make_unique<instance_data>();
    rec->definition = inner;
    rec->rotation = 0.5;
    rec->scale_x = 2;
    ins->data()->set_insertion(std::move(rec));
    add_point(ins, 3, 4, 'I');
    ins->data()->set_name("Outer_OBJ#1", reporter);
    // Only this top-level insertion of Outer is in the drawing's list; Inner is reached only
    // through Outer's member.
    object* top = append_new_object(d, 'P');
    top->data()->set_kind(kKindInsert);
    auto rec2 = std::make_unique<instance_data>();
    rec2->definition = outer;
    top->data()->set_insertion(std::move(rec2));
    add_point(top, 10, 10, 'I');

    std::filesystem::path file = dir.path / "nested.kes";
    ASSERT_EQ(save_native_drawing(d, view_of(first.world), file), kWriteDone);
    RecordingReporter reporter2;
    BatchSession second(reporter2);
    ASSERT_EQ(second.open_native(file), 1);
    std::filesystem::path again = dir.path / "again.kes";
    ASSERT_EQ(save_native_drawing(second.drawing, view_of(second.world), again), kWriteDone);
    EXPECT_EQ(*read_file(again, kSettingsFileBytes), *read_file(file, kSettingsFileBytes));
    EXPECT_EQ(ModelDump(second).str(), ModelDump(first).str());
    const block* outer2 = find_symbol_def(second.drawing, "Outer");
    ASSERT_NE(outer2, nullptr);
    ASSERT_EQ(outer2->first_object->kind(), kKindInsert);
    // After the open, Outer's member must point at the Inner definition of the second session,
    // found by name, and not at anything from the first session.
    EXPECT_EQ(outer2->first_object->data()->insertion()->definition, find_symbol_def(second.drawing, "Inner"));
}

// Names keep their letters beyond ASCII through a save and an open; the functions the file
// names after them are plain ASCII.
TEST(RoundTripTest, NamesKeepTheirLetters) {
    // Three names that hold bytes beyond ASCII; the group's name begins with such a byte.
    const std::string ruecken = "R\xC3\xBC" "ckenteil", aermel = "\xC3\x84rmel", gruppe = "\xC3\x9C" "berteil";
    RecordingReporter reporter;
    BatchSession s(reporter);
    ASSERT_EQ(s.run_text("\nobject o, o2, o3, o4, o5;\npoint p;\nselection s;\nmain()\n{\n" +
                         grouped("name_group(o, \"" + gruppe + "\"); name_object(o, \"" + ruecken +
                                 "\"); name_object(o5, \"" + ruecken + "\"); name_point(p, \"" + aermel + "\");") +
                         "}\n"),
              1);
    // No prompt says the name must begin with a letter, so a name whose first byte is beyond ASCII
    // is accepted.
    EXPECT_FALSE(reporter.has("prompt", " # Name must begin with a letter #"));
    const std::string text = *native_drawing_text(s.drawing, view_of(s.world));
    // The name is written byte for byte as the string argument of name_object.
    EXPECT_NE(text.find("name_object(current_object,\"" + ruecken + "\");"), std::string::npos) << text;
    // In the function named after the object, each of the two bytes beyond ASCII becomes an
    // underscore, so "R" plus those two bytes gives "R__".
    EXPECT_NE(text.find("LoadObject0R__ckenteil()"), std::string::npos) << text;
    RecordingReporter reporter2;
    BatchSession back(reporter2);
    // The saved text is itself a program; running it in a fresh session rebuilds the drawing.
    ASSERT_EQ(back.run_text(text), 1);
    const object* a = back.drawing.first_object;
    EXPECT_EQ(a->data()->get_name(), ruecken);
    // The first and the last object were given the same name, and both keep it.
    EXPECT_EQ(back.drawing.last_object->data()->get_name(), ruecken);
    EXPECT_EQ(back.drawing.last_object->last_point()->data->get_name(), aermel);
    // Three groups, as in GroupsComeBackNested; the named group is the one at position 1.
    ASSERT_EQ(group_count(a), 3);
    EXPECT_EQ(group_at(a, 1)->get_name(), gruppe);
    // Writing the rebuilt drawing gives the same text again, so a second round trip changes
    // nothing.
    EXPECT_EQ(*native_drawing_text(back.drawing, view_of(back.world)), text);
}

// The grouped program nests five objects and names only the outermost group, so the test checks
// that the nesting, the member counts and the lone name come back.
TEST(RoundTripTest, GroupsComeBackNested) {
    RecordingReporter reporter;
    BatchSession s(reporter);
    ASSERT_EQ(s.run_text("\nobject o, o2, o3, o4, o5;\npoint p;\nselection s;\nmain()\n{\n" +
                         grouped("name_group(o, \"Outer\");") + "}\n"),
              1);
    NativeView v = view_of(s.world);
    std::string text = *native_drawing_text(s.drawing, v);
    RecordingReporter reporter2;
    BatchSession back(reporter2);
    ASSERT_EQ(back.run_text(text), 1);
    object* a = back.drawing.first_object;
    // the first object sits in its pair, the group of both pairs and the group of all five,
    // the one it joined last first
    ASSERT_EQ(group_count(a), 3);
    // Member counts by position: 5 for the group of all, 4 for the group of both pairs, 2 for the
    // first object's pair.
    EXPECT_EQ(group_at(a, 1)->members.count(), 5u);
    EXPECT_EQ(group_at(a, 2)->members.count(), 4u);
    EXPECT_EQ(group_at(a, 3)->members.count(), 2u);
    EXPECT_EQ(group_at(a, 1)->get_name(), "Outer");
    EXPECT_FALSE(group_at(a, 2)->has_name());
    // The fifth object, reached by four steps of next(), belongs only to the group of all five.
    object* e = a->next()->next()->next()->next();
    ASSERT_EQ(group_count(e), 1);
    // Both objects point at the same group object, so reading back shares one group and does not
    // make two copies.
    EXPECT_EQ(group_at(e, 1), group_at(a, 1));
}

// A saved drawing whose symbol would draw more than the bound, counted through every
// level of its long outlines, does not open; one a level smaller opens.
TEST(RoundTripTest, ASymbolPastTheBoundDoesNotOpen) {
    // Two levels must open and three must be refused.
    for (int levels : {2, 3}) {
        SCOPED_TRACE(levels);
        TestDir dir;
        RecordingReporter reporter;
        BatchSession first(reporter);
        testing::add_long_symbols(first.drawing, reporter, levels);
        const std::filesystem::path file = dir.path / "long.kes";
        ASSERT_EQ(save_native_drawing(first.drawing, view_of(first.world), file), kWriteDone);
        RecordingReporter reporter2;
        BatchSession second(reporter2);
        const int opened = second.open_native(file);
        if (levels == 2) {
            EXPECT_EQ(opened, 1);
            // At two levels the flat size counted through every level is exactly 100300, and the
            // drawing holds its one top-level object.
            EXPECT_EQ(symbol_flat_size(find_symbol_def(second.drawing, "L1")), 100300.0);
            EXPECT_EQ(second.drawing.object_count(), 1);
            continue;
        }
        EXPECT_NE(opened, 1);
        const std::vector<std::string> said = reporter2.texts("prompt");
        EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const std::string& t) {
            // The refusal is reported as a prompt that begins with the memory message; any text
            // after it is not checked.
            return t.starts_with("not enough memory to run this macro");
        })) << ::testing::PrintToString(said);
        // After the refused open, the second session holds no definition named L2.
        EXPECT_EQ(find_symbol_def(second.drawing, "L2"), nullptr);
    }
}

// Every kind of string the writer writes, holding all the bytes from 1 to 255 (a piece at a
// time, as some kinds keep only so many) and bytes that are no UTF-8: the drawing saved opens
// again as it was saved, its free texts byte for byte, its names as the name rule cleans them.
TEST(RoundTripTest, EveryWrittenStringComesBackWhateverItsBytes) {
    std::vector<std::string> pieces;
    // Pieces of 12 bytes starting at 1, 13, 25 and so on; the last starts at 253 and holds only
    // 253 to 255, so 22 pieces cover every byte from 1 to 255.
    for (int from = 1; from < 256; from += 12) {
        std::string piece;
        for (int b = from; b < from + 12 && b < 256; ++b) piece.push_back(static_cast<char>(b));
        pieces.push_back(piece);
    }
    // Short byte runs the code treats as not being UTF-8, some mixed with control bytes or
    // backslashes, each tried as a piece of its own.
    for (const char* odd : {"\xC3", "\xE2\x82", "\xF8\x88\x80\x80\x80", "\xC0\xAF", "\xED\xA0\x80", "\xFF\xFE",
                            "vor\x1Anach", "\x1A\r\n\x1A", "\\x41\\", "\xC3\xA9\xE2\x82\xAC\xC3"})
        pieces.push_back(odd);
    // A name must begin with a letter: the piece follows one.
    const auto build = [](BatchSession& s, const std::string& piece) {
        Drawing& d = s.drawing;
        Reporter& r = s.reporter;
        const std::string name = "N" + piece;
        // The text object carries the piece as its text and as its font.
        object* t = append_new_object(d, kClassText);
        add_point(t, 40, 2, kPointVertex);
        t->data()->set_text(piece);
        t->data()->set_font(piece);
        t->data()->set_height(1);
        object* o = append_new_object(d, kClassOutline);
        for (XY c : {XY{0, 0}, XY{4, 0}, XY{4, 3}}) add_point(o, c.x, c.y, kPointVertex);
        o->data()->set_name(name, r);
        o->first_point()->data->set_name(name, r);
        // An arrow named after the piece goes on the second point, which is where values() looks
        // for it.
        o->first_point()->next->data->new_arrow(0.5, 0.5, name, r);
        object* o2 = append_new_object(d, kClassOutline);
        for (XY c : {XY{10, 0}, XY{14, 0}, XY{14, 3}}) add_point(o2, c.x, c.y, kPointVertex);
        GroupListType* g = new_group();
        g->set_name(name, r);
        add_to_group(o, g, false);
        add_to_group(o2, g, false);
        // The second outline is put on layer 1, and the raw piece becomes that layer's name.
        o2->data()->set_layer(1);
        s.state.global.layers[1].set_name(piece);
        block* def = new_symbol_def(d);
        def->set_name(name, r);
        object* m = alloc_object(d, kClassOutline);
        add_point(m, 0, 0, kPointVertex);
        add_point(m, 1, 1, kPointOpen);
        def->append(m);
        // An insertion of the new definition, so the symbol's name is written both in the
        // definition and in the insertion.
        object* ins = append_new_object(d, kClassOutline);
        ins->data()->set_kind(kKindInsert);
        auto rec = std::make_unique<instance_data>();
        rec->definition = def;
        ins->data()->set_insertion(std::move(rec));
        add_point(ins, 20, 20, kPointInsert);
        d.marker_area.set_fabric(piece);
        d.marker_area.set_style(piece);
        for (int i = 0; i < 3; ++i) d.marker_area.set_note(i, piece);
    };
    // What the drawing holds of each kind; a kind the writer writes of the user's that this
    // does not read back fails below.
    const auto values = [](const BatchSession& s) {
        // One value per kind of written string; the marker's three notes are joined with "|" so
        // that they fit in one entry.
        std::map<WrittenString, std::string> out;
        const Drawing& d = s.drawing;
        for (const object* o = d.first_object; o; o = o->next()) {
            const generic_object* g = o->data();
            if (g->kind() == kKindText) {
                out[WrittenString::text] = g->text();
                out[WrittenString::font] = g->font();
            } else if (g->kind() != kKindInsert && g->get_name().size() > 0) {
                out[WrittenString::object_name] = g->get_name();
                out[WrittenString::point_name] = o->first_point()->data->get_name();
                if (const arrow_point* a = o->first_point()->next->arrow()) out[WrittenString::arrow_name] = a->get_name();
                if (const GroupListType* grp = group_at(o, 1)) out[WrittenString::group_name] = grp->get_name();
            }
        }
        out[WrittenString::layer_name] = s.state.global.layers[1].name;
        if (d.first_symbol) out[WrittenString::symbol_name] = d.first_symbol->get_name();
        out[WrittenString::marker_fabric] = d.marker_area.fabric();
        out[WrittenString::marker_style] = d.marker_area.style();
        out[WrittenString::marker_note] = d.marker_area.note(0) + "|" + d.marker_area.note(1) + "|" + d.marker_area.note(2);
        return out;
    };
    TestDir dir;
    for (const std::string& piece : pieces) {
        SCOPED_TRACE(::testing::PrintToString(piece));
        RecordingReporter reporter;
        BatchSession first(reporter);
        build(first, piece);
        // A writer run on its own records which kinds it wrote, for the wrote() check below; the
        // file itself is written by save_native_drawing.
        NativeWriter w(first.drawing, view_of(first.world));
        ASSERT_EQ(w.write_drawing(), kWriteDone);
        const std::filesystem::path file = dir.path / "t.kes";
        ASSERT_EQ(save_native_drawing(first.drawing, view_of(first.world), file), kWriteDone);
        RecordingReporter reporter2;
        BatchSession second(reporter2);
        ASSERT_EQ(second.open_native(file), 1) << ::testing::PrintToString(reporter2.texts("prompt"));
        EXPECT_TRUE(reporter2.texts("ask").empty());
        const auto before = values(first), after = values(second);
        for (const WrittenStringKind& k : kWrittenStrings) {
            // Only kinds that hold the user's text are checked.
            if (!k.users) continue;
            SCOPED_TRACE(k.what);
            EXPECT_TRUE(w.wrote(k.kind)) << "the drawing has none";
            ASSERT_TRUE(before.count(k.kind)) << "the round trip does not read it";
            // Name kinds are compared with the name rule applied to the value before saving; free
            // texts are compared unchanged. A kind missing after the open shows as "(none)" and
            // does not throw. PrintToString keeps the bytes readable in failure messages.
            EXPECT_EQ(::testing::PrintToString(after.count(k.kind) ? after.at(k.kind) : "(none)"),
                      ::testing::PrintToString(k.name ? clean_name(before.at(k.kind)) : before.at(k.kind)));
        }
    }
}

// Unnamed symbols and symbols of names alike are saved each under a name of its own, in its
// definition and its insertions, so the file defines as many as the drawing holds and asks
// nothing when it is opened; a name of a symbol's own stays as it is.
TEST(RoundTripTest, EverySymbolSavedComesBackWithItsInsertions) {
    TestDir dir;
    RecordingReporter reporter;
    BatchSession first(reporter);
    // three unnamed ones (the second and third inserted twice), then one the user called
    // No_name_2 (it keeps its name), then two of the name "Ab" alike but for case
    ASSERT_EQ(first.run_text("\nobject o;\nselection s;\ndouble i;\nmain()\n{\n i = 1;\n while (i <= 3) {\n"
                             "  o = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(i, 0, \"OPEN\");\n"
                             "  s = newselection(\"OBJECT\"); select(s, o); symbol(s, \"\", 0, 0); erase(s);\n"
                             "  i = i + 1;\n }\n"
                             " o = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(0, 9, \"OPEN\");\n"
                             " s = newselection(\"OBJECT\"); select(s, o); symbol(s, \"No_name_2\", 0, 0); erase(s);\n}\n"),
              1)
        << reporter.texts("prompt").back();
    Drawing& d = first.drawing;
    // Two definitions whose names differ only in case; the last point's x, 5 for "Ab" and 6 for
    // "AB", tells them apart after the open.
    for (const char* name : {"Ab", "AB"}) {
        block* b = new_symbol_def(d);
        b->set_name(name, reporter);
        object* m = alloc_object(d, 'P');
        b->append(m);
        add_point(m, 0, 0, 'L');
        add_point(m, name[1] == 'b' ? 5 : 6, 1, 'O');
    }
    std::vector<const block*> defs;
    for (const block* b = d.first_symbol; b; b = b->next) defs.push_back(b);
    // Six definitions: three unnamed, No_name_2, Ab and AB, in that order.
    ASSERT_EQ(defs.size(), 6u);
    // Indices 1 and 2 are inserted twice each, 3 to 5 once each, and 0 not at all: seven
    // insertions.
    for (std::size_t k : {1u, 1u, 2u, 2u, 3u, 4u, 5u}) {
        object* ins = append_new_object(d, 'P');
        ins->data()->set_kind(kKindInsert);
        auto rec = std::make_unique<instance_data>();
        rec->definition = const_cast<block*>(defs[k]);
        ins->data()->set_insertion(std::move(rec));
        add_point(ins, static_cast<double>(k), 0, 'I');
    }
    const std::filesystem::path file = dir.path / "symbols.kes";
    ASSERT_EQ(save_native_drawing(d, view_of(first.world), file), kWriteDone);
    const std::string text = *read_file(file, kSettingsFileBytes);
    // The unnamed symbols become No_name, No_name_3 and No_name_4, which skips No_name_2 because a
    // later definition already has that name; AB becomes AB_2 because it clashes with Ab when case
    // is ignored. The insertions use the new names as well.
    for (const char* call : {"symbol(current_selection,\"No_name\",0,0)", "symbol(current_selection,\"No_name_3\",0,0)",
                             "symbol(current_selection,\"No_name_4\",0,0)", "symbol(current_selection,\"No_name_2\",0,0)",
                             "symbol(current_selection,\"Ab\",0,0)", "symbol(current_selection,\"AB_2\",0,0)",
                             "newobject(\"SYMBOL\",\"No_name_3\"", "newobject(\"SYMBOL\",\"AB_2\""})
        EXPECT_NE(text.find(call), std::string::npos) << call;

    RecordingReporter reporter2;
    BatchSession second(reporter2);
    ASSERT_EQ(second.open_native(file), 1);
    EXPECT_TRUE(reporter2.texts("ask").empty()) << ::testing::PrintToString(reporter2.texts("ask"));
    // as many definitions, each with the member it had and the insertions it had
    std::map<std::string, int> members, insertions;
    // Definitions are keyed by their member's last point because names change on the way; the six
    // last points, (1,0), (2,0), (3,0), (0,9), (5,1) and (6,1), are all different.
    auto shape = [](const block* b) { return b->first_object ? format_fixed(b->first_object->last_point()->x()) + "," +
                                                               format_fixed(b->first_object->last_point()->y())
                                                             : std::string("empty"); };
    int count = 0;
    for (const block* b = second.drawing.first_symbol; b; b = b->next, ++count) members[shape(b)] = b->object_count();
    EXPECT_EQ(count, 6);
    // Six distinct keys mean that no two definitions were merged into one when the file was
    // opened.
    EXPECT_EQ(members.size(), 6u);
    for (const object* o = second.drawing.first_object; o; o = o->next())
        if (const instance_data* r = o->data()->insertion(); r && r->definition) ++insertions[shape(r->definition)];
    std::map<std::string, int> expected_insertions;
    for (std::size_t k : {1u, 1u, 2u, 2u, 3u, 4u, 5u}) ++expected_insertions[shape(defs[k])];
    // Each definition keeps its own insertion count: 2, 2, 1, 1, 1, and none for the first unnamed
    // one.
    EXPECT_EQ(insertions, expected_insertions);
    // The symbol the user named No_name_2 comes back under that name with its own shape, the one
    // ending at y 9.
    EXPECT_EQ(find_symbol_def(second.drawing, "No_name_2")->first_object->last_point()->y(), 9.0);
    EXPECT_EQ(find_symbol_def(second.drawing, "Ab")->first_object->last_point()->x(), 5.0);
    EXPECT_EQ(find_symbol_def(second.drawing, "AB_2")->first_object->last_point()->x(), 6.0);
}

}  // namespace
}  // namespace kes
