// Backups, Save As by extension, the saving offer and the file dialogs, in a temp folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "files/saving.h"
#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "platform/long_work.h"
#include "platform/memory_budget.h"
#include "platform/reporting.h"
#include "platform/text_file.h"
#include "test_dir.h"

namespace kes {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes. A missing file gives an empty string rather than an exception, so
// a wrong path shows up as a failed comparison.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// The stream is a temporary, so it is closed at the end of the statement and the text is on disk
// before the next line reads or saves it.
void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Stands in for the open document and records what the saving code asks of it. The reporter keeps
// prompts and hands back scripted answers, `mod` plays the modified flag, and the counters show
// how often the title was reset and fonts were unloaded. The members must stay in this order,
// because each of state and d is built from the member above it.
class TestDocument : public DrawingDocument {
public:
    RecordingReporter rec;
    ProgramState state{rec};
    Drawing d{state};
    bool mod = false;
    int titles = 0, fonts_unloaded = 0;

    Drawing& drawing() override { return d; }
    Reporter& reporter() override { return rec; }
    bool modified() const override { return mod; }
    void set_modified(bool on) override { mod = on; }
    void set_window_title() override { ++titles; }
    void unload_all_fonts() override { ++fonts_unloaded; }

    // One outline with three vertices is enough to make the drawing non-empty. The tests below
    // look for "main()" in what a native save writes from it.
    void add_square() {
        object* o = append_new_object(d, kClassOutline);
        for (XY c : {XY{0, 0}, XY{1, 0}, XY{1, 1}}) add_point(o, c.x, c.y, kPointVertex);
    }
    // The file name lives in the program state's globals, so each test sets it through this
    // reference before saving.
    std::string& name() { return state.global.file_name; }
};

// Only the final extension is replaced: "a.b.c" becomes "a.b.bak". A name with no extension, or
// only a leading dot as in ".profile", gets ".bak" appended. A dot in a folder name ("/w.d/x") is
// not taken as an extension. The new extension is lower case even when the old one was "KES".
TEST(BackupName, TakesOffTheLastExtensionOnly) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/w/shirt.kes", "/w/shirt.bak"}, {"/w/a.b.c", "/w/a.b.bak"},  {"/w/foo", "/w/foo.bak"},
        {"/w/.profile", "/w/.profile.bak"}, {"Shirt.KES", "Shirt.bak"}, {"/w.d/x", "/w.d/x.bak"},
    };
    // The streamed input names the failing case in the test output.
    for (const Case& c : cases) EXPECT_EQ(backup_name_for(c.in).string(), c.out) << c.in;
}

// The file is moved, not copied, so afterwards only the backup exists, and an older backup of the
// same name is overwritten.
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

// A file whose name is already its own backup name is refused and left untouched, with the
// extension compared regardless of case. An empty path is also refused. A file that does not exist
// yet succeeds with a notice, since there is nothing to keep.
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

// A non-empty folder sitting at the backup name cannot be replaced by a file, so the move fails.
// The original must survive and no prompt at all may be recorded.
TEST(MakeBackup, AFailedMoveStopsTheCaller) {
    TestDir dir;
    RecordingReporter r;
    fs::path f = dir.path / "shirt.kes";
    write(f, "data");
    fs::create_directories(dir.path / "shirt.bak" / "full");  // a folder that cannot be replaced
    EXPECT_FALSE(make_backup_file(r, f));
    EXPECT_EQ(read(f), "data");
    EXPECT_TRUE(r.texts("prompt").empty());
}

