/*
 * Exercises the command engine through a scripted driver: each test registers commands with chosen
 * step flows, binds handlers that record or alter what happens, feeds typed lines, clicks, moves,
 * keys and Esc, then checks the recorded events, the prompt transcript, the driver's log of
 * selection and undo-record operations, and the shared context. EventLog turns every handler call
 * into a string so whole runs can be compared as lists, and drive_to_end pushes any flow to
 * completion without knowing its steps. Some tests run several commands on one driver to check
 * what outlives a command, such as the current undo record, the repeat target and the queue of
 * macro input.
 */
#include "shell/engine.h"

#include <gtest/gtest.h>

#include "shell/stop_mouse_event.h"
#include "tests/shell/shell_driver.h"

namespace kes {
namespace {

using testing::ShellDriver;
using Strings = std::vector<std::string>;

// Binds every event of a command to a recorder of "Name x,y" lines.
struct EventLog {
    // Entries in the order the engine fires the handlers; moving and input entries carry the point
    // as "x,y" so coordinates can be checked, while the rest are bare names.
    Strings events;
    // Overwrites every handler of f with a recorder, so a test that needs a handler to do more
    // must reassign it after bind; anything set before bind is lost.
    void bind(TFunction& f) {
        // Indexed by step position; each lambda below copies its own string s, so none of them
        // refers to the loop variable.
        static const char* names[4] = {"One", "Two", "Three", "Four"};
        // Every lambda captures this, so the log must stay alive for as long as the command can
        // still fire events.
        f.OnStart = [this](TFunction&, bool&) { events.push_back("Start"); };
        f.OnSelOne = [this](TFunction&, SelBackup&, bool&) { events.push_back("SelOne"); };
        f.OnSelTwo = [this](TFunction&, SelBackup&, SelBackup&, bool&) { events.push_back("SelTwo"); };
        f.OnSelThree = [this](TFunction&, SelBackup&, SelBackup&, SelBackup&, bool&) { events.push_back("SelThree"); };
        f.OnDone = [this](TFunction&, SelBackup&, SelBackup&, SelBackup&, bool&) { events.push_back("Done"); };
        f.OnError = [this](TFunction&, SelBackup&, SelBackup&, SelBackup&, bool&) { events.push_back("Error"); };
        f.OnCleanUp = [this](TFunction&, bool&) { events.push_back("CleanUp"); };
        for (int n = 0; n < 4; ++n) {
            std::string s = names[n];
            // OnMoving and OnInput are arrays of four handlers filled by position, so index 0 logs
            // as One and index 3 as Four.
            f.OnMoving[n] = [this, s](TFunction&, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
                events.push_back("Moving" + s + " " + xy(x, y));
            };
            f.OnInput[n] = [this, s](TFunction&, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
                events.push_back("Input" + s + " " + xy(x, y));
            };
        }
    }
    // %g drops a zero fraction, so click_at(1, 1) logs "1,1" and a move to 1.5, 1.5 logs
    // "1.5,1.5".
    static std::string xy(double x, double y) { return strprintf("%g,%g", x, y); }
    // Only the events whose name starts with the prefix.
    Strings only(std::string_view prefix) const {
        Strings out;
        // rfind anchored at position 0 can only match at the start, so this is a starts-with test:
        // only("Done") keeps "Done" and drops "SelOne".
        for (const auto& e : events)
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }
};

// Drives a command to its end: pick steps get a click and Esc, point steps a click.
void drive_to_end(ShellDriver& d, int limit = 20) {
    // Stops when the stack empties or after limit rounds, so a flow that never ends fails its
    // expectations instead of hanging; i doubles as the coordinate, so round 3 works at 3,3.
    for (int i = 0; i < limit && d.top(); ++i) {
        // An active selection means a pick step is waiting: the click picks, Esc ends the picking,
        // and the move lets the pick complete, which other tests show happens only on the next
        // move.
        if (d.ctx.active_selection) {
            d.click_at(i, i);
            d.esc();
            d.move(i, i);
        } else {
            d.click_at(i, i);
        }
    }
}

// Walks a two-point repeatable command from its typed name to its end, checking the event order,
// the prompts, the state left behind and the tool-button sets sent to the reporter.
TEST(Engine, LineTranscript) {
    ShellDriver d;
    TFunction& line = d.add({.name = "Line", .flow = fMoveMove, .changed_when_done = true, .repeat = true});
    EventLog log;
    log.bind(line);
    // The lower-case name starts Line, and the command box shows it in upper case.
    d.line("line");
    EXPECT_EQ(d.top(), &line);
    EXPECT_TRUE(d.ctx.command_box.active);
    EXPECT_EQ(d.ctx.command_box.command_text, "LINE");
    // The step fires MovingOne at the cursor's starting point 0,0 as soon as it begins, then the
    // click moves to 1,1 before InputOne.
    d.click_at(1, 1);
    // The new point step gets the clicked point as its first move.
    EXPECT_EQ(log.events, (Strings{"Start", "MovingOne 0,0", "MovingOne 1,1", "InputOne 1,1", "MovingTwo 1,1"}));
    // This move adds more MovingTwo entries; the checks that follow read only the inputs and the
    // last event, so they don't depend on it.
    d.move(1.5, 1.5);
    d.click_at(2, 2);
    EXPECT_EQ(d.prompts(), (Strings{"Line", "Enter a point, <ESC> to cancel: ", "Second point, <ESC> to cancel: ",
                                    "Done", "Command: "}));
    EXPECT_EQ(log.only("Input"), (Strings{"InputOne 1,1", "InputTwo 2,2"}));
    EXPECT_EQ(log.events.back(), "CleanUp");
    EXPECT_EQ(d.top(), nullptr);
    // changed_when_done marks the drawing modified once the done step runs.
    EXPECT_TRUE(d.ctx.modified);
    EXPECT_FALSE(d.ctx.command_box.active);
    // repeat makes this the command that a click with nothing running restarts, as
    // RepeatAndTheCommandBox checks.
    EXPECT_EQ(d.ctx.last_repeatable, "LINE");
    EXPECT_EQ(d.reporter.texts("icons"), (Strings{"0", "7"})) << "run set, then the main set";
}

// For each step flow, checks which handlers fire and in what order when drive_to_end pushes the
// command through.
TEST(Engine, EveryFlowRunsItsSteps) {
    struct Case {
        TMoveEnumType flow;
        Strings events;
    };
    // fMacroMove runs point step two twice before step one, unlike the in-order point flows;
    // fResize picks one set and then takes one point.
    const Case cases[] = {
        {fDone, {"Start", "Done", "CleanUp"}},
        {fMove, {"Start", "MovingOne", "InputOne", "Done", "CleanUp"}},
        {fMoveMoveMoveMove,
         {"Start", "MovingOne", "InputOne", "MovingTwo", "InputTwo", "MovingThree", "InputThree", "MovingFour",
          "InputFour", "Done", "CleanUp"}},
        {fSel, {"Start", "SelOne", "Done", "CleanUp"}},
        {rSelMoveMove, {"Start", "SelOne", "MovingOne", "InputOne", "MovingTwo", "InputTwo", "Done", "CleanUp"}},
        {rSelSelSel, {"Start", "SelOne", "SelTwo", "SelThree", "Done", "CleanUp"}},
        {fMacroMove,
         {"Start", "MovingTwo", "InputTwo", "MovingTwo", "InputTwo", "MovingOne", "InputOne", "Done", "CleanUp"}},
        {fResize, {"Start", "SelOne", "MovingOne", "InputOne", "Done", "CleanUp"}},
    };
    for (const auto& c : cases) {
        ShellDriver d;
        // All three pick kinds are set even for flows without picks; the fDone and fMove cases
        // show such flows ignore them.
        TFunction& f = d.add({.name = "Probe", .flow = c.flow, .sel_one = fSelectObj, .sel_two = fSelectObj,
                              .sel_three = fSelectObj});
        EventLog log;
        log.bind(f);
        d.line("probe");
        drive_to_end(d);
        Strings names;
        // Strips the coordinates so "MovingOne 3,3" becomes "MovingOne"; for a bare name find
        // returns npos and substr keeps the whole string.
        for (const auto& e : log.events) names.push_back(e.substr(0, e.find(' ')));
        // Moves between clicks repeat the moving events; keep the first of each run.
        Strings steps;
        // A step visited twice in a row with nothing between would collapse to one entry too; the
        // fMacroMove case keeps both MovingTwo runs only because InputTwo separates them.
        for (const auto& n : names)
            if (steps.empty() || steps.back() != n) steps.push_back(n);
        EXPECT_EQ(steps, c.events) << "flow " << c.flow;
        EXPECT_EQ(d.top(), nullptr) << "flow " << c.flow;
        EXPECT_EQ(d.prompts().back(), "Command: ");
    }
}

// Presses Esc at the point step of a pick-then-point command and checks how the recovery value set
// by OnError steers it: 0 cancels and restores the pick, 1 and 2 go on to the done step and keep
// the record, 3 ends with only the command prompt and restores nothing.
TEST(Engine, EscAtAPointStepByRecovery) {
    struct Case {
        int recovery;
        Strings prompts_after_esc;
        bool done_fired;
        bool record_current;
        bool modified;
    };
    const Case cases[] = {
        {0, {"*Cancel*", "Command: "}, false, false, false},
        {1, {"Done", "Command: "}, true, true, true},
        {2, {"Done", "Command: "}, true, true, true},  // goes on with the done step
        {3, {"Command: "}, false, false, false},
    };
    for (const auto& c : cases) {
        ShellDriver d;
        TFunction& f = d.add({.name = "Move", .flow = fSelMove, .sel_one = fSelectObj, .changed_when_done = true});
        EventLog log;
        log.bind(f);
        // Replaces the bound OnError so it both logs and writes recovery on the command; the
        // outcome depends on the value the handler leaves there.
        f.OnError = [&, r = c.recovery](TFunction& s, SelBackup&, SelBackup&, SelBackup&, bool&) {
            log.events.push_back("Error");
            s.recovery = static_cast<std::uint8_t>(r);
        };
        d.line("move");
        d.click_at(1, 1);  // pick
        d.esc();           // end picking
        d.move(2, 2);      // the pick completes
        ASSERT_EQ(d.top(), &f);
        // Clearing the transcript leaves only what the Esc prints.
        d.clear_transcript();
        d.esc();
        EXPECT_EQ(d.prompts(), c.prompts_after_esc) << "recovery " << c.recovery;
        EXPECT_EQ(log.only("Done").size(), c.done_fired ? 1u : 0u) << "recovery " << c.recovery;
        EXPECT_EQ(d.ctx.undo_record != nullptr, c.record_current) << "recovery " << c.recovery;
        EXPECT_EQ(d.ctx.modified, c.modified) << "recovery " << c.recovery;
        EXPECT_EQ(log.events.back(), "CleanUp");
        EXPECT_EQ(d.top(), nullptr);
        // Only the cancel case, recovery 0, replays the pick's record and deletes its items.
        bool restored = d.log.has("undo record of set1 mode 2");
        EXPECT_EQ(restored, c.recovery == 0) << "recovery " << c.recovery;
        if (c.recovery == 0) {
            EXPECT_TRUE(d.log.has("delete items set1 mode 2"));
        }
    }
}

// An unprocessed key listed in accel_keys acts as a click at the cursor, while a processed one
// advances the step with no input event, even with error set.
TEST(Engine, AcceleratorsAndTypedInput) {
    ShellDriver d;
    TFunction& f = d.add({.name = "Poly", .flow = fMoveMove});
    EventLog log;
    log.bind(f);
    d.accel_keys = "LC";
    f.OnAccelOne = [&](TFunction&, char& key, bool& processed, bool& error) {
        log.events.push_back(std::string("AccelOne ") + key);
        if (key == 'L') {
            processed = true;
            error = true;  // ignored: the key was processed
        }
    };
    d.line("poly");
    d.move(1, 1);
    d.key('c');  // not processed: acts as a click at the cursor
    EXPECT_EQ(log.only("InputOne"), (Strings{"InputOne 1,1"}));
    EXPECT_EQ(d.top()->step_state, step::kPointTwo);

    ShellDriver d2;
    TFunction& g = d2.add({.name = "Poly", .flow = fMoveMove});
    EventLog log2;
    log2.bind(g);
    // Copies the handler, whose lambda captured log by reference, so its AccelOne entries land in
    // the first log rather than log2.
    g.OnAccelOne = f.OnAccelOne;
    d2.accel_keys = "L";
    d2.line("poly");
    // The handler compares with 'L' and still counts the typed 'l' as processed, so the key
    // reaches it in upper case.
    d2.key('l');
    EXPECT_EQ(d2.top(), &g) << "a processed key advances even with Error set";
    EXPECT_EQ(g.step_state, step::kPointTwo);
    EXPECT_TRUE(log2.only("InputOne").empty());
    // The step moved on to point two, so the next move goes to MovingTwo.
    d2.move(3, 3);
    EXPECT_EQ(d2.top(), &g);
    EXPECT_EQ(log2.only("MovingTwo").back(), "MovingTwo 3,3");
}

// Checks what a typed line does at a point step, depending on which handlers are set: numbers,
// comma pairs, space pairs and text that parses as none of these.
TEST(Engine, TypedNumbersAndPoints) {
    struct Case {
        std::string typed;
        bool metric;
        bool single_handler;
        bool typed_handler;
        Strings events;   // after Enter, of the named kinds
        Strings prompts;  // after Enter
    };
    // With metric on, 2.54 reaches the handler as 1, divided by 2.54; with no single-number
    // handler, 3 only moves the cursor to 3,0 and is refused; a comma pair goes to the typed
    // handler, a space pair becomes an ordinary input; the empty line prints and fires nothing.
    const Case cases[] = {
        {"3", false, true, false, {"SingleTwo 3"}, {"Done", "Command: "}},
        {"2.54", true, true, false, {"SingleTwo 1"}, {"Done", "Command: "}},
        {"3", false, false, false, {"MovingTwo 3,0"}, {"Sorry, didn't understand that.", "Second point, <ESC> to cancel: "}},
        {"1.5,2", false, false, true, {"TypedTwo 1.5,2"}, {"Done", "Command: "}},
        {"1.5 2", false, false, false, {"InputTwo 1.5,2"}, {"Done", "Command: "}},
        {"abc", false, true, true, {}, {"Sorry, didn't understand that."}},
        {"1 2 3", false, true, true, {}, {"Sorry, didn't understand that."}},
        {"", false, true, true, {}, {}},
    };
    for (const auto& c : cases) {
        ShellDriver d;
        d.hooks.metric = c.metric;
        TFunction& f = d.add({.name = "Probe", .flow = fMoveMove});
        EventLog log;
        log.bind(f);
        if (c.single_handler)
            f.OnSingleInputTwo = [&](TFunction&, double& v, SelBackup&, SelBackup&, SelBackup&, bool&) {
                log.events.push_back(strprintf("SingleTwo %.6g", v));
            };
        if (c.typed_handler)
            f.OnTypedInputTwo = [&](TFunction&, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
                log.events.push_back("TypedTwo " + EventLog::xy(x, y));
            };
        d.line("probe");
        // Clicking 0,0 takes point one; clearing the log and transcript leaves only what the typed
        // line causes at point two.
        d.click_at(0, 0);
        log.events.clear();
        d.clear_transcript();
        d.line(c.typed);
        Strings got;
        // Keeps step-two entries only, dropping anything else the typed line fires, such as Done
        // or CleanUp.
        for (const auto& e : log.events)
            if (e.find("Two") != std::string::npos) got.push_back(e);
        EXPECT_EQ(got, c.events) << "'" << c.typed << "'";
        EXPECT_EQ(d.prompts(), c.prompts) << "'" << c.typed << "'";
        // A case ending at "Command: " finished the command, so no step is left to probe.
        if (!c.prompts.empty() && c.prompts.back() == "Command: ") continue;
        // Still waiting at point two: a move is a move, not a click.
        EXPECT_EQ(f.step_state, step::kPointTwo) << "'" << c.typed << "'";
        log.events.clear();
        d.move(5, 5);
        EXPECT_EQ(log.events, (Strings{"MovingTwo 5,5"})) << "'" << c.typed << "'";
    }
}

// Two ways a pick step fails: the user ends picking with nothing picked, and the record of the
// pick cannot be made.
TEST(Engine, PickFailures) {
    {
        // Picking ends with nothing picked.
        ShellDriver d;
        TFunction& f = d.add({.name = "Erase", .flow = fSel, .sel_one = fSelectObj, .sel_prompts = {"Pick: ", "", ""}});
        EventLog log;
        log.bind(f);
        d.line("erase");
        // At a pick step the engine makes a new selection and makes it the active one while
        // picking goes on.
        EXPECT_EQ(d.ctx.active_selection, d.hooks.last_made);
        d.esc();
        EXPECT_EQ(d.top(), nullptr) << "Esc ends the picking and the step completes at once";
        EXPECT_EQ(d.prompts(), (Strings{"Erase", "Pick: ", "*Cancel*", "Command: "}));
        EXPECT_EQ(log.only("SelOne").size(), 0u);
        // OnError fires instead of OnSelOne; the bound handler leaves recovery alone and the
        // result matches recovery 0 above, a *Cancel* line.
        EXPECT_EQ(log.only("Error").size(), 1u);
    }
    {
        // The record cannot be made: the set is cleared, destroyed and forgotten.
        ShellDriver d;
        d.hooks.fail_backup_of = 1;
        TFunction& f = d.add({.name = "Erase", .flow = fSel, .sel_one = fSelectObj});
        d.line("erase");
        // Click picks an item, Esc ends the picking, and the move lets the pick complete, which is
        // where the record is asked for.
        d.click();
        d.esc();
        d.move(1, 1);
        EXPECT_EQ(d.top(), nullptr);
        EXPECT_TRUE(d.log.has("clear set1 redraw"));
        EXPECT_TRUE(d.log.has("destroy set1"));
        EXPECT_FALSE(d.log.has("delete items set1 mode 2")) << "nothing of this step is left to cancel";
        EXPECT_EQ(f.SelOne.selection, nullptr);
        EXPECT_EQ(d.ctx.active_selection, nullptr);
    }
}

// OnDone setting error cancels through the command's error prompt and restores the pick, without
// calling OnError, and leaves no current record.
TEST(Engine, DoneWithErrorCancelsWithoutOnError) {
    ShellDriver d;
    TFunction& f = d.add({.name = "Join", .flow = fSel, .sel_one = fSelectObj, .error_prompt = "No join"});
    EventLog log;
    log.bind(f);
    f.OnDone = [&](TFunction&, SelBackup&, SelBackup&, SelBackup&, bool& e) {
        log.events.push_back("Done");
        e = true;
    };
    d.line("join");
    drive_to_end(d);
    EXPECT_EQ(log.only("Error").size(), 0u);
    // error_prompt takes the place of *Cancel* on the prompt line.
    EXPECT_EQ(d.prompts(), (Strings{"Join", "No join", "Command: "}));
    EXPECT_TRUE(d.log.has("undo record of set1 mode 2"));
    EXPECT_EQ(d.ctx.undo_record, nullptr);
}

// On commit each pick's record is merged into the first set's record, which becomes the context's
// current record; the next command's record discards and replaces it, and a cancelled command
// leaves it in place.
TEST(Engine, CommitMergesTheRecordsIntoTheCurrentOne) {
    ShellDriver d;
    TFunction& first = d.add({.name = "Copy", .flow = rSelSel, .sel_one = fSelectObj, .sel_two = fSelectObj});
    // This run makes set1 and set2, so the merged record is named after set1.
    d.line("copy");
    drive_to_end(d);
    ASSERT_NE(d.ctx.undo_record, nullptr);
    // Reads back fields of the driver's record type; the cast relies on the driver making the
    // records.
    auto* rec = static_cast<testing::StubBackup*>(d.ctx.undo_record.get());
    EXPECT_EQ(rec->name, "record of set1");
    EXPECT_TRUE(d.log.has("merge record of set2 into record of set1"));
    EXPECT_TRUE(d.log.has("mark set1 1"));
    EXPECT_TRUE(d.log.has("clear set2"));
    EXPECT_EQ(first.SelOne.selection, nullptr);

    // The next command's record replaces it.
    d.log.lines.clear();
    d.line("copy");
    drive_to_end(d);
    EXPECT_TRUE(d.log.has("discard record of set1"));
    EXPECT_EQ(static_cast<testing::StubBackup*>(d.ctx.undo_record.get())->name, "record of set3");

    // A cancel after a pick keeps it: the last command that committed is still the one to undo.
    d.line("copy");
    d.click();
    d.esc();
    d.move(0, 0);  // pick one completes
    d.esc();       // ends the picking of set two
    d.move(0, 0);  // empty pick two: cancel
    EXPECT_EQ(d.top(), nullptr);
    EXPECT_TRUE(d.log.has("undo record of set5 mode 2"));
    ASSERT_NE(d.ctx.undo_record, nullptr);
    EXPECT_EQ(static_cast<testing::StubBackup*>(d.ctx.undo_record.get())->name, "record of set3");
}

TEST(Engine, WorkObjects) {
    // The test only compares these pointers against the hooks' lists.
    object* work = reinterpret_cast<object*>(0x1000);
    object* preview = reinterpret_cast<object*>(0x2000);
    auto make = [&](ShellDriver& d) -> TFunction& {
        TFunction& f = d.add({.name = "Line", .flow = fMove});
        // Captures the pointers by value, so the handler stays valid after make returns.
        f.OnInputOne = [=](TFunction& s, double&, double&, SelBackup&, SelBackup&, SelBackup&, bool&) {
            s.work_object = work;
            s.preview_object = preview;
        };
        return f;
    };
    {
        ShellDriver d;
        make(d);
        d.line("line");
        d.click();
        // On commit the work object is cleared rather than destroyed and listed as created in the
        // record, while the preview is destroyed.
        EXPECT_EQ(d.hooks.cleared, std::vector<object*>{work});
        EXPECT_EQ(d.hooks.destroyed, std::vector<object*>{preview});
        ASSERT_NE(d.ctx.undo_record, nullptr);
        EXPECT_EQ(static_cast<testing::StubBackup*>(d.ctx.undo_record.get())->created, std::vector<object*>{work});
    }
    {
        // A record that cannot take the object: the command is cancelled instead.
        ShellDriver d;
        d.hooks.refuse_backup = true;
        TFunction& f = make(d);
        d.line("line");
        d.click();
        // The preview is destroyed before the work object, and work_object is reset so the command
        // holds nothing after the cancel.
        EXPECT_EQ(d.hooks.destroyed, (std::vector<object*>{preview, work}));
        EXPECT_EQ(d.ctx.undo_record, nullptr);
        EXPECT_EQ(f.work_object, nullptr);
    }
    {
        // Esc before the click: both are destroyed.
        ShellDriver d;
        TFunction& f = make(d);
        // Sets only the work object while moving, so the Esc finds a work object and no preview.
        f.OnMovingOne = [=](TFunction& s, double&, double&, SelBackup&, SelBackup&, SelBackup&, bool&) {
            s.work_object = work;
        };
        d.line("line");
        d.esc();
        EXPECT_EQ(d.hooks.destroyed, std::vector<object*>{work});
        EXPECT_EQ(d.prompts().back(), "Command: ");
    }
}

TEST(Engine, CancelRestoresPointSetsThroughTheirRecord) {
    ShellDriver d;
    // fSelectPoint picks points; its record below replays with mode 0, where the object picks in
    // other tests show mode 2.
    d.add({.name = "MoveVertex", .flow = fSelMove, .sel_one = fSelectPoint});
    d.line("movevertex");
    d.click();
    d.esc();
    d.move(0, 0);
    // Clearing the driver log leaves only the operations the Esc causes, so the list below is
    // exact and in order.
    d.log.lines.clear();
    d.esc();
    // The set goes first, then its record restores the points.
    EXPECT_EQ(d.log.lines, (Strings{"clear set1", "destroy set1", "undo record of set1 mode 0",
                                    "discard record of set1"}));
}

// Forces a cancel right after the first click, before any record of the set exists.
TEST(Engine, CancelLetsGoOfASetThatSavedNothing) {
    ShellDriver d;
    TFunction& f = d.add({.name = "Erase", .flow = fSel, .sel_one = fSelectObj});
    d.line("erase");
    d.click();  // one item picked, no record yet
    // Setting kCancel and dropping the active selection puts the command where a cancel would,
    // without ending picking; the next move runs the cancel.
    f.step_state = step::kCancel;
    d.ctx.active_selection = nullptr;
    d.move(1, 1);
    EXPECT_EQ(d.top(), nullptr);
    EXPECT_FALSE(d.log.has("delete items set1 mode 2")) << "its objects were never saved";
    EXPECT_TRUE(d.log.has("clear set1"));
}

// A handler that sets handled on a set takes that set over: the engine neither clears it nor
// commits its record.
TEST(Engine, HandledSelectionsAreLeftToTheHandler) {
    ShellDriver d;
    TFunction& f = d.add({.name = "Cut", .flow = rSelSel, .sel_one = fSelectObj, .sel_two = fSelectObj});
    int runs = 0;
    // runs lives outside the command, so the second run sees 2 and leaves handled alone.
    f.OnSelTwo = [&](TFunction&, SelBackup& one, SelBackup&, bool&) {
        if (++runs == 1) one.handled = true;  // only the first run takes set one over
    };
    d.line("cut");
    drive_to_end(d);
    EXPECT_FALSE(d.log.has("clear set1"));
    EXPECT_EQ(d.ctx.undo_record, nullptr) << "set one's record is the handler's";
    // The next run starts with the flags clear, so its sets are committed again.
    d.log.lines.clear();
    d.line("cut");
    EXPECT_FALSE(f.SelOne.handled);
    drive_to_end(d);
    EXPECT_TRUE(d.log.has("clear set3"));
    EXPECT_NE(d.ctx.undo_record, nullptr);
}

// Checks the macro input queue at pick steps: a queued selection handle preloads the pick with no
// prompt, an ask entry or a stale handle makes the step ask, and a point entry is left for a point
// reader.
TEST(Engine, QueuedInputAtPickSteps) {
    {
        ShellDriver d;
        testing::StubLog other;
        // A selection outside the command, with its own log, registered under a handle as a macro
        // would do.
        testing::StubSelection queued(d.ctx, other, "macro set");
        queued.items = 2;
        std::int32_t handle = d.ctx.selection_handles.add(&queued);
        TFunction& f = d.add({.name = "Offset", .flow = fSelMove, .sel_one = fSelectObj, .sel_prompts = {"Pick: "}});
        EventLog log;
        log.bind(f);
        d.ctx.input_queue.push_selection(handle);
        d.ctx.input_queue.push_number(0.5);  // for a dialog later on
        d.line("offset");
        EXPECT_TRUE(d.log.has("preload set1 from macro set"));
        EXPECT_EQ(log.only("SelOne").size(), 1u) << "picked without asking";
        EXPECT_EQ(d.ctx.active_selection, nullptr);
        // The pick step printed no prompt; the command went straight on to its point step.
        EXPECT_EQ(d.prompts(), (Strings{"Offset", "Enter a point, <ESC> to cancel: "}));
        EXPECT_EQ(d.ctx.input_queue.size(), 1u) << "the number waits for its reader";
        d.click();
        EXPECT_TRUE(d.ctx.input_queue.empty()) << "the queue empties with the command stack";
    }
    {
        // An ask-the-user entry makes the step ask although more entries follow; a
        // handle of a set that is gone is asked for as well.
        for (bool stale : {false, true}) {
            ShellDriver d;
            testing::StubLog other;
            // Held in a unique_ptr so the stale case can free it after removing its handle,
            // leaving a handle that names nothing.
            auto queued = std::make_unique<testing::StubSelection>(d.ctx, other, "macro set");
            queued->items = 1;
            std::int32_t handle = d.ctx.selection_handles.add(queued.get());
            if (stale) {
                d.ctx.selection_handles.remove(queued.get());
                queued.reset();
                d.ctx.input_queue.push_selection(handle);
            } else {
                d.ctx.input_queue.push_ask();
                d.ctx.input_queue.push_selection(handle);
            }
            d.add({.name = "Offset", .flow = fSelMove, .sel_one = fSelectObj, .sel_prompts = {"Pick: "}});
            d.line("offset");
            EXPECT_EQ(d.ctx.active_selection, d.hooks.last_made) << "stale " << stale;
            EXPECT_EQ(d.prompts().back(), "Pick: ");
            // The ask entry is consumed while the handle behind it stays queued; the stale handle
            // is consumed.
            EXPECT_EQ(d.ctx.input_queue.size(), stale ? 0u : 1u);
        }
    }
    {
        // A point entry at a pick step stays queued and is never taken as a set.
        ShellDriver d;
        d.ctx.input_queue.push_point(1, 2);
        d.add({.name = "Offset", .flow = fSelMove, .sel_one = fSelectObj});
        d.line("offset");
        EXPECT_EQ(d.ctx.active_selection, d.hooks.last_made);
        EXPECT_EQ(d.ctx.input_queue.size(), 1u);
    }
}

// Pops one entry per call: text comes back with ok set, a point moves the snapped cursor, an ask
// entry returns not ok, a live handle returns its selection, an unregistered handle is taken but
// not ok, and an empty queue returns not taken.
TEST(Engine, PopMacroInput) {
    ShellDriver d;
    testing::StubLog other;
    testing::StubSelection s(d.ctx, other, "s");
    d.ctx.input_queue.push_text("hello");
    d.ctx.input_queue.push_point(3, 4);
    d.ctx.input_queue.push_ask();
    d.ctx.input_queue.push_selection(d.ctx.selection_handles.add(&s));
    // 999 was never registered, so this entry names no selection.
    d.ctx.input_queue.push_selection(999);
    MacroInput a = pop_macro_input(d.ctx);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.text, "hello");
    // The point entry sets the snapped cursor instead of filling text.
    EXPECT_TRUE(pop_macro_input(d.ctx).ok);
    EXPECT_EQ(d.ctx.snapped_cursor.x, 3);
    EXPECT_EQ(d.ctx.snapped_cursor.y, 4);
    EXPECT_FALSE(pop_macro_input(d.ctx).ok);
    EXPECT_EQ(pop_macro_input(d.ctx).selection, &s);
    MacroInput bad = pop_macro_input(d.ctx);
    EXPECT_TRUE(bad.taken);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.selection, nullptr);
    EXPECT_FALSE(pop_macro_input(d.ctx).taken);
}

