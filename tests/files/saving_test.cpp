// Backups, Save As by extension, the saving offer and the file dialogs, in a temp folder.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "files/saving.h"
#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "platform/reporting.h"
#include "test_dir.h"

namespace kes {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

class TestDocument : public DrawingDocument {
public:
    RecordingReporter rec;
    ProgramState state{rec};
    Drawing d{state};
    bool mod = false;
    int titles = 0, fonts_unloaded = 0;
    std::optional<bool> dxf_result;

    Drawing& drawing() override { return d; }
    Reporter& reporter() override { return rec; }
    bool modified() const override { return mod; }
    void set_modified(bool on) override { mod = on; }
    void set_window_title() override { ++titles; }
    void unload_all_fonts() override { ++fonts_unloaded; }
    std::optional<bool> write_dxf(const fs::path&) override { return dxf_result; }

    void add_square() {
        object* o = append_new_object(d, kClassOutline);
        for (XY c : {XY{0, 0}, XY{1, 0}, XY{1, 1}}) add_point(o, c.x, c.y, kPointVertex);
    }
    std::string& name() { return state.global.file_name; }
};

TEST(BackupName, TakesOffTheLastExtensionOnly) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/w/shirt.kes", "/w/shirt.bak"}, {"/w/a.b.c", "/w/a.b.bak"},  {"/w/foo", "/w/foo.bak"},
        {"/w/.profile", "/w/.profile.bak"}, {"Shirt.KES", "Shirt.bak"}, {"/w.d/x", "/w.d/x.bak"},
    };
    for (const Case& c : cases) EXPECT_EQ(backup_name_for(c.in).string(), c.out) << c.in;
}

TEST(MakeBackup, MovesTheFileAndReplacesAnOlderBackup) {
    TestDir dir;
    RecordingReporter r;
    fs::path f = dir.path / "shirt.kes", b = dir.path / "shirt.bak";
    write(f, "new");
    write(b, "older");
    EXPECT_TRUE(make_backup_file(r, f));
    EXPECT_FALSE(fs::exists(f));
    EXPECT_EQ(read(b), "new");
    EXPECT_EQ(r.texts("prompt"), std::vector<std::string>{"Creating backup " + b.string()});
}

TEST(MakeBackup, RefusalsAndMissingFiles) {
    TestDir dir;
    RecordingReporter r;
    write(dir.path / "x.bak", "keep");
    write(dir.path / "Y.BAK", "keep");
    EXPECT_FALSE(make_backup_file(r, dir.path / "x.bak"));
    EXPECT_FALSE(make_backup_file(r, dir.path / "Y.BAK"));  // its own backup name, ignoring case
    EXPECT_EQ(read(dir.path / "x.bak"), "keep");
    EXPECT_FALSE(make_backup_file(r, ""));
    fs::path missing = dir.path / "new.kes";
    EXPECT_TRUE(make_backup_file(r, missing));
    EXPECT_EQ(r.texts("prompt").back(), "File " + missing.string() + " is a new file, so no backup will be created.");
}

TEST(MakeBackup, AFailedMoveStopsTheCaller) {
    TestDir dir;
    RecordingReporter r;
    fs::path f = dir.path / "shirt.kes";
    write(f, "data");
    fs::create_directories(dir.path / "shirt.bak" / "full");  // a folder that cannot be replaced
    EXPECT_FALSE(make_backup_file(r, f));
    EXPECT_EQ(read(f), "data");
}

TEST(SaveDrawingFile, ChoosesTheWriterByExtension) {
    TestDir dir;
    struct Case {
        const char* file;
        bool existed;
        bool ok;
        bool written;
        bool modified_after;
    } cases[] = {
        {"a.kes", false, true, true, false}, {"b.KES", true, true, true, false},
        {"c.txt", false, false, false, true}, {"d.bak", true, false, false, true},
        {"e.dxf", false, false, false, true},  // no DXF writer yet
    };
    for (const Case& c : cases) {
        TestDocument doc;
        doc.add_square();
        doc.mod = true;
        fs::path p = dir.path / c.file;
        if (c.existed) write(p, "old");
        doc.name() = p.string();
        EXPECT_EQ(save_drawing_file(doc), c.ok) << c.file;
        bool written = fs::exists(p) && read(p) != "old";
        EXPECT_EQ(written, c.written) << c.file;
        EXPECT_EQ(doc.mod, c.modified_after) << c.file;
        if (c.existed && c.ok) {
            EXPECT_EQ(read(backup_name_for(p)), "old") << c.file;
        }
    }
}

TEST(SaveDrawingFile, BackupRefusedMeansNothingWritten) {
    TestDir dir;
    TestDocument doc;
    doc.add_square();
    fs::path p = dir.path / "x.bak";
    write(p, "old");
    doc.name() = p.string();
    // ".bak" is not a Save As format, and it is its own backup name either way.
    EXPECT_FALSE(save_drawing_file(doc));
    EXPECT_EQ(read(p), "old");
}

TEST(SaveIfChanged, NothingToAskForEmptyOrUnmodifiedDrawings) {
    TestDocument empty;
    empty.mod = true;
    EXPECT_EQ(save_if_changed(empty, true), 1);
    TestDocument clean;
    clean.add_square();
    EXPECT_EQ(save_if_changed(clean, true), 1);
    EXPECT_TRUE(empty.rec.texts("ask3").empty());
    EXPECT_TRUE(clean.rec.texts("ask3").empty());
}

