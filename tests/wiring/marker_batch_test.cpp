// A marker from the shirts instance, built by a macro and arranged with SelectArrange in a
// batch session (the batch tool's engine): saved, reopened with the same layout, and no two
// pieces overlap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/native_writer.h"
#include "macro/batch.h"
#include "model/drawing.h"
#include "model/object.h"
#include "platform/reporting.h"
#include "platform/text_file.h"
#include "tests/marker/overlap_checker.h"
#include "test_dir.h"
#include "wiring/batch_commands.h"

namespace kes {
namespace {

namespace fs = std::filesystem;

// The strip-packing instances live in shared/bench-data beside the project's root (or
// beside the folder of worktrees that holds it).
fs::path shirts_file() {
    fs::path root = fs::weakly_canonical(fs::path(KES_TEST_DATA) / ".." / "..");
    for (fs::path up = root.parent_path(); !up.empty(); up = up.parent_path()) {
        fs::path f = up / "shared" / "bench-data" / "shirts.json";
        if (fs::exists(f)) return f;
        if (up == up.root_path()) break;
    }
    return root.parent_path() / "shared" / "bench-data" / "shirts.json";
}

// The macro that lays every item out as often as its demand asks, staged to the right of
// the marker, and then arranges them.
std::string shirts_macro(const fs::path& json, const fs::path& out) {
    const std::string script = R"PY(
import json, sys
d = json.load(open(sys.argv[1]))
lines = ["", "object o;", "", "main()", "{", "  marker_width(%g);" % d["strip_height"], "  marker_origin(0, 0);"]
x = 200.0
for item in d["items"]:
    pts = item["shape"]["data"]
    if pts[0] == pts[-1]:
        pts = pts[:-1]
    for n in range(item["demand"]):
        lines.append('  o = newobject("POLY");')
        for (px, py) in pts:
            lines.append('  addpoint(%r, %r, "LINE");' % (px + x, py))
        lines.append("  o = marker_piece(o, 1);")
        x += 30.0
lines.append('  run_command("SelectArrange");')
lines.append("}")
open(sys.argv[2], "w").write("\n".join(lines) + "\n")
)PY";
    const fs::path py = out.parent_path() / "make.py";
    std::ofstream(py) << script;
    const std::string cmd = "/usr/bin/python3 " + py.string() + " " + json.string() + " " + out.string();
    if (std::system(cmd.c_str()) != 0) return {};
    return *read_file(out, kSettingsFileBytes);
}

TEST(MarkerBatch, ShirtsArrangeSaveReopenWithoutOverlaps) {
    const fs::path shirts = shirts_file();
    ASSERT_TRUE(fs::exists(shirts)) << shirts;
    TestDir dir;
    const std::string text = shirts_macro(shirts, dir.path / "shirts.mac");
    ASSERT_FALSE(text.empty());
    RecordingReporter r;
    BatchSession session(r);
    BatchCommands commands(session);
    ASSERT_EQ(session.run_text(text), 1) << r.texts("prompt").back();
    int pieces = 0, inside = 0;
    std::vector<const object*> all;
    for (const object* o = session.drawing.first_object; o; o = o->next()) {
        if (o->class_letter() != kClassMarker) continue;
        ++pieces;
        all.push_back(o);
        if (o->box_min_x() >= 0 && o->box_min_y() >= 0 && o->box_max_y() <= 40 * 200) ++inside;
    }
    EXPECT_EQ(pieces, 99);
    EXPECT_EQ(inside, 99) << "every piece of the instance fits on the strip";
    EXPECT_TRUE(check::overlapping_pairs(all).empty());

    const fs::path saved = dir.path / "marker.kes";
    ASSERT_EQ(save_native_drawing(session.drawing, NativeView{}, saved), kWriteDone);
    RecordingReporter r2;
    BatchSession again(r2);
    BatchCommands again_commands(again);
    ASSERT_EQ(again.open_native(saved), 1);
    EXPECT_EQ(native_drawing_text(again.drawing, NativeView{}), read_file(saved, kSettingsFileBytes));
}

}  // namespace
}  // namespace kes