// A command started from another's handler runs on top and quietly: no prompts, no tool-button
// change, the box keeps the outer name; when it ends the outer resumes at the step it had reached.
TEST(Engine, NestedCommandsRunQuiet) {
    ShellDriver d;
    TFunction& inner = d.add({.name = "Zoom", .flow = fMove});
    TFunction& outer = d.add({.name = "Poly", .flow = fMoveMove});
    EventLog outer_log, inner_log;
    outer_log.bind(outer);
    inner_log.bind(inner);
    outer.OnInputOne = [&](TFunction&, double& x, double& y, SelBackup&, SelBackup&, SelBackup&, bool&) {
        outer_log.events.push_back("InputOne " + EventLog::xy(x, y));
        // Pushes inner while outer's OnInputOne is still running.
        start_command(d.ctx, inner);
    };
    d.line("poly");
    d.click_at(1, 1);
    EXPECT_EQ(d.top(), &inner);
    EXPECT_TRUE(inner.quiet);
    // The outer command reached its next step but does not run it while the inner is on top.
    EXPECT_EQ(outer.step_state, step::kPointTwo);
    EXPECT_TRUE(outer_log.only("MovingTwo").empty());
    d.clear_transcript();
    d.click_at(2, 2);  // the inner command's point
    EXPECT_EQ(inner_log.only("InputOne"), (Strings{"InputOne 2,2"}));
    EXPECT_EQ(d.top(), &outer);
    EXPECT_TRUE(d.prompts().empty()) << "a quiet command shows nothing";
    EXPECT_TRUE(d.reporter.texts("icons").empty()) << "and leaves the tool buttons";
    EXPECT_TRUE(d.ctx.command_box.active);
    EXPECT_EQ(d.ctx.command_box.command_text, "POLY");
    // Only once inner is gone does a move reach the outer's step two and its prompt appear.
    d.move(3, 3);
    EXPECT_EQ(outer_log.only("MovingTwo"), (Strings{"MovingTwo 3,3"}));
    EXPECT_EQ(d.prompts(), (Strings{"Second point, <ESC> to cancel: "}));
    d.click();
    EXPECT_EQ(d.top(), nullptr);
}

