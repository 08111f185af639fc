// References a macro still holds after their objects went: every built-in refuses a point
// or object that is gone, and a set that held one skips it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "drawing_fixture.h"
#include "model/node_pool.h"
#include "model/symbols.h"

namespace kes {
namespace {

using test::DrawingFixture;

// o holds p and p2; o2 holds p3; s and s2 hold o.
const char* const kBuild =
    "o = newobject(\"POLY\"); p = addpoint(1, 2, \"LINE\"); p2 = addpoint(3, 4, \"LINE\");\n"
    "o2 = newobject(\"POLY\"); p3 = addpoint(5, 6, \"LINE\");\n"
    "s = newselection(\"OBJECT\"); select(s, o); s2 = newselection(\"OBJECT\"); select(s2, o);\n";

struct Loss {
    const char* name;
    const char* statements;
};
// The last two leave new objects and points where the old ones were: the node pools hand
// the freed nodes out again, newest first.
const char* const kRefill = "o3 = newobject(\"POLY\"); addpoint(7, 8, \"LINE\"); addpoint(9, 9, \"LINE\");\n";
const Loss kLosses[] = {
    {"erased", "erase(s2);\n"},
    {"new drawing", "new_drawing();\n"},
    {"erased and refilled", "erase(s2);\n"},
    {"new drawing and refilled", "new_drawing();\n"},
};

std::string lose(const Loss& loss) {
    std::string s = loss.statements;
    if (std::string(loss.name).find("refilled") != std::string::npos) s += kRefill;
    return s;
}

bool clears(const Loss& loss) {
    return std::string(loss.name).find("new drawing") != std::string::npos;
}

// Whether a freed node or block comes straight back to the next one of its size, as the
// node pools and the C library hand them out. The address sanitizer's quarantine holds
// freed memory back; ctest runs these tests with it off.
bool freed_memory_comes_back() {
    void* node = allocate_node(64);
    free_node(node, 64);
    void* again = allocate_node(64);
    free_node(again, 64);
    void* block = ::operator new(96);
    ::operator delete(block);
    void* block_again = ::operator new(96);
    ::operator delete(block_again);
    return again == node && block_again == block;
}

const char* const kHeldBack =
    "this allocator holds freed memory back (with the address sanitizer, run with "
    "ASAN_OPTIONS=quarantine_size_mb=0:thread_local_quarantine_size_kb=0, as ctest does)";

// What the refilled cases rest on: a freed object's node and its points' nodes come back.
// A value of the old ones is still not equal to one of the new.
TEST(StaleReferences, AValueOfAFreedNodeIsNotTheNewNodeAtItsAddress) {
    if (!freed_memory_comes_back()) GTEST_SKIP() << kHeldBack;
    DrawingFixture f;
    ASSERT_EQ(f.run(std::string(kBuild) + "erase(s2);\n" + kRefill +
                    "r = (o == o3); n = (p == first_point(o3)) + (p == last_point(o3)) + (p2 == first_point(o3)) + "
                    "(p2 == last_point(o3));"),
              1)
        << f.prompts();
    const object* o3 = f.object_at(1);
    auto held = [&](const char* name) { return f.session.last_run()->find_global(name)->elems[0].ref; };
    ASSERT_EQ(held("o"), o3) << "the freed object's node did not come back";
    EXPECT_EQ((std::set<const void*>{held("p"), held("p2")}),
              (std::set<const void*>{f.point_at(o3, 0), f.point_at(o3, 1)}));
    EXPECT_EQ(f.global("r"), 0);
    EXPECT_EQ(f.global("n"), 0);
}

TEST(StaleReferences, AValueOfAFreedSetIsNotTheNewSetAtItsAddress) {
    if (!freed_memory_comes_back()) GTEST_SKIP() << kHeldBack;
    DrawingFixture f;
    EXPECT_EQ(f.run(std::string(kBuild) + "deselect(s2); s = newselection(\"OBJECT\"); r = (s == s2); select(s2, o);"), -2);
    EXPECT_EQ(f.error(), "parameter error");
    auto held = [&](const char* name) { return f.session.last_run()->find_global(name)->elems[0].ref; };
    EXPECT_EQ(held("s"), held("s2")) << "the freed set did not come back";
    EXPECT_EQ(f.global("r"), 0);
}

// A point set holding a point that went while its object stayed: a new point at that
// address is not the item's, for the walk nor for erase.
TEST(StaleReferences, APointSetDoesNotTakeANewPointAtTheAddressOfOneThatWent) {
    if (!freed_memory_comes_back()) GTEST_SKIP() << kHeldBack;
    DrawingFixture f;
    ASSERT_EQ(f.run("o = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); p = addpoint(1, 1, \"LINE\");"
                    " addpoint(2, 0, \"LINE\");\n"
                    "s = newselection(\"POINT\"); select(s, o, p); s2 = newselection(\"POINT\"); select(s2, o, p);"
                    " erase(s2);\n"
                    "addpoint(7, 7, \"LINE\");\n"
                    "n = 0; while (loop_sel(s)) { if (get_sel_point() != 0) n = n + 1; }\n"
                    "erase(s);"),
              1)
        << f.prompts();
    ASSERT_EQ(f.drawing.object_count(), 1);
    const object* o = f.object_at(0);
    ASSERT_EQ(point_count(o), 3);
    EXPECT_EQ(f.point_at(o, 2)->x(), 7);
    EXPECT_EQ(f.session.last_run()->find_global("p")->elems[0].ref, f.point_at(o, 2)) << "the freed point did not come back";
    EXPECT_EQ(f.global("n"), 0);
}

TEST(StaleReferences, EveryBuiltinRefusesAPointOrObjectThatIsGone) {
    const char* const calls[] = {
        "r = pointx(p);", "r = pointy(p);", "p3 = next_point(p);", "p3 = prev_point(o, p);",
        "r = is_line(p);", "r = is_xarc(p);", "r = is_corner(p);", "r = is_open(p);", "r = is_break(p, 1);",
        "get_point_type(p);", "get_point_name(p);", "get_notch_type(p);", "r = arrow_x(p);", "r = arrow_y(p);",
        "addarrow(p, o2, 1, 1, \"A\");", "arrow_break(p, 1, 0, 0);", "notch_type(p, \"TAB\", 1);",
        "set_x(p, 1);", "set_y(p, 1);", "set_arrow_x(p, 1);", "set_arrow_y(p, 1);", "name_point(p, \"A\");",
        "o3 = next_obj(o);", "p3 = first_point(o);", "p3 = last_point(o);", "r = is_text(o);",
        "r = is_poly(o);", "r = is_dim(o);", "r = is_insertion(o);", "r = is_marker(o);",
        "r = is_clockwise(o);", "r = getlayer(o);", "r = get_bundle(o);", "r = get_height(o);",
        "r = get_width(o);", "r = get_angle(o);", "get_object_name(o);", "get_group_name(o);",
        "get_text(o);", "get_symbol_name(o);", "r = get_plaid_point(o);", "plaid_point(o, 1, 1);",
        "name_object(o, \"A\");", "name_group(o, \"A\");", "marker_piece(o, 1);", "setbias(o, o2);",
        "setbias(o2, o);", "layer(o, 1);", "mark_new_for_undo(o);", "mark_for_undo(o);",
        "s = newselection(\"OBJECT\"); select(s, o);", "s = newselection(\"POINT\"); select(s, o, p);",
        "s = newselection(\"POINT\"); select(s, o2, p);", "remove_point(o, p);", "remove_point(o2, p3); insert_point(p3, o, 0);",
        "remove_point(o2, p3); insert_point(p3, o2, p);",
        // what a walk over a set that held the object hands out
        "r = loop_sel(s); o3 = get_sel_obj(); r = is_poly(o3);",
    };
    for (const Loss& loss : kLosses)
        for (const char* call : calls) {
            SCOPED_TRACE(std::string(loss.name) + ": " + call);
            DrawingFixture f;
            EXPECT_EQ(f.run(std::string(kBuild) + lose(loss) + call), -2) << f.prompts();
            EXPECT_EQ(f.error(), "parameter error");
        }
}

// A set that held the object goes on without it.
TEST(StaleReferences, ASetThatHeldAnObjectThatIsGoneSkipsIt) {
    struct Case {
        const char* call;
        int objects_after;  // after the erasure; a new drawing leaves none before the call
        int definitions_after;
    } cases[] = {
        {"group(s);", 1, 0},
        {"symbol(s, \"B\", 0, 0);", 1, 1},
        {"erase(s);", 1, 0},
        {"select_flags(s, \"Poly\"); get_result_selection(s); erase(s);", 1, 0},
        {"sel_push(s); deselect(s); s = newselection(\"OBJECT\"); erase(s);", 1, 0},
    };
    for (const Loss& loss : kLosses)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(loss.name) + ": " + c.call);
            DrawingFixture f;
            ASSERT_EQ(f.run(std::string(kBuild) + lose(loss) + c.call), 1) << f.prompts();
            const int refill = std::string(loss.name).find("refilled") != std::string::npos ? 1 : 0;
            EXPECT_EQ(f.drawing.object_count(), (clears(loss) ? 0 : c.objects_after) + refill);
            int definitions = 0;
            for (const block* b = f.drawing.first_symbol; b; b = b->next) ++definitions;
            EXPECT_EQ(definitions, c.definitions_after);
        }
}

}  // namespace
}  // namespace kes