// Each row gives whether the file existed first, the expected result, whether the file was
// rewritten, whether the drawing stays modified, and which name should hold the old content.
// ".kes" in any case saves and clears the flag. ".txt" and ".bak" are refused and nothing is
// written.
TEST(SaveDrawingFile, ChoosesTheWriterByExtension) {
    TestDir dir;
    struct Case {
        const char* file;
        bool existed;
        bool ok;
        bool written;
        bool modified_after;
        const char* backup;
    } cases[] = {
        {"a.kes", false, true, true, false, ""}, {"b.KES", true, true, true, false, "b.bak"},
        {"c.txt", false, false, false, true, ""}, {"d.bak", true, false, false, true, ""},
        // The exports leave the drawing modified and keep their extension in the backup's name.
        {"e.dxf", false, true, true, true, ""}, {"f.DXF", true, true, true, true, "f.DXF.bak"},
        {"g.dlp", true, true, true, true, "g.dlp.bak"},
    };
    // A fresh document per case means the prompts counted below come from this save only.
    for (const Case& c : cases) {
        TestDocument doc;
        doc.add_square();
        doc.mod = true;
        fs::path p = dir.path / c.file;
        if (c.existed) write(p, "old");
        doc.name() = p.string();
        EXPECT_EQ(save_drawing_file(doc), c.ok) << c.file;
        // The file counts as written only if it exists and no longer holds the "old" placeholder.
        bool written = fs::exists(p) && read(p) != "old";
        EXPECT_EQ(written, c.written) << c.file;
        EXPECT_EQ(doc.mod, c.modified_after) << c.file;
        if (c.existed && c.ok) {
            EXPECT_EQ(read(dir.path / c.backup), "old") << c.file;
        }
        const std::vector<std::string> prompts = doc.rec.texts("prompt");
        // Exactly one "Creating backup" prompt naming the expected backup must appear when an
        // existing file was saved over. New or refused files must produce none.
        const bool told = std::count(prompts.begin(), prompts.end(), "Creating backup " + (dir.path / c.backup).string()) == 1;
        EXPECT_EQ(told, c.existed && c.ok) << c.file;
    }
}

// Two native saves and then two exports of the same unchanged drawing. shirt.bak must match
// shirt.kes, and the export keeps its own shirt.dxf.bak. So saving an export never replaces the
// native backup.
TEST(SaveDrawingFile, AnExportNeverTakesTheDrawingsBackup) {
    TestDir dir;
    TestDocument doc;
    doc.add_square();
    for (const char* file : {"shirt.kes", "shirt.kes", "shirt.dxf", "shirt.dxf"}) {
        doc.name() = (dir.path / file).string();
        ASSERT_TRUE(save_drawing_file(doc)) << file;
    }
    EXPECT_EQ(read(dir.path / "shirt.bak"), read(dir.path / "shirt.kes"));
    EXPECT_EQ(read(dir.path / "shirt.dxf.bak"), read(dir.path / "shirt.dxf"));
}

// The folder's entries by name, to see that a failed save leaves nothing behind.
std::vector<std::string> entries(const fs::path& dir) {
    // The names are sorted so that two listings of the same folder compare equal whatever order
    // the directory returns.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The longest name a folder holds: the temporaries beside it must not be longer.
TEST(SaveDrawingFile, ANameOfTheLongestLengthSaves) {
    // The three rounds cover a first save, a save over the file, and a save over both the file and
    // its ".bak", which has the same length as the drawing's name.
    TestDir dir;
    const std::string stem(251, 'n');
    const fs::path p = dir.path / (stem + ".kes"), b = dir.path / (stem + ".bak");
    ASSERT_EQ(p.filename().string().size(), 255u);
    for (const char* round : {"new", "over it", "over it and its backup"}) {
        TestDocument doc;
        doc.add_square();
        doc.name() = p.string();
        // On failure the message shows the last prompt, which holds the error text.
        EXPECT_TRUE(save_drawing_file(doc)) << round << ": " << doc.rec.texts("prompt").back();
        EXPECT_NE(read(p).find("main()"), std::string::npos) << round;
    }
    EXPECT_NE(read(b).find("main()"), std::string::npos);
    // Only the drawing and its backup remain, so no temporary outlived any round.
    EXPECT_EQ(entries(dir.path), (std::vector<std::string>{b.filename().string(), p.filename().string()}));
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
    // The refusal comes before anything is written, so the file keeps its old content.
    EXPECT_EQ(read(p), "old");
}

// Each row makes one step of the save fail. `skip` is how many earlier calls of that step succeed
// first: link with skip 1 lets the first link, which sets the old backup aside, pass and fails the
// second, which links the drawing as the backup. Rows with had_backup false start without
// shirt.bak, so there is one link fewer. Each row runs once with ENOSPC and once with EIO, so the
// reported reason must come from the error itself.
TEST(SaveOrder, AnyFailingStepLeavesDrawingAndBackupAsTheyWere) {
    struct Case {
        const char* what;
        WriteStep step;
        int skip;
        bool had_backup;
    } cases[] = {
        {"write", WriteStep::write, 0, true},      {"flush", WriteStep::flush, 0, true},
        {"close", WriteStep::close, 0, true},      {"old backup kept aside", WriteStep::link, 0, true},
        {"drawing linked as the backup", WriteStep::link, 1, true}, {"backup in place", WriteStep::rename, 0, true},
        {"new file in place", WriteStep::rename, 1, true},  {"first backup linked", WriteStep::link, 0, false},
        {"first backup in place", WriteStep::rename, 0, false}, {"in place, no backup yet", WriteStep::rename, 1, false},
        {"open", WriteStep::open, 0, true},
    };
    for (int err : {ENOSPC, EIO}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " " + std::strerror(err));
            TestDir dir;
            TestDocument doc;
            doc.add_square();
            fs::path p = dir.path / "shirt.kes", b = dir.path / "shirt.bak";
            write(p, "the drawing");
            if (c.had_backup) write(b, "the backup");
            std::vector<std::string> before = entries(dir.path);
            doc.name() = p.string();
            // The fault is armed only around the save and cleared right after. Since EXPECT does
            // not return early, the clearing always runs and cannot leak into the next case.
            inject_write_fault({c.step, err, c.skip});
            EXPECT_FALSE(save_drawing_file(doc));
            clear_write_fault();
            EXPECT_EQ(read(p), "the drawing");
            if (c.had_backup) {
                EXPECT_EQ(read(b), "the backup");
            }
            // The listing must equal the one taken before the save, so every temporary and link
            // made along the way is removed on failure.
            EXPECT_EQ(entries(dir.path), before);
            for (const std::string& line : doc.rec.texts("prompt"))
                EXPECT_EQ(line.find("Creating backup"), std::string::npos) << "no backup was made: " << line;
            // Only a failed open reports "can't open"; every later step reports "can't write",
            // each followed by the injected error's text.
            std::string verb = c.step == WriteStep::open ? "open" : "write";
            EXPECT_EQ(doc.rec.texts("prompt").back(),
                      "Error: can't " + verb + " file " + p.string() + ": " + std::strerror(err));
        }
    }
}