// start_command refuses a command already on the stack by returning false, and the run in progress
// goes on normally.
TEST(Engine, ACommandRunningAlreadyIsNotStartedAgain) {
    ShellDriver d;
    TFunction& m = d.add({.name = "Macro", .flow = fMove});
    bool again = true;
    m.OnInputOne = [&](TFunction& s, double&, double&, SelBackup&, SelBackup&, SelBackup&, bool&) {
        again = start_command(d.ctx, s);
    };
    d.line("macro");
    d.click();
    EXPECT_FALSE(again);
    EXPECT_EQ(d.top(), nullptr) << "the run in progress went on to its end";
    EXPECT_EQ(d.prompts().back(), "Command: ");
}

// A click with nothing running restarts the last repeatable command and that click becomes its
// first point; a non-repeatable command does not change what is repeated.
TEST(Engine, RepeatAndTheCommandBox) {
    ShellDriver d;
    TFunction& line = d.add({.name = "Line", .flow = fMove, .repeat = true});
    d.add({.name = "Zoom", .flow = fDone});
    EventLog log;
    log.bind(line);
    // No repeatable command has run yet, so the click starts nothing.
    d.click_at(5, 5);  // nothing to repeat yet
    EXPECT_EQ(d.top(), nullptr);
    EXPECT_TRUE(log.events.empty());
    d.line("LINE");
    d.click_at(1, 1);
    EXPECT_EQ(d.ctx.last_repeatable, "LINE");
    // Zoom has no repeat flag and ends at once.
    d.line("zoom");
    EXPECT_EQ(d.ctx.command_box.command_text, "LINE") << "the box goes on showing what a click restarts";
    log.events.clear();
    d.click_at(4, 4);  // restarts Line, and the same click is its first point
    EXPECT_EQ(log.only("InputOne"), (Strings{"InputOne 4,4"}));
    d.line("lin");
    // The prompt after an unknown name has no trailing space, unlike "Command: " elsewhere; "lin"
    // is not taken as a prefix of LINE.
    EXPECT_EQ(d.prompts().back(), "Command:");
    EXPECT_EQ(d.prompts()[d.prompts().size() - 2], "Unknown Function");
}

