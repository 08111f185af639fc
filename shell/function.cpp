/*
 * Builds each command's step table from a fixed row per flow, wraps every event of a TFunction so
 * that an unbound event does nothing, and resolves prompts against their defaults. Command
 * definitions are copied into components owned by a CommandModule. A CommandRegistry then holds
 * pointers to those components in module order and looks commands up by upper-cased name, skipping
 * any without bound handlers. Create fires OnCreate before Init, so a flow set by that handler is
 * the one whose row gets written.
 */
#include "shell/function.h"

#include <cctype>

namespace kes {

namespace {

// One flow's step codes in the order they are written into the table; entries holds at most
// kStepTableSize codes, and fResize fills all 9.
struct Row {
    int flow;
    std::initializer_list<int> entries;
};

// Indexed directly by flow value, so rows must stay in enum order from fDone (0) to fResize (12);
// fResize, for example, lists kDone (12) three times among its pick and point steps.
const Row kRows[] = {
    {fDone, {12}},
    {fMove, {4, 12}},
    {fMoveMove, {4, 6, 12}},
    {fMoveMoveMove, {4, 6, 8, 12}},
    {fMoveMoveMoveMove, {4, 6, 8, 10, 12}},
    {fSel, {2, 12}},
    {fSelMove, {2, 4, 12}},
    {rSelMoveMove, {2, 4, 6, 12}},
    {rSelMoveMoveMove, {2, 4, 6, 8, 12}},
    {rSelSel, {2, 16, 12}},
    {rSelSelSel, {2, 16, 17, 12}},
    {fMacroMove, {6, 6, 4, 12, 13}},
    {fResize, {2, 4, 12, 6, 4, 12, 8, 10, 12}},
};

}  // namespace

// Any flow outside 1 to 12, negatives included, is replaced by fDone, so kRows is never read out
// of range; t{} zero-fills the entries the row does not reach.
StepTable step_table_for(int flow) {
    if (flow < 1 || flow > 12) flow = fDone;
    StepTable t{};
    int i = 0;
    for (int e : kRows[flow].entries) t[static_cast<size_t>(i++)] = static_cast<std::int8_t>(e);
    return t;
}

// When value is neither "*" nor empty, the returned view points into it, so it lives only as long
// as the caller's string.
std::string_view effective_prompt(const std::string& value, std::string_view default_text) {
    if (value == "*") return {};
    if (value.empty()) return default_text;
    return value;
}

// Casting to unsigned char keeps std::toupper defined for bytes above 127.
std::string upper_case(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

TFunction::~TFunction() = default;

void TFunction::Create() {
    if (OnCreate) OnCreate(*this);
    Init();
}

// Resets only the per-run step state; scratch, sel and macro_runs carry over between runs, and
// step_state starts at kStart (3).
void TFunction::Init() {
    write_row(Flow);
    step_state = step::kStart;
    step_index = 0;
    recovery = 0;
    nothing_to_do = false;
    failed = false;
    refused = false;
    work_object = nullptr;
    preview_object = nullptr;
    step_entry_pending = false;
}

// error is cleared before OnStart, so a true value afterwards can only come from the handler.
void TFunction::Start() {
    error = false;
    if (OnStart) OnStart(*this, error);
}

void TFunction::CleanUp() {
    if (OnCleanUp) OnCleanUp(*this, error);
}

void TFunction::Done() {
    if (OnDone) OnDone(*this, sel[0], sel[1], sel[2], error);
}

void TFunction::Error() {
    if (OnError) OnError(*this, sel[0], sel[1], sel[2], error);
}

void TFunction::SelOneOp() {
    if (OnSelOne) OnSelOne(*this, sel[0], error);
}

void TFunction::SelTwoOp() {
    if (OnSelTwo) OnSelTwo(*this, sel[0], sel[1], error);
}

void TFunction::SelThreeOp() {
    if (OnSelThree) OnSelThree(*this, sel[0], sel[1], sel[2], error);
}

void TFunction::Moving(int n, double x, double y) {
    if (OnMoving[static_cast<size_t>(n)]) OnMoving[static_cast<size_t>(n)](*this, x, y, sel[0], sel[1], sel[2], error);
}

void TFunction::Input(int n, double x, double y) {
    if (OnInput[static_cast<size_t>(n)]) OnInput[static_cast<size_t>(n)](*this, x, y, sel[0], sel[1], sel[2], error);
}

void TFunction::TypedInput(int n, double x, double y) {
    auto& ev = OnTypedInput[static_cast<size_t>(n)];
    if (ev) ev(*this, x, y, sel[0], sel[1], sel[2], error);
}

// Reporting false for an unbound step lets the caller handle the typed value another way; a bound
// handler yields true whatever it sets in error.
bool TFunction::SingleInput(int n, double value) {
    auto& ev = OnSingleInput[static_cast<size_t>(n)];
    if (!ev) return false;
    ev(*this, value, sel[0], sel[1], sel[2], error);
    return true;
}

void TFunction::Accel(int n, char key, bool& processed) {
    auto& ev = OnAccel[static_cast<size_t>(n)];
    if (ev) ev(*this, key, processed, error);
}

// Same clamp as step_table_for, but writes the command's own table, overwriting whatever row an
// earlier builder call left.
void TFunction::write_row(int flow) {
    if (flow < 1 || flow > 12) flow = fDone;
    int i = 0;
    for (int e : kRows[flow].entries) steps[static_cast<size_t>(i++)] = static_cast<std::int8_t>(e);
    // Entries past the row are never reached; 0 keeps a stray jump on the error path.
    for (; i < kStepTableSize; ++i) steps[static_cast<size_t>(i)] = 0;
}

void TFunction::done() { write_row(fDone); }
void TFunction::move() { write_row(fMove); }
void TFunction::move_move() { write_row(fMoveMove); }
void TFunction::move_move_move() { write_row(fMoveMoveMove); }
void TFunction::move_move_move_move() { write_row(fMoveMoveMoveMove); }
void TFunction::sel_() { write_row(fSel); }
void TFunction::sel_move() { write_row(fSelMove); }
void TFunction::sel_move_move() { write_row(rSelMoveMove); }
void TFunction::sel_move_move_move() { write_row(rSelMoveMoveMove); }
void TFunction::sel_sel() { write_row(rSelSel); }
void TFunction::sel_sel_sel() { write_row(rSelSelSel); }
void TFunction::macro_move() { write_row(fMacroMove); }
void TFunction::sel_move_expand_resize() { write_row(fResize); }

// n must be 0 to 3; it indexes both the pointer array and kDefaultMovingPrompts without a check.
std::string_view TFunction::moving_prompt(int n) const {
    const std::string* p[4] = {&MovingOnePrompt, &MovingTwoPrompt, &MovingThreePrompt, &MovingFourPrompt};
    return effective_prompt(*p[n], kDefaultMovingPrompts[n]);
}

// Unlike the moving prompts, the selection prompts come back as stored, with no "*" or default
// rule applied.
const std::string& TFunction::sel_prompt(int n) const {
    const std::string* p[3] = {&SelOnePrompt, &SelTwoPrompt, &SelThreePrompt};
    return *p[n];
}

namespace {
// Designated initialisers leave unnamed prompts null.
std::string text_of(const char* p) { return p ? p : ""; }
}  // namespace

// Copies settings only: Prompts, every event and all run-time state are left alone, so handlers
// can be bound before or after. Null prompt pointers become empty strings, so the done, error and
// moving prompts then fall back to their defaults.
void apply_definition(TFunction& f, const CommandDef& def) {
    f.Name = text_of(def.name);
    f.Tag = def.tag;
    f.Flow = def.flow;
    f.Option = def.option;
    f.SelOneType = def.sel_one;
    f.SelTwoType = def.sel_two;
    f.SelThreeType = def.sel_three;
    f.RefreshWhenDone = def.refresh_when_done;
    f.ChangedWhenDone = def.changed_when_done;
    f.Repeat = def.repeat;
    f.Help = def.help;
    f.StartPrompt = text_of(def.start_prompt);
    f.DonePrompt = text_of(def.done_prompt);
    f.ErrorPrompt = text_of(def.error_prompt);
    f.MovingOnePrompt = text_of(def.moving_prompts[0]);
    f.MovingTwoPrompt = text_of(def.moving_prompts[1]);
    f.MovingThreePrompt = text_of(def.moving_prompts[2]);
    f.MovingFourPrompt = text_of(def.moving_prompts[3]);
    f.SelOnePrompt = text_of(def.sel_prompts[0]);
    f.SelTwoPrompt = text_of(def.sel_prompts[1]);
    f.SelThreePrompt = text_of(def.sel_prompts[2]);
}

// The reference stays valid as later components are added, since the vector holds unique_ptrs and
// growing it never moves a TFunction.
TFunction& CommandModule::add(const CommandDef& def) {
    auto f = std::make_unique<TFunction>();
    apply_definition(*f, def);
    components_.push_back(std::move(f));
    return *components_.back();
}

// Linear, upper-casing each name on every call; the first match in component order wins, so a
// later duplicate name is never found.
TFunction* CommandModule::find(std::string_view name) const {
    std::string up = upper_case(name);
    for (const auto& f : components_)
        if (upper_case(f->Name) == up) return f.get();
    return nullptr;
}

// The named aliases share the array slots, so checking each slot of the five arrays covers them.
bool has_bound_handlers(const TFunction& f) {
    auto any = [](const auto& events) {
        for (const auto& e : events)
            if (e) return true;
        return false;
    };
    return f.OnSelOne || f.OnSelTwo || f.OnSelThree || f.OnCleanUp || f.OnStart || f.OnCreate || f.OnDone ||
           f.OnError || any(f.OnMoving) || any(f.OnInput) || any(f.OnTypedInput) || any(f.OnSingleInput) ||
           any(f.OnAccel);
}

// Stores pointers the module owns, so the module must outlive the registry's use of them;
// registering a module twice lists its commands twice.
void CommandRegistry::register_module(const CommandModule& m) {
    for (const auto& f : m.components()) list_.push_back(f.get());
}

TFunction* CommandRegistry::find(std::string_view upper_name) {
    for (TFunction* f : list_) {
        // The upper-cased name is computed once, on the first lookup that finds it empty, and
        // reused by every later search.
        if (f->command_name.empty()) f->command_name = upper_case(f->Name);
        // A command without handlers would only walk its steps and say "Done": its menu
        // item, button, typed name and macro call all treat it as absent until it is bound.
        if (f->command_name == upper_name && has_bound_handlers(*f)) return f;
    }
    return nullptr;
}

}  // namespace kes