// After a good save the previous drawing becomes the backup, the older backup is gone, and no
// third file is left.
TEST(SaveOrder, TheBackupIsReplacedOnlyWhenTheNewFileIsComplete) {
    TestDir dir;
    TestDocument doc;
    doc.add_square();
    fs::path p = dir.path / "shirt.kes";
    write(p, "first");
    write(dir.path / "shirt.bak", "older");
    doc.name() = p.string();
    ASSERT_TRUE(save_drawing_file(doc));
    EXPECT_EQ(read(dir.path / "shirt.bak"), "first");
    EXPECT_NE(read(p).find("main()"), std::string::npos);
    EXPECT_EQ(entries(dir.path), (std::vector<std::string>{"shirt.bak", "shirt.kes"}));
}

// A save told to stop (a time limit, a signal) while it writes ends there: the stop leaves
// through the caller, the file and its backup stay as they were and no temporary is left.
TEST(SaveOrder, ASaveToldToStopLeavesDrawingAndBackupAsTheyWere) {
    // The native format and an export are both checked. The export's backup is named after its
    // full file name.
    for (const char* ext : {".kes", ".dxf"}) {
        SCOPED_TRACE(ext);
        TestDir dir;
        TestDocument doc;
        // Several megabytes of text, so that the stop comes between pieces.
        for (int i = 0; i < 40000; ++i) doc.add_square();
        doc.mod = true;
        const fs::path p = dir.path / (std::string("shirt") + ext);
        const fs::path b = dir.path / (std::string(ext) == ".kes" ? "shirt.bak" : "shirt.dxf.bak");
        write(p, "the drawing");
        write(b, "the backup");
        const std::vector<std::string> before = entries(dir.path);
        doc.name() = p.string();
        // The stop check records the progress at each poll and asks to stop only on its second
        // call. The first poll therefore lets writing begin, and the stop lands partway through.
        // Expecting exactly two calls also shows that the save polls no more once told to stop.
        int checks = 0;
        WorkProgress at_stop;
        reset_work_progress();
        set_stop_check([&] {
            at_stop = work_progress();
            return ++checks > 1;
        });
        // The stop leaves as a RunStopped exception, not a false return. The check is reset
        // straight after so the later save runs to its end.
        EXPECT_THROW(save_drawing_file(doc), RunStopped);
        set_stop_check({});
        EXPECT_EQ(checks, 2);
        // It tells how far it is.
        EXPECT_GT(at_stop.done, 0u);
        EXPECT_LT(at_stop.done, at_stop.total);
        EXPECT_EQ(read(p), "the drawing");
        EXPECT_EQ(read(b), "the backup");
        EXPECT_EQ(entries(dir.path), before);
        // Nothing was saved, so the drawing must still be marked modified.
        EXPECT_TRUE(doc.mod);
        // Not told to stop, the same save goes through.
        ASSERT_TRUE(save_drawing_file(doc));
        EXPECT_EQ(read(b), "the drawing");
    }
}