// Recovery 2 set on Esc moves the command on to its next step instead of ending it.
TEST(Engine, RecoveryTwoGoesOnAfterEsc) {
    ShellDriver d;
    TFunction& f = d.add({.name = "Poly", .flow = fMoveMoveMove});
    EventLog log;
    log.bind(f);
    f.OnError = [&](TFunction& s, SelBackup&, SelBackup&, SelBackup&, bool&) { s.recovery = 2; };
    d.line("poly");
    d.esc();
    EXPECT_EQ(f.step_state, step::kPointTwo);
    // A handler's error with recovery 2 does not follow the command into the next step.
    f.OnInputTwo = [](TFunction&, double&, double&, SelBackup&, SelBackup&, SelBackup&, bool& e) { e = true; };
    d.click();
    EXPECT_EQ(f.step_state, step::kPointThree);
    EXPECT_EQ(d.top(), &f);
    // The click at point three ends the command normally.
    d.click();
    EXPECT_EQ(d.top(), nullptr);
    EXPECT_EQ(d.prompts().back(), "Command: ");
}

// StopMouseEvent guards nest: mouse_events_stopped stays 1 while any guard lives and returns to 0
// when the outer one goes; while it is set, moves and Esc are dropped.
TEST(Engine, EscAndMovesRespectTheMouseGuard) {
    ShellDriver d;
    TFunction& f = d.add({.name = "Line", .flow = fMoveMove});
    EventLog log;
    log.bind(f);
    d.line("line");
    log.events.clear();
    {
        StopMouseEvent outer(d.ctx);
        {
            StopMouseEvent inner(d.ctx);
        }
        EXPECT_EQ(d.ctx.mouse_events_stopped, 1) << "the inner guard leaves the flag set";
        d.move(7, 7);
        d.esc();
        EXPECT_TRUE(log.events.empty());
        // The dropped move did not even update the raw cursor.
        EXPECT_EQ(d.ctx.raw_cursor.x, 0);
        EXPECT_EQ(d.top(), &f);
    }
    EXPECT_EQ(d.ctx.mouse_events_stopped, 0);
    d.move(7, 7);
    EXPECT_EQ(log.events, (Strings{"MovingOne 7,7"}));

    // Esc with nothing running only sends the cursor again.
    ShellDriver idle;
    idle.move(1, 2);
    idle.esc();
    EXPECT_EQ(idle.top(), nullptr);
    // No prompt is printed for the idle Esc.
    EXPECT_TRUE(idle.prompts().empty());
}

