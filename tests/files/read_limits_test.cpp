// Long reads within the run's memory budget and its stop flag: past either the read
// gives up and the drawing is as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "files/dxf_reader.h"
#include "files/legacy_reader.h"
#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "model/symbols.h"
#include "platform/long_work.h"
#include "platform/memory_budget.h"
#include "platform/reporting.h"
#include "test_dir.h"

namespace kes {
namespace {

namespace fs = std::filesystem;

// The budget and the stop check as the test sets them, put back afterwards.
struct Limits {
    std::size_t old_limit = memory_budget().limit();
    ~Limits() {
        memory_budget().set_limit(old_limit);
        set_stop_check({});
    }
};

// A layer table naming Walls and a block B of one point, then the entities: so that a
// Merge would name a layer and replace a definition.
const std::string kBlockB = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nWalls\n0\nENDTAB\n0\nENDSEC\n"
                            "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n10\n0\n20\n0\n0\nPOINT\n10\n5\n20\n5\n0\nENDBLK\n0\nENDSEC\n";

std::string many_vertices_dxf(int n) {
    std::string s = kBlockB + "0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n8\n0\n66\n1\n70\n0\n";
    for (int i = 0; i < n; ++i) s += "0\nVERTEX\n8\n0\n10\n" + std::to_string(i % 997) + "\n20\n" + std::to_string(i / 997) + "\n";
    return s + "0\nSEQEND\n0\nENDSEC\n0\nEOF\n";
}

std::string many_circles_dxf(int n) {
    std::string s = kBlockB + "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < n; ++i) s += "0\nCIRCLE\n10\n" + std::to_string(i % 997) + "\n20\n0\n40\n1\n";
    return s + "0\nENDSEC\n0\nEOF\n";
}

std::string many_points_legacy(int n) {
    std::string s = "Kestrune\nVIEW 0 0 14.3\nOBJECT 80 3 5 0 2 1 Front\n";
    for (int i = 0; i < n; ++i) s += "P " + std::to_string(i % 997) + " " + std::to_string(i / 997) + " 76\n";
    return s;
}

class LegacyOnly : public LegacyView {};

TEST(ReadLimits, AReadPastTheBudgetOrToldToStopLeavesTheDrawingAsItWas) {
    TestDir dir;
    const fs::path dxf = dir.path / "many.dxf", circles = dir.path / "circles.dxf", legacy = dir.path / "many.txt";
    std::ofstream(dxf, std::ios::binary) << many_vertices_dxf(200000);
    std::ofstream(circles, std::ios::binary) << many_circles_dxf(100000);
    std::ofstream(legacy, std::ios::binary) << many_points_legacy(200000);
    enum class Bound { memory, text, first_object, stop };
    struct Case {
        const char* what;
        fs::path file;
        Bound bound;
    } cases[] = {
        {"DXF points past the budget", dxf, Bound::memory},  {"DXF objects past the budget", circles, Bound::memory},
        {"DXF text past the budget", dxf, Bound::text},
        {"DXF told to stop", dxf, Bound::stop},              {"legacy points past the budget", legacy, Bound::memory},
        {"legacy text past the budget", legacy, Bound::text}, {"legacy told to stop", legacy, Bound::stop},
        {"DXF without room for its first object", circles, Bound::first_object},
        {"legacy without room for its first object", legacy, Bound::first_object},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Limits limits;
        RecordingReporter r;
        ProgramState state(r);
        Drawing d(state);
        object* kept = append_new_object(d, kClassOutline);
        add_point(kept, 1, 2, kPointVertex);
        std::vector<object*> mine{kept};
        make_symbol_def(d, mine, "B", 0, 0);
        const std::size_t text_size = fs::file_size(c.file);
        if (c.bound == Bound::memory) memory_budget().set_limit(memory_budget().used() + text_size + (1 << 20));
        if (c.bound == Bound::text) memory_budget().set_limit(memory_budget().used() + text_size / 2);
        if (c.bound == Bound::first_object) memory_budget().set_limit(memory_budget().used() + text_size);
        int checks = 0;
        WorkProgress at_stop;
        reset_work_progress();
        if (c.bound == Bound::stop) set_stop_check([&] {
                at_stop = work_progress();
                return ++checks > 3;
            });
        const bool is_dxf = c.file.extension() == ".dxf";
        bool stopped = false, read = false;
        try {
            LegacyOnly view;
            read = is_dxf ? read_dxf_drawing(d, c.file) : read_legacy_drawing(d, view, c.file) == 1;
        } catch (const RunStopped&) {
            stopped = true;
        }
        EXPECT_FALSE(read);
        EXPECT_EQ(stopped, c.bound == Bound::stop);
        if (c.bound == Bound::stop) {
            EXPECT_EQ(checks, 4) << "stopped at the first check that said so";
            // It tells how far it is through the file.
            EXPECT_GT(at_stop.done, 0u);
            EXPECT_LT(at_stop.done, at_stop.total);
            EXPECT_GE(at_stop.total, text_size - 16);
        } else {
            int told = 0;
            for (const auto& e : r.events) told += e.kind == "error" && e.text == "Out of memory";
            EXPECT_EQ(told, 1) << "told why, once";
        }
        EXPECT_EQ(d.first_object, kept);
        EXPECT_EQ(d.last_object, kept);
        EXPECT_EQ(point_count(kept), 1);
        EXPECT_EQ(state.global.layers[1].name, "Layer1");
        // The definition the file would have replaced keeps its own objects.
        ASSERT_NE(d.first_symbol, nullptr);
        EXPECT_EQ(d.first_symbol, d.last_symbol);
        ASSERT_EQ(d.first_symbol->object_count(), 1);
        EXPECT_EQ(d.first_symbol->first_object->first_point()->x(), 1.0);
    }
}

// A chain of blocks, each inserting the one before: a read that runs out of memory at any
// point of it gives back all it took (the sanitizers' leak check sees any node left over).
TEST(ReadLimits, AReadThatRunsOutAnywhereGivesBackWhatItTook) {
    std::string s = "0\nSECTION\n2\nBLOCKS\n";
    for (int i = 0; i < 30; ++i) {
        s += "0\nBLOCK\n2\nD" + std::to_string(i) + "\n10\n0\n20\n0\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n";
        if (i > 0) s += "0\nINSERT\n2\nD" + std::to_string(i - 1) + "\n10\n1\n20\n0\n";
        s += "0\nENDBLK\n";
    }
    s += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nD29\n10\n0\n20\n0\n0\nENDSEC\n0\nEOF\n";
    Limits limits;
    RecordingReporter r;
    ProgramState state(r);
    Drawing d(state);
    // Once read whole first, so that the node pools hold all the read takes.
    const std::size_t start = memory_budget().used();
    ASSERT_TRUE(read_dxf_data(d, s));
    const std::size_t whole = memory_budget().used() - start;
    d.clear();
    const std::size_t empty = memory_budget().used();
    int failed = 0;
    for (std::size_t room = 0; room < 2 * whole; room += whole / 300 + 1) {
        memory_budget().set_limit(empty + room);
        if (read_dxf_data(d, s)) d.clear();
        else ++failed;
        EXPECT_EQ(memory_budget().used(), empty) << room << " bytes of room";
    }
    // Where each node is an allocation of its own, nearly every room tried stops the read.
    EXPECT_GT(failed, 0);
}

// The same files read whole with room to spare: the bounds above are what stopped them.
TEST(ReadLimits, TheSameFilesReadWithinTheBudget) {
    TestDir dir;
    const fs::path dxf = dir.path / "some.dxf", legacy = dir.path / "some.txt";
    std::ofstream(dxf, std::ios::binary) << many_vertices_dxf(5000);
    std::ofstream(legacy, std::ios::binary) << many_points_legacy(5000);
    Limits limits;
    memory_budget().set_limit(memory_budget().used() + (64 << 20));
    set_stop_check([] { return false; });
    RecordingReporter r;
    ProgramState state(r);
    Drawing d(state);
    EXPECT_TRUE(read_dxf_drawing(d, dxf));
    LegacyOnly view;
    EXPECT_EQ(read_legacy_drawing(d, view, legacy), 1);
    ASSERT_EQ(d.object_count(), 2);
    EXPECT_EQ(d.first_object->next(), d.last_object);
    int points = 0;
    for (const point* p = d.first_object->first_point(); p; p = p->next) ++points;
    EXPECT_EQ(points, 5000);
    points = 0;
    for (const point* p = d.last_object->first_point(); p; p = p->next) ++points;
    EXPECT_EQ(points, 5000);
}

}  // namespace
}  // namespace kes