// A missing folder and a folder without write permission both fail at open, but each reports its
// own errno: ENOENT and EACCES. The read-only half is skipped for root, whose writes are not
// stopped by permission bits.
TEST(SaveOrder, MissingAndReadOnlyFoldersReadDifferently) {
    TestDir dir;
    TestDocument doc;
    doc.add_square();
    fs::path missing = dir.path / "none" / "a.kes";
    doc.name() = missing.string();
    EXPECT_FALSE(save_drawing_file(doc));
    EXPECT_EQ(doc.rec.texts("prompt").back(), "Error: can't open file " + missing.string() + ": " + std::strerror(ENOENT));
    if (::geteuid() != 0) {
        fs::create_directories(dir.path / "ro");
        fs::permissions(dir.path / "ro", fs::perms::owner_read | fs::perms::owner_exec);
        fs::path locked = dir.path / "ro" / "a.kes";
        doc.name() = locked.string();
        EXPECT_FALSE(save_drawing_file(doc));
        EXPECT_EQ(doc.rec.texts("prompt").back(), "Error: can't open file " + locked.string() + ": " + std::strerror(EACCES));
    }
}

// The save writes through the symlink to its target. The link stays a link, the backup is made
// beside the real file, and no backup is named after the link. Because the link is relative, its
// target must be resolved from the link's own folder rather than the current one.
TEST(SaveTarget, ALinkIsFollowedAndStaysALink) {
    TestDir dir;
    fs::create_directories(dir.path / "real");
    fs::path real = dir.path / "real" / "shirt.kes", link = dir.path / "link.kes";
    write(real, "old content");
    fs::create_symlink(fs::path("real") / "shirt.kes", link);  // relative, as users make them
    TestDocument doc;
    doc.add_square();
    doc.name() = link.string();
    ASSERT_TRUE(save_drawing_file(doc));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_NE(read(real).find("main()"), std::string::npos);
    EXPECT_EQ(read(dir.path / "real" / "shirt.bak"), "old content");
    EXPECT_FALSE(fs::exists(dir.path / "link.bak"));
    EXPECT_EQ(entries(dir.path / "real"), (std::vector<std::string>{"shirt.bak", "shirt.kes"}));
}

// The file's own missing write bit is enough to refuse the save, so its content stays and no
// backup is made.
TEST(SaveTarget, ReadOnlyDrawingsAndOtherFilesAreRefused) {
    TestDir dir;
    TestDocument doc;
    doc.add_square();
    // No owner write bit: refused even though the folder would allow the rename (and for root).
    fs::path ro = dir.path / "ro.kes";
    write(ro, "keep");
    fs::permissions(ro, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    doc.name() = ro.string();
    EXPECT_FALSE(save_drawing_file(doc));
    EXPECT_EQ(read(ro), "keep");
    EXPECT_FALSE(fs::exists(dir.path / "ro.bak"));
    EXPECT_EQ(doc.rec.texts("prompt").back(), "Error: can't open file " + ro.string() + ": read-only file");

    // A FIFO, a folder and a symlink to a device all carry a ".kes" name but are not regular
    // files. Each is refused at open and left as it was.
    fs::path fifo = dir.path / "x.kes";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::path folder = dir.path / "f.kes";
    fs::create_directories(folder);
    fs::path device = dir.path / "dev.kes";
    fs::create_symlink("/dev/null", device);
    for (const fs::path& p : {fifo, folder, device}) {
        doc.name() = p.string();
        EXPECT_FALSE(save_drawing_file(doc)) << p;
        EXPECT_EQ(doc.rec.texts("prompt").back(), "Error: can't open file " + p.string() + ": not a regular file");
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(folder));
}

// Nothing is asked and 1 is returned when nothing can be lost. That covers an empty drawing even
// when flagged modified, and a drawing with content that is not modified.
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

// -1 means cancel, including a yes whose file dialog is then cancelled. 0 means no, and 1 is
// returned only when the file was written. A drawing named NONAME.KES is saved through the dialog,
// so the dialog's answer decides the target.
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
        // Each case gets its own target, so an earlier save cannot satisfy the existence check of
        // a later case.
        fs::path target = dir.path / ("n" + std::to_string(i++) + ".kes");
        if (c.dialog_gives_name) doc.rec.file_answers = {target};
        EXPECT_EQ(save_if_changed(doc, true), c.result);
        EXPECT_EQ(doc.rec.texts("ask3"), std::vector<std::string>{"Save file NONAME.KES?"});
        EXPECT_EQ(fs::exists(target), c.result == 1);
    }
}