// With a 1.0 grid the raw cursor keeps 2.4 but the input gets the snapped 2,3: 2.4 rounds to 2 and
// 2.6 to 3.
TEST(Engine, SnappedCursorIsWhatClicksDeliver) {
    ShellDriver d;
    d.hooks.snap_grid = 1.0;
    TFunction& f = d.add({.name = "Line", .flow = fMove});
    EventLog log;
    log.bind(f);
    d.line("line");
    d.click_at(2.4, 2.6);
    EXPECT_EQ(d.ctx.raw_cursor.x, 2.4);
    EXPECT_EQ(log.only("InputOne"), (Strings{"InputOne 2,3"}));
}

// While macro_running is set, each idle call replays the cursor into the macro's step two; idle
// returns false once a handler clears the flag.
TEST(Engine, IdleReplaysTheCursorWhileAMacroRuns) {
    ShellDriver d;
    TFunction& f = d.add({.name = "Macro", .flow = fMacroMove});
    int slices = 0;
    f.OnMovingTwo = [&](TFunction& s, double&, double&, SelBackup&, SelBackup&, SelBackup&, bool&) {
        if (++slices == 3) s.macro_running = 0;
    };
    f.OnStart = [](TFunction& s, bool&) { s.macro_running = 1; };
    d.line("macro");
    // Starting the command gave the first slice; the loop gives slices 2 and 3, and the third
    // clears macro_running.
    EXPECT_EQ(slices, 1);
    while (d.idle()) {
    }
    EXPECT_EQ(slices, 3);
    // After the macro stops, idle has nothing to do and reports false.
    EXPECT_FALSE(d.idle());
}

