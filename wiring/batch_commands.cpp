/*
 * Runs the window's command library in a batch session, answering the user's part from scripted
 * input. File dialogs, choosers, the block-name dialog and the seam dialog each peek at the
 * session shell's input queue and pop an entry of the kind they need. A wrong kind is popped and
 * refused; an empty queue is refused as unanswered. Each refusal goes through BatchReporter, which
 * tells the session that the running command failed. BatchSnap borrows a MyDrawWindow only for its
 * snap modes. BatchCommands hooks itself into the session when built and undoes those hooks when
 * destroyed.
 */
#include "wiring/batch_commands.h"

#include <cctype>
#include <cmath>

#include "files/legacy_reader.h"
#include "model/lengths.h"
#include "model/object.h"
#include "macro/query_builtins.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "shell/dialogs.h"
#include "shell/engine.h"
#include "shell/main_controller.h"
#include "shell/snap.h"

namespace kes {

namespace {

// Compares without regard to case, byte by byte, so "Close" equals "CLOSE" but "Close" and
// "Closed" differ at once on length.
bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// The legacy reader's view line and grid go to the session's world.
class BatchLegacyView : public LegacyView {
public:
    // Pointing the base class's drawing at the session's drawing makes the reader fill that
    // drawing.
    explicit BatchLegacyView(BatchSession& s) : s_(s) { drawing = &s.drawing; }
    void set_view(double ox, double oy, double scale) override {
        // The base version runs first so the reader keeps its own view values; the world takes
        // only the origin, and the scale goes no further than the base.
        LegacyView::set_view(ox, oy, scale);
        s_.world.set_origin({ox, oy});
    }
    void set_grid(bool on) override { s_.world.set_grid(on); }

private:
    BatchSession& s_;
};

}  // namespace

// The failure check comes before answered_no is set, so a dropped line leaves the session's
// last-answer flag as it was.
void BatchReporter::put(const char* kind, std::string_view text, bool answered_no) {
    if (session) {
        // Once a command of the run has failed, nothing it says as it ends comes after its
        // reason.
        if (session->command_has_failed()) return;
        // Ordinary lines pass false, so answered_no tells only whether the most recent line said
        // was a No answer.
        session->answered_no = answered_no;
    }
    say(kind, text);
}

void BatchReporter::refuse(std::string_view reason, Shown how) {
    // Shown::error gives the kind "error", Shown::message gives "message", and any other value
    // gives "prompt".
    put(how == Shown::error ? "error" : how == Shown::message ? "message" : "prompt", reason);
    // The reason is said before the session records the refusal.
    if (session) session->command_refused();
}

// Queued answers are used first in, first out, and an empty queue answers yes. With {false, true}
// queued, the first question gets No, the second Yes, and the third Yes by default.
bool BatchReporter::ask_yes_no(std::string_view t) {
    bool yes = true;
    if (!yes_no_answers.empty()) {
        yes = yes_no_answers.front();
        yes_no_answers.pop_front();
    }
    // !yes is passed as answered_no, so the session sees a No as the last line said.
    put(yes ? "ask (yes)" : "ask (no)", t, !yes);
    return yes;
}

// A list never takes a scripted answer: it is refused as unanswered and returns item 0.
int BatchReporter::choose_from_list(std::string_view caption, const std::vector<std::string>&, int) {
    unanswered(caption);
    return 0;
}

// Returning false cancels the field form after the refusal.
bool BatchReporter::edit_fields(FieldForm& form) {
    unanswered(form.caption);
    return false;
}

// An empty request title is named "file dialog" in the messages. A queued text is checked as a
// file name, a queued point is used up and refused, and anything else is refused as unanswered.
std::optional<std::filesystem::path> BatchReporter::choose_file(const FileRequest& request) {
    const std::string_view title = request.title.empty() ? std::string_view("file dialog") : std::string_view(request.title);
    // A file dialog takes a queued text as the file chosen.
    if (session) {
        // front() only looks at the head entry. An entry that is neither text nor point stays
        // queued and leads to the unanswered refusal below.
        const PassToFuncType* head = session->shell.input_queue.front();
        if (head && head->kind == PassToFuncType::kText) {
            // A text entry that holds no text reads as an empty string, which is_no_file_name then
            // judges.
            const std::string text = session->shell.input_queue.pop()->queued_text.value_or(std::string());
            std::filesystem::path chosen = text;
            // The raw text is checked before any default extension is added.
            if (is_no_file_name(text)) {
                refuse("Not a file name for " + std::string(title) + ": " + text, Shown::error);
                return std::nullopt;
            }
            // The extension is added only when the name has none: "pattern" with default_ext "ext"
            // becomes "pattern.ext", and "pattern.txt" stays as it is.
            if (!request.default_ext.empty() && !chosen.has_extension()) chosen += "." + request.default_ext;
            // A folder of that name is no file either: a window's dialog opens it, never returns it.
            std::error_code ec;
            // A relative name is checked against the request's folder when one is given. Both that
            // path and the name as given are tested below.
            const std::filesystem::path there =
                chosen.is_relative() && !request.folder.empty() ? request.folder / chosen : chosen;
            // Errors go into ec, so a path whose test fails counts as no folder.
            if (std::filesystem::is_directory(there, ec) || std::filesystem::is_directory(chosen, ec)) {
                refuse("Not a file name for " + std::string(title) + ": " + text, Shown::error);
                return std::nullopt;
            }
            // An open dialog gives only a file that is there, as the window's does.
            if (!request.save && request.must_exist && !std::filesystem::exists(there, ec) &&
                !std::filesystem::exists(chosen, ec)) {
                refuse("Error - File not found: " + text, Shown::error);
                return std::nullopt;
            }
            // The caller gets the name with its extension, not the folder-joined path.
            return chosen;
        }
        // The point is popped and only its x value is shown in the refusal.
        if (head && head->kind == PassToFuncType::kPoint) {
            refuse("Not a file name for " + std::string(title) + ": " +
                       format_decimal(session->shell.input_queue.pop()->x), Shown::error);
            return std::nullopt;
        }
    }
    // Reached with no session, an empty queue, or a head entry of any other kind.
    unanswered(title);
    return std::nullopt;
}

// Refused as an error, so the command that asked fails as well.
void BatchReporter::unanswered(std::string_view what) {
    refuse("No scripted input left for: " + std::string(what), Shown::error);
}

// Nobody can fill in the pickers, the layer editor or the name dialog without a window:
// each says so and answers Cancel, as the other unscripted dialogs of a batch run do.
bool BatchAttributeDialogs::unanswered(std::string_view caption) {
    // Returning false is the Cancel answer of each dialog that calls this.
    session_.reporter.refuse("No scripted input left for: " + std::string(caption), Shown::error);
    return false;
}
// A picker takes a queued number, the value of its cell; the name dialog a queued text.
bool BatchAttributeDialogs::run_chooser(ChooserForm& form) {
    CommandInputQueue& queue = session_.shell.input_queue;
    const PassToFuncType* head = queue.front();
    // A text is used up and refused rather than left for a later step.
    if (head && head->kind == PassToFuncType::kText) {
        session_.reporter.refuse(std::string("Not an item of ") + form.caption() + ": " +
                                     queue.pop()->queued_text.value_or(std::string()), Shown::error);
        return false;
    }
    // With nothing queued, or an entry of another kind, nothing is popped.
    if (!head || head->kind != PassToFuncType::kPoint) return unanswered(form.caption());
    const double v = queue.pop()->x;
    // Only whole numbers from 0 up to cell_count − 1 pass; NaN fails too, because every comparison
    // with it is false. With 16 cells, 3 clicks cell 3, while 3.5, −1 and 16 are refused.
    if (!(v >= 0 && v < form.cell_count() && v == static_cast<int>(v))) {
        session_.reporter.refuse(std::string("Not an item of ") + form.caption() + ": " + format_decimal(v),
                                 Shown::error);
        return false;
    }
    // The cast is exact because v was checked to be whole.
    form.click(static_cast<int>(v));
    return true;
}
// The layer editor has no scripted form and is always refused.
bool BatchAttributeDialogs::run_layers(LayerEditSession&) { return unanswered("Set/Edit Layers"); }
// The reverse of run_chooser: a point is used up and refused, and a text becomes the dialog's
// text.
bool BatchAttributeDialogs::run_block_dialog(BlockDialogForm& form) {
    CommandInputQueue& queue = session_.shell.input_queue;
    const PassToFuncType* head = queue.front();
    if (head && head->kind == PassToFuncType::kPoint) {
        session_.reporter.refuse(std::string("Not a text for ") + form.caption() + ": " +
                                     format_decimal(queue.pop()->x), Shown::error);
        return false;
    }
    if (!head || head->kind != PassToFuncType::kText) return unanswered(form.caption());
    // A text entry that holds no text gives an empty name.
    form.text = queue.pop()->queued_text.value_or(std::string());
    return true;
}

// Returns false so each failing step can write return refuse(...).
bool BatchSeamDialog::refuse(std::string text) {
    session_.reporter.refuse(text, Shown::error);
    return false;
}

// Two queue entries are used, in order: the width, then the option. Either one missing, or of the
// wrong kind, ends the dialog with a refusal.
bool BatchSeamDialog::run_seam_dialog(SeamAllowanceForm& form) {
    const std::string caption = "Seam Allowance";
    CommandInputQueue& queue = session_.shell.input_queue;
    // A selection waits for a pick step, and an ask-the-user entry finds nobody here.
    auto value_next = [&queue] {
        const PassToFuncType* head = queue.front();
        return head && (head->kind == PassToFuncType::kPoint || head->kind == PassToFuncType::kText);
    };
    if (!value_next()) return refuse("No scripted input left for: " + caption);
    // The width is popped before it is checked, so a rejected entry is used up.
    std::unique_ptr<PassToFuncType> width = queue.pop();
    // A text is read as the dialog reads what is typed ("3/8", "1 1/4", "5/8in").
    if (width->queued_text && !field_text_number(*width->queued_text))
        return refuse("Not a number for " + caption + ": " + *width->queued_text);
    // The form would read an infinity's text as 0.
    if (!width->queued_text && !std::isfinite(width->x))
        return refuse("Not a number for " + caption + ": " + format_decimal(width->x));
    // The form takes text either way: a queued number is passed through format_decimal.
    form.distance = width->queued_text ? *width->queued_text : format_decimal(width->x);
    if (!value_next()) return refuse("No scripted input left for: " + caption);
    std::unique_ptr<PassToFuncType> choice = queue.pop();
    // Only the numbers 1, 2 and 3 pass; any text, or a value such as 2.5, is refused.
    if (choice->queued_text || !(choice->x == 1 || choice->x == 2 || choice->x == 3))
        return refuse("Not an option of " + caption + ": " +
                      (choice->queued_text ? *choice->queued_text : format_decimal(choice->x)));
    // For example, 2 clicks kDoneClosed.
    form.click_radio(choice->x == 1   ? SeamAllowanceForm::kContinue
                     : choice->x == 2 ? SeamAllowanceForm::kDoneClosed
                                      : SeamAllowanceForm::kDoneOpen);
    return true;
}

// Forwards to the shell-level function on the session's shell.
void BatchDocument::discard_undo_record() { kes::discard_undo_record(s_.shell); }

// The globals, the drawing's current colour, fill and line type and both modified flags are copied
// before MyDrawWindow is built and put back after, because the window's construction starts them
// as for a new program.
BatchSnap::BatchSnap(BatchSession& s, HeadlessView& v) : s_(s), v_(v), view_(s.drawing) {
    // The window starts as a new program does; the session keeps what it had.
    GlobalArray& g = s.state.global;
    const std::string name = g.file_name;
    const std::filesystem::path drawing_folder = g.drawing_folder, install = g.install_folder, start = g.startup_folder;
    const auto layers = g.layers;
    const int colour = s.drawing.current_colour, pattern = s.drawing.current_fill_pattern, line = s.drawing.current_line_type;
    const bool modified = s.drawing.modified, shell_modified = s.shell.modified;
    // view_ is declared before window_, so it exists when the window takes it.
    window_ = std::make_unique<MyDrawWindow>(s.shell, s.drawing, view_);
    g.file_name = name;
    g.drawing_folder = drawing_folder;
    g.install_folder = install;
    g.startup_folder = start;
    g.layers = layers;
    s.drawing.current_colour = colour;
    s.drawing.current_fill_pattern = pattern;
    s.drawing.current_line_type = line;
    s.drawing.modified = modified;
    s.shell.modified = shell_modified;
    // Installed as the shell's drawing hooks only after the restore, so the window's construction
    // never reaches this object through them.
    s.shell.drawing_hooks = this;
}

// Cleared only while it still points here, so hooks installed later by others are kept.
BatchSnap::~BatchSnap() {
    if (s_.shell.drawing_hooks == this) s_.shell.drawing_hooks = nullptr;
}

// A new mode is made only when the headless view's kind differs from the one last installed;
// installed_ starts as off.
SnapType& BatchSnap::mode() {
    if (installed_ != v_.snap) {
        // SnapMode asked for the distances when it chose the mode: they are the view's.
        std::unique_ptr<SnapType> m;
        if (v_.snap == SnapKind::offset) m = std::make_unique<SnapTypeOffset>(*window_);
        else if (v_.snap == SnapKind::measured) m = std::make_unique<SnapTypeMeasuredDist>(*window_);
        else m = make_snap_mode(*window_, v_.snap);
        window_->install_snap_mode(std::move(m));
        installed_ = v_.snap;
    }
    // Copied on every call, so a change to the spacing or the distances applies without installing
    // the mode again.
    window_->grid_spacing = v_.grid_spacing;
    window_->snap_distances = v_.snap_distances;
    return *window_->snap_mode();
}

XY BatchSnap::snap_cursor(XY raw, bool& found) {
    XY q = raw;
    // q starts at raw; the point counts as found only when snap_point returns 1.
    found = mode().snap_point(raw, q) == 1;
    return q;
}

// A click_hook result of 0 means the snap mode takes the click.
bool BatchSnap::snap_takes_click() { return mode().click_hook() == 0; }

bool BatchSnap::metric_units() const { return is_metric_units(s_.state.units()); }

// A null object is ignored.
void BatchSnap::destroy_object(object* o) {
    if (o) kes::destroy_object(s_.drawing, o);
}

void BatchSnap::clear_temporary(object* o) {
    if (o) o->clear_temporary();
}

// Members are built in their declared order: snap_ needs view_, commands_ takes pointers to
// dialogs_ and seam_dialog_, and files_ uses commands_.env().
BatchCommands::BatchCommands(BatchSession& s)
    : poly_menu_(make_poly_menu()),
      session_(s),
      document_(s),
      dialogs_(s),
      seam_dialog_(s),
      view_(s),
      snap_(s, view_),
      commands_({.shell = s.shell,
                 .drawing = s.drawing,
                 .state = s.state,
                 .fonts = nullptr,
                 .screen_device = {},  // no screen: dimension lines keep their stored layout
                 .poly_menu = nullptr,
                 .digitizer = nullptr,
                 .marker_usage = {},
                 .attribute_dialogs = &dialogs_,
                 .seam_dialog = &seam_dialog_}),
      files_(commands_.env(), *this) {
    // Commands then read the batch grid and snap settings through view_.
    commands_.env().headless_view = &view_;
    commands_.installer()(modules_);
    // The file commands replace the general module's stand-ins, so they come after it.
    files_.install(modules_);
    // Runs after both installs, so the names it looks up exist, and before registration in the
    // shell.
    refuse_what_is_missing();
    modules_.register_all(s.shell.registry);
    // Only a BatchReporter is tied to the session; any other reporter is left alone.
    if (auto* r = dynamic_cast<BatchReporter*>(&s.reporter)) r->session = &s;
    // Answers a macro's menu pick while the Poly command runs. Captions are compared without '&'
    // and without regard to case, so "&Close" matches "close". The search is depth first, and the
    // first poly_option match wins.
    s.menu_item = [this](std::string_view text) {
        // the menu is the polyline tool's
        TFunction* running = current_command(session_.shell);
        if (!running || running->Name != "Poly") return false;
        const MenuItem* found = nullptr;
        std::function<void(const MenuItem&)> find = [&](const MenuItem& m) {
            std::string caption;
            for (char c : m.Caption)
                if (c != '&') caption.push_back(c);
            if (!found && m.role == MenuRole::poly_option && same_text(caption, text)) found = &m;
            for (const auto& c : m.items) find(*c);
        };
        find(*poly_menu_);
        if (!found) {
            session_.reporter.refuse("Not an item of " + running->Name + ": " + std::string(text), Shown::error);
            return false;
        }
        // The polyline item's action runs through commands_ when commands_ has it.
        click_poly_item(
            session_.shell, session_.state, *found, [this](MainAction a) { return commands_.has_action(a); },
            [this](MainAction a) { commands_.run_action(a); });
        return true;
    };
    // run_macro runs the function it names; the bare session refuses it.
    s.table = full_builtin_table();
    s.carry_out_macro_calls = true;
    // open_drawing reads the older text format, as in the window.
    s.world.legacy_reader = [&s](const std::filesystem::path& file) {
        BatchLegacyView view(s);
        return read_legacy_drawing(s.drawing, view, file);
    };
}

// Searches the general, draft, advanced and layout modules in that order and uses the first match;
// a name found in none of them is skipped without a word.
void BatchCommands::refuse(const char* name, std::string reason, Shown how) {
    TFunction* f = nullptr;
    for (CommandModule* m : {&modules_.general(), &modules_.draft(), &modules_.advanced(), &modules_.layout()})
        if (!f) f = m->find(name);
    if (!f) return;
    // The new OnStart says the reason and sets error, so the command fails when it starts.
    f->OnStart = [this, reason = std::move(reason), how](TFunction&, bool& error) {
        session_.reporter.refuse(reason, how);
        error = true;
    };
}

void BatchCommands::refuse_what_is_missing() {
    // For example, without("Not available without a window: ", "Zoom") gives "Not available
    // without a window: Zoom".
    const auto without = [](const char* what, const char* name) { return std::string(what) + name; };
    for (const char* name : {"ZoomAll", "ZoomPrevious", "ZoomOut", "ZoomIn", "ZoomCenter", "Zoom", "Pan", "Refresh",
                             "HPGLSettings", "Help", "About", "EditArrow", "Quit"})
        refuse(name, without("Not available without a window: ", name), Shown::error);
    for (const char* name : {"ToggleDigitizer", "DrawAlign", "SetDigitizerOrigin", "ConfigureDigitizer"})
        refuse(name, without("Not available without a tablet: ", name), Shown::error);
    // Refused at once, before any pick: nothing could be printed afterwards.
    for (const char* name : {"Print", "PrintAll", "SelPrint", "PrintRegion", "TogglePrintArea", "SetPrintArea",
                             "PrintPrintArea", "PrintSetup", "PrintMarker", "MarkerReport", "PrintMarkerReport"})
        refuse(name, "Printing is not available.", Shown::prompt);
    // Text gets its own message, apart from the two font commands below.
    refuse("Text", "Can't draw text.  No font files (*.CHR) available.", Shown::message);
    for (const char* name : {"ChangeFont", "Font"}) refuse(name, "No font files (*.CHR) available.", Shown::message);
}

BatchCommands::~BatchCommands() {
    // The reporter's session is cleared only if it still points at this session.
    if (auto* r = dynamic_cast<BatchReporter*>(&session_.reporter); r && r->session == &session_) r->session = nullptr;
    // Nothing may go on pointing at the commands once they are gone.
    while (TFunction* f = current_command(session_.shell)) end_command(session_.shell, *f);
    // The registry's entries came from modules_, which is destroyed with this object.
    session_.shell.registry.clear();
    session_.world.legacy_reader = nullptr;
    session_.menu_item = nullptr;
}

}  // namespace kes