// The user's own NONAME.KES and NONAME.bak in the current folder are no backup of an
// unnamed drawing: the save asks for its name first, and a backup is made only of the file
// the chosen name replaces.
TEST(SaveIfChanged, AnUnnamedDrawingTouchesNoFileBeforeItsNameIsChosen) {
    TestDir dir;
    struct InFolder {
        // Switches the current folder for this test and restores it on destruction, even when an
        // assertion returns early. This matters because a relative NONAME.KES would resolve in the
        // current folder.
        fs::path was = fs::current_path();
        explicit InFolder(const fs::path& p) { fs::current_path(p); }
        ~InFolder() { fs::current_path(was); }
    } in_folder(dir.path);
    write(dir.path / "NONAME.KES", "users drawing");
    write(dir.path / "NONAME.bak", "users backup");
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "a name chosen" : "the dialog cancelled");
        TestDocument doc;
        doc.add_square();
        doc.mod = true;
        doc.name() = "noname.kes";  // any case
        if (named) doc.rec.file_answers = {dir.path / "shirt"};
        EXPECT_EQ(save_if_changed(doc, true), named ? 1 : -1);
        std::vector<std::string> order;
        // Only prompts and file dialog events are kept, in order. The first must be the file
        // request, so nothing about a backup or a write is reported before the name is chosen.
        for (const auto& e : doc.rec.events)
            if (e.kind == "prompt" || e.kind == "file") order.push_back(e.kind + ":" + e.text);
        ASSERT_FALSE(order.empty());
        EXPECT_EQ(order[0].substr(0, 5), "file:") << order[0];
        EXPECT_EQ(read(dir.path / "NONAME.KES"), "users drawing");
        EXPECT_EQ(read(dir.path / "NONAME.bak"), "users backup");
        // The dialog answered "shirt" with no extension, so ".kes" is appended. A cancelled dialog
        // leaves the name as it was.
        EXPECT_EQ(doc.name(), named ? (dir.path / "shirt.kes").string() : "noname.kes");  // default extension added
        EXPECT_EQ(fs::exists(dir.path / "shirt.kes"), named);
        EXPECT_EQ(doc.rec.last_file_request.filter, std::string(kSaveAsFilter));
    }
}

// The target's parent folder does not exist, so opening fails. The function returns 0 and the
// modified flag stays set.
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
    // No dialog answer is scripted, so the dialog counts as cancelled and the ".dxf" file keeps
    // its content.
    EXPECT_EQ(save_current_drawing(doc), 0);
    EXPECT_EQ(read(doc.name()), "dxf");
    EXPECT_TRUE(doc.mod);
}

// The second save moves the first file's content into shirt.bak. The new file differs because a
// second square was added.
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

// Cancel keeps the objects. No clears the drawing and unloads fonts once, and the count shows the
// unloading happens only on the path that discards the drawing.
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
    // With no answer scripted, the dialog counts as cancelled and 0 is returned, but the request
    // is still recorded. The fifth argument true makes it an open request rather than a save.
    EXPECT_EQ(choose_file_name(r, out, kMacroFilter, folder, true, "mac"), 0);
    EXPECT_EQ(r.last_file_request.folder, fs::path("/start"));
    EXPECT_EQ(r.last_file_request.filter, "Macro File (*.mac)|*.MAC");
    EXPECT_EQ(r.last_file_request.default_ext, "mac");
    EXPECT_FALSE(r.last_file_request.save);
    r.file_answers = {fs::path("/home/U/Shirt")};
    // The default extension is added with the typed name's case kept, and the folder argument is
    // updated to the chosen file's folder.
    EXPECT_EQ(choose_file_name(r, out, kMacroFilter, folder, true, "mac"), 1);
    EXPECT_EQ(out, fs::path("/home/U/Shirt.mac"));  // case kept
    EXPECT_EQ(folder, fs::path("/home/U"));
    r.file_answers = {fs::path("/t/Size.tbl")};
    // A name that already has an extension keeps it, even though the default is "TBL" in another
    // case. The fifth argument false makes it a save request.
    EXPECT_EQ(choose_file_name(r, out, kTableFilter, folder, false, "TBL"), 1);
    EXPECT_EQ(out, fs::path("/t/Size.tbl"));
    EXPECT_TRUE(r.last_file_request.save);
}

}  // namespace
}  // namespace kes