// Each set's chain holds the sets of its own and earlier steps by position, so step n sees the
// sets before it; a missing earlier set stops the chain.
TEST(Engine, SelectionsAreChainedInStepOrder) {
    ShellDriver d;
    TFunction& f = d.add({.name = "Join", .flow = rSelSelSel, .sel_one = fSelectObj, .sel_two = fSelectObj,
                          .sel_three = fSelectPoint});
    d.line("join");
    // All three sets exist right after the start, before any pick.
    SelectType* s1 = f.SelOne.selection.get();
    SelectType* s2 = f.SelTwo.selection.get();
    SelectType* s3 = f.SelThree.selection.get();
    ASSERT_TRUE(s1 && s2 && s3);
    EXPECT_EQ(s1->chain[0], s1);
    EXPECT_EQ(s1->chain[1], nullptr);
    EXPECT_EQ(s2->chain[0], s1);
    EXPECT_EQ(s2->chain[1], s2);
    // s3's chain holds itself at index 2 although it picks points and the others pick objects.
    EXPECT_EQ(s3->chain[2], s3);

    ShellDriver gap;
    TFunction& g = gap.add({.name = "Odd", .flow = fDone, .sel_two = fSelectObj});
    // OnStart ends the run early with recovery 3; the set for step two was made before that and is
    // still there to inspect.
    g.OnStart = [](TFunction& s, bool&) { s.recovery = 3, s.error = true; };
    gap.line("odd");
    EXPECT_EQ(g.SelTwo.selection->chain[0], g.SelTwo.selection.get()) << "chaining stops at a missing set";
}

}  // namespace
}  // namespace kes

