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

bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// The legacy reader's view line and grid go to the session's world.
class BatchLegacyView : public LegacyView {
public:
    explicit BatchLegacyView(BatchSession& s) : s_(s) { drawing = &s.drawing; }
    void set_view(double ox, double oy, double scale) override {
        LegacyView::set_view(ox, oy, scale);
        s_.world.set_origin({ox, oy});
    }
    void set_grid(bool on) override { s_.world.set_grid(on); }

private:
    BatchSession& s_;
};

}  // namespace

std::string shown_in_terminal(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    auto escape = [&out](unsigned char c) {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t') || c == 0x7F) escape(c);
            else out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A whole UTF-8 sequence is one character; a C1 one (C2 80 to C2 9F) is escaped.
        const std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        bool whole = n > 0 && i + n <= text.size();
        for (std::size_t k = 1; whole && k < n; ++k) whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (whole && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            escape(static_cast<unsigned char>(text[i + 1]));
        } else if (whole) {
            out.append(text.substr(i, n));
        } else {
            // A stray byte: one of 80 to 9F is C1 to a terminal that reads bytes.
            if (c <= 0x9F) escape(c);
            else out += static_cast<char>(c);
            i += 1;
            continue;
        }
        i += n;
    }
    return out;
}

void BatchReporter::put(const char* kind, std::string_view text, bool answered_no) {
    if (session) {
        // Once a command of the run has failed, nothing it says as it ends comes after its
        // reason.
        if (session->command_has_failed()) return;
        session->answered_no = answered_no;
    }
    say(kind, shown_in_terminal(text));
}

void BatchReporter::refuse(std::string_view reason, Shown how) {
    put(how == Shown::error ? "error" : how == Shown::message ? "message" : "prompt", reason);
    if (session) session->command_refused();
}

bool BatchReporter::ask_yes_no(std::string_view t) {
    unanswered_question_ = yes_no_answers.empty() && for_received;
    if (unanswered_question_) {
        refuse("No answer given for: " + std::string(t), Shown::error);
        return false;
    }
    bool yes = true;
    if (!yes_no_answers.empty()) {
        yes = yes_no_answers.front();
        yes_no_answers.pop_front();
    }
    put(yes ? "ask (yes)" : "ask (no)", t, !yes);
    return yes;
}

int BatchReporter::choose_from_list(std::string_view caption, const std::vector<std::string>&, int) {
    unanswered(caption);
    return 0;
}

bool BatchReporter::edit_fields(FieldForm& form) {
    unanswered(form.caption);
    return false;
}

std::optional<std::filesystem::path> BatchReporter::choose_file(const FileRequest& request) {
    const std::string_view title = request.title.empty() ? std::string_view("file dialog") : std::string_view(request.title);
    if (session) {
        std::filesystem::path queued;
        if (Queued q = queued_file(session->shell, request, queued); q != Queued::ask)
            return q == Queued::taken ? std::optional(queued) : std::nullopt;
    }
    unanswered(title);
    return std::nullopt;
}

void BatchReporter::unanswered(std::string_view what) {
    refuse("No scripted input left for: " + std::string(what), Shown::error);
}

// Nobody can fill in the pickers, the layer editor or the name dialog without a window:
// each says so and answers Cancel, as the other unscripted dialogs of a batch run do.
bool BatchAttributeDialogs::unanswered(std::string_view caption) {
    session_.reporter.refuse("No scripted input left for: " + std::string(caption), Shown::error);
    return false;
}
// What a macro queued has answered them before they come here.
bool BatchAttributeDialogs::run_chooser(ChooserForm& form) { return unanswered(form.caption()); }
bool BatchAttributeDialogs::run_layers(LayerEditSession&) { return unanswered("Set/Edit Layers"); }
bool BatchAttributeDialogs::run_block_dialog(BlockDialogForm& form) { return unanswered(form.caption()); }

bool BatchSeamDialog::run_seam_dialog(SeamAllowanceForm&) {
    const std::string caption = "Seam Allowance";
    session_.reporter.refuse("No scripted input left for: " + caption, Shown::error);
    return false;
}

void BatchDocument::discard_undo_record() { kes::discard_undo_record(s_.shell); }

BatchSnap::BatchSnap(BatchSession& s, HeadlessView& v) : s_(s), v_(v), view_(s.drawing) {
    // The window starts as a new program does; the session keeps what it had.
    GlobalArray& g = s.state.global;
    const std::string name = g.file_name;
    const std::filesystem::path drawing_folder = g.drawing_folder, install = g.install_folder, start = g.startup_folder;
    const auto layers = g.layers;
    const int colour = s.drawing.current_colour, pattern = s.drawing.current_fill_pattern, line = s.drawing.current_line_type;
    const bool modified = s.drawing.modified, shell_modified = s.shell.modified;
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
    s.shell.drawing_hooks = this;
}

BatchSnap::~BatchSnap() {
    if (s_.shell.drawing_hooks == this) s_.shell.drawing_hooks = nullptr;
}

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
    window_->grid_spacing = v_.grid_spacing;
    window_->snap_distances = v_.snap_distances;
    return *window_->snap_mode();
}

XY BatchSnap::snap_cursor(XY raw, bool& found) {
    XY q = raw;
    found = mode().snap_point(raw, q) == 1;
    return q;
}

bool BatchSnap::snap_takes_click() { return mode().click_hook() == 0; }

bool BatchSnap::metric_units() const { return is_metric_units(s_.state.units()); }

void BatchSnap::destroy_object(object* o) {
    if (o) kes::destroy_object(s_.drawing, o);
}

void BatchSnap::clear_temporary(object* o) {
    if (o) o->clear_temporary();
}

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
    commands_.env().headless_view = &view_;
    commands_.installer()(modules_);
    // The file commands replace the general module's stand-ins, so they come after it.
    files_.install(modules_);
    refuse_what_is_missing();
    modules_.register_all(s.shell.registry);
    if (auto* r = dynamic_cast<BatchReporter*>(&s.reporter)) r->session = &s;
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

void BatchCommands::refuse(const char* name, std::string reason, Shown how) {
    TFunction* f = nullptr;
    for (CommandModule* m : {&modules_.general(), &modules_.draft(), &modules_.advanced(), &modules_.layout()})
        if (!f) f = m->find(name);
    if (!f) return;
    f->OnStart = [this, reason = std::move(reason), how](TFunction&, bool& error) {
        session_.reporter.refuse(reason, how);
        error = true;
    };
}

void BatchCommands::refuse_what_is_missing() {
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
    refuse("Text", "Can't draw text.  No font files (*.CHR) available.", Shown::message);
    for (const char* name : {"ChangeFont", "Font"}) refuse(name, "No font files (*.CHR) available.", Shown::message);
}

BatchCommands::~BatchCommands() {
    if (auto* r = dynamic_cast<BatchReporter*>(&session_.reporter); r && r->session == &session_) r->session = nullptr;
    // Nothing may go on pointing at the commands once they are gone.
    while (TFunction* f = current_command(session_.shell)) end_command(session_.shell, *f);
    session_.shell.registry.clear();
    session_.world.legacy_reader = nullptr;
    session_.menu_item = nullptr;
}

}  // namespace kes