TEST(SaveIfChanged, AnswersAndStoppedSaves) {
    TestDir dir;
    struct Case {
        YesNoCancel answer;
        bool dialog_gives_name;
        int result;
    } cases[] = {
        {YesNoCancel::cancel, true, -1},
        {YesNoCancel::no, true, 0},
        {YesNoCancel::yes, true, 1},
        // Yes, then the dialog is cancelled: the drawing must not be thrown away.
        {YesNoCancel::yes, false, -1},
    };
    int i = 0;
    for (const Case& c : cases) {
        TestDocument doc;
        doc.add_square();
        doc.mod = true;
        doc.name() = "NONAME.KES";
        doc.rec.yes_no_cancel_answers = {c.answer};
        fs::path target = dir.path / ("n" + std::to_string(i++) + ".kes");
        if (c.dialog_gives_name) doc.rec.file_answers = {target};
        EXPECT_EQ(save_if_changed(doc, true), c.result);
        EXPECT_EQ(doc.rec.texts("ask3"), std::vector<std::string>{"Save file NONAME.KES?"});
        EXPECT_EQ(fs::exists(target), c.result == 1);
    }
}

TEST(SaveIfChanged, UnnamedDrawingShowsTheNewFilePromptBeforeTheDialog) {
    TestDir dir;
    TestDocument doc;
    doc.add_square();
    doc.name() = "noname.kes";  // any case
    fs::path target = dir.path / "shirt";
    doc.rec.file_answers = {target};
    ASSERT_EQ(save_current_drawing(doc), 1);
    std::vector<std::string> order;
    for (const auto& e : doc.rec.events)
        if (e.kind == "prompt" || e.kind == "file") order.push_back(e.kind + ":" + e.text);
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], "prompt:File noname.kes is a new file, so no backup will be created.");
    EXPECT_EQ(order[1].substr(0, 5), "file:");
    EXPECT_EQ(doc.name(), (dir.path / "shirt.kes").string());  // default extension added
    EXPECT_TRUE(fs::exists(dir.path / "shirt.kes"));
    EXPECT_EQ(doc.rec.last_file_request.filter, std::string(kSaveAsFilter));
    EXPECT_EQ(doc.titles, 1);
}

TEST(SaveCurrentDrawing, FailureKeepsTheModifiedFlag) {
    TestDir dir;
    TestDocument doc;
    doc.add_square();
    doc.mod = true;
    fs::create_directories(dir.path / "ro");
    doc.name() = (dir.path / "ro" / "missing-folder" / "x.kes").string();
    EXPECT_EQ(save_current_drawing(doc), 0);
    EXPECT_TRUE(doc.mod);
    // An exchange name is never written with native text; cancelling the dialog saves nothing.
    doc.name() = (dir.path / "x.dxf").string();
    write(doc.name(), "dxf");
    EXPECT_EQ(save_current_drawing(doc), 0);
    EXPECT_EQ(read(doc.name()), "dxf");
    EXPECT_TRUE(doc.mod);
}

TEST(SaveCurrentDrawing, SecondSaveKeepsThePreviousVersionAsBackup) {
    TestDir dir;
    TestDocument doc;
    doc.add_square();
    doc.name() = (dir.path / "shirt.kes").string();
    ASSERT_EQ(save_current_drawing(doc), 1);
    std::string first = read(doc.name());
    doc.add_square();
    ASSERT_EQ(save_current_drawing(doc), 1);
    EXPECT_EQ(read(dir.path / "shirt.bak"), first);
    EXPECT_NE(read(doc.name()), first);
}

TEST(StartNewDrawing, CancelKeepsEverything) {
    TestDocument doc;
    doc.add_square();
    doc.mod = true;
    doc.rec.yes_no_cancel_answers = {YesNoCancel::cancel};
    EXPECT_EQ(start_new_drawing(doc), 0);
    EXPECT_NE(doc.d.first_object, nullptr);
    doc.rec.yes_no_cancel_answers = {YesNoCancel::no};
    EXPECT_EQ(start_new_drawing(doc), 1);
    EXPECT_EQ(doc.d.first_object, nullptr);
    EXPECT_EQ(doc.fonts_unloaded, 1);
}

TEST(ChooseFileName, DefaultExtensionFolderAndCancel) {
    RecordingReporter r;
    fs::path out, folder = "/start";
    EXPECT_EQ(choose_file_name(r, out, kMacroFilter, folder, true, "mac"), 0);
    EXPECT_EQ(r.last_file_request.folder, fs::path("/start"));
    EXPECT_EQ(r.last_file_request.filter, "Macro File (*.mac)|*.MAC");
    EXPECT_EQ(r.last_file_request.default_ext, "mac");
    EXPECT_FALSE(r.last_file_request.save);
    r.file_answers = {fs::path("/home/U/Shirt")};
    EXPECT_EQ(choose_file_name(r, out, kMacroFilter, folder, true, "mac"), 1);
    EXPECT_EQ(out, fs::path("/home/U/Shirt.mac"));  // case kept
    EXPECT_EQ(folder, fs::path("/home/U"));
    r.file_answers = {fs::path("/t/Size.tbl")};
    EXPECT_EQ(choose_file_name(r, out, kTableFilter, folder, false, "TBL"), 1);
    EXPECT_EQ(out, fs::path("/t/Size.tbl"));
    EXPECT_TRUE(r.last_file_request.save);
}

}  // namespace
}  // namespace kes