namespace kes {
namespace {

// An allocation that fails anywhere in a command (a handler, a pick, the end of picking,
// the done step) ends that command through its cancel path: its pick restored, the reason
// on the prompt line, the window idle and taking commands again.
TEST(Engine, AnAllocationThatFailsEndsTheCommandThroughItsCancel) {
    // The first five places are handlers replaced below; the last two are driver hooks on the set
    // being picked.
    enum Where { start, sel_one, moving, input, done, picking, end_picking };
    struct Case {
        Where where;
        const char* what;
        bool restored;  // there was a pick to restore
    };
    const Case cases[] = {
        {start, "start", false}, {sel_one, "pick handler", true}, {moving, "moving", true},
        {input, "input", true},  {done, "done", true},          {picking, "picking", false},
        {end_picking, "end of picking", false},
    };
    for (const Case& c : cases) {
        // Labels every failure in this iteration with the case name.
        SCOPED_TRACE(c.what);
        ShellDriver d;
        TFunction& f = d.add({.name = "Move", .flow = rSelMoveMove, .sel_one = fSelectObj});
        TFunction& inner = d.add({.name = "Inner", .flow = fMove});
        EventLog log;
        log.bind(f);
        // A generic lambda taking any arguments fits every handler signature it is assigned to.
        auto fail = [](auto&&...) { throw std::bad_alloc(); };
        switch (c.where) {
        case start: f.OnStart = fail; break;
        case sel_one: f.OnSelOne = fail; break;
        case moving: f.OnMovingOne = fail; break;
        case input: f.OnInputOne = fail; break;
        case done: f.OnDone = fail; break;
        default: break;
        }
        d.line("move");
        // For start the throw happens inside d.line, so no input follows.
        if (c.where != start) {
            if (c.where == picking) {
                // The set's next pick runs out of memory.
                d.hooks.last_made->fail_pick = true;
                d.click_at(1, 1);
            } else if (c.where == end_picking) {
                d.click_at(1, 1);
                d.hooks.last_made->fail_end = true;
                d.esc();
            } else {
                // Pick one item, end picking, complete the pick, then click both points; the
                // throwing handler cuts this short wherever it sits.
                d.click_at(1, 1);
                d.esc();
                d.move(2, 2);
                d.click_at(3, 3);
                d.click_at(4, 4);
            }
        }
        EXPECT_EQ(d.top(), nullptr);
        EXPECT_EQ(d.ctx.active_selection, nullptr);
        EXPECT_FALSE(d.ctx.command_box.active) << "the status box shows no command";
        Strings p = d.prompts();
        ASSERT_GE(p.size(), 2u);
        EXPECT_EQ(p[p.size() - 2], "Out of memory");
        EXPECT_EQ(p.back(), "Command: ");
        // Only the handler cases after the pick have a record to replay; start, picking and end of
        // picking have nothing to restore.
        EXPECT_EQ(d.log.has("undo record of set1 mode 2"), c.restored);
        EXPECT_EQ(log.only("CleanUp").size(), 1u);
        // The window goes on: the next command runs.
        d.line("inner");
        EXPECT_EQ(d.top(), &inner);
    }
}

}  // namespace
}  // namespace kes
