// Built-ins that talk to the user, feed the commands a macro starts and start them.
// The waiting ones end the slice and look again on a later one; the dialogs are modal.
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

#include "macro/interaction.h"
#include "macro/query_builtins.h"
#include "model/lengths.h"
#include "model/names.h"
#include "model/state.h"
#include "platform/file_dialog.h"
#include "platform/paths.h"
#include "shell/context.h"
#include "shell/dialogs.h"
#include "shell/engine.h"

namespace kes {

bool MacroCommandHost::start_command(std::string_view name) {
    ShellContext* ctx = shell();
    if (!ctx) return false;
    TFunction* f = ctx->registry.find(upper_case(name));
    if (!f) return false;
    ctx->typed_line = std::string(name);
    kes::start_command(*ctx, *f);
    ctx->typed_line.clear();
    return true;
}

std::string person_display_name(std::string_view name) {
    // The case rule holds for letters beyond ASCII too: "édith_piaf" shows "Édith Piaf".
    std::string s = upper_char_at(name, 0);
    std::size_t u = s.find('_');
    if (u != std::string::npos) {
        s[u] = ' ';
        s = upper_char_at(s, u + 1);
    }
    return s;
}

namespace {

constexpr std::uint16_t kOnly = 0x3800, kNone = kArgNone, kOnlyText = 0x1820;
constexpr std::uint16_t kFirstText = 0x0820, kLastText = 0x1020, kMiddleText = 0x0020;
constexpr std::uint16_t kFirstTextMayEnd = 0x4820, kTextMayEnd = 0x4020, kNumberMayEnd = 0x6000;
constexpr std::uint16_t kLast = 0x3000, kNumberOrLiteralMayEnd = 0x6820;

// A slot an own-protocol built-in keeps for itself.
constexpr int kScratch = InternFunc::kSlots - 1;

MacroCommandHost& need_host(MacroClass& m) {
    MacroCommandHost* h = command_host(m);
    if (!h) m.error(kErrNotAvailable);
    return *h;
}

ShellContext& need_shell(MacroClass& m) {
    MacroCommandHost* h = command_host(m);
    ShellContext* ctx = h ? h->shell() : nullptr;
    if (!ctx) {
        MacroWorld* w = m.host().world();
        ctx = w ? w->shell : nullptr;
    }
    if (!ctx) m.error(kErrNotAvailable);
    return *ctx;
}

// ---- prompt line and points ----

Value b_prompt(MacroClass& m, InternFunc& f) {
    m.reporter().show_prompt(f.texts[0]);
    return {};
}

void point_received(MacroClass& m) {
    m.reporter().cursor_busy();
    print_prompt(m.reporter(), "Point input at %f,%f", m.result_x, m.result_y);
    append_prompt_text(m.reporter(), " *OK*");
}

Value b_prompt_point(MacroClass& m, InternFunc& f) {
    if (f.counter == 1) {
        f.param(m, kOnlyText, 0);
        return {};
    }
    MacroCommandHost& host = need_host(m);
    TFunction* cmd = host.command();
    if (f.counter == 2) {
        m.reporter().cursor_normal();
        m.reporter().show_prompt(f.texts[0]);
        if (!cmd) {
            std::optional<XY> p = host.scripted_point(f.texts[0]);
            if (!p) m.error(kErrNotAvailable);
            m.result_x = p->x;
            m.result_y = p->y;
            point_received(m);
            f.done = true;
            return Value::number(1.0);
        }
    }
    if (!cmd) m.error(kErrNotAvailable);
    // The command's point-one input handler has stored the click and runs this slice.
    if (f.counter > 2 && cmd->step_state == step::kPointOne + 1) {
        point_received(m);
        cmd->step_state = step::kPointTwo;
        cmd->macro_running = 1;
        f.done = true;
        return Value::number(1.0);
    }
    // No idle replay while the user picks the point.
    cmd->macro_running = 0;
    cmd->step_state = step::kPointOne;
    m.wait();
    return {};
}

Value b_debug(MacroClass& m, InternFunc& f) {
    if (f.counter == 1) {
        f.args[kScratch] = Value::number(static_cast<double>(m.pos()));
        f.param(m, kOnly, 0);
        return {};
    }
    if (f.counter == 2) {
        // The argument's own text: from after the "(" to before the ")".
        std::size_t from = static_cast<std::size_t>(f.args[kScratch].num);
        std::size_t to = m.tok().begin;
        std::string src = to > from ? m.text().substr(from, to - from) : std::string();
        std::size_t open = src.find('(');
        if (open != std::string::npos) src.erase(0, open + 1);
        while (!src.empty() && std::isspace(static_cast<unsigned char>(src.front()))) src.erase(0, 1);
        while (!src.empty() && std::isspace(static_cast<unsigned char>(src.back()))) src.pop_back();
        // a reference shows as 0: its number is only its stamp
        print_prompt(m.reporter(), "%s=%.15g", src.c_str(), f.args[0].is_ref() ? 0.0 : f.args[0].num);
        // Outside a command, or without a window, nobody can click to go on.
        MacroCommandHost* host = command_host(m);
        TFunction* cmd = host ? host->command() : nullptr;
        if (!cmd || !m.reporter().user_present()) {
            f.done = true;
            return {};
        }
        m.reporter().cursor_normal();
        m.second_input = false;
        // Only the click goes on: no idle replay meanwhile.
        cmd->macro_running = 0;
        m.wait();
        return {};
    }
    if (!m.second_input) {
        m.wait();
        return {};
    }
    m.second_input = false;
    if (MacroCommandHost* host = command_host(m); host && host->command()) host->command()->macro_running = 1;
    m.reporter().cursor_busy();
    f.done = true;
    return {};
}

// Blocks, as a pause always has, but sleeps rather than spinning, and looks every 20 ms
// whether the user pressed Esc (the run stops as a cancelled dialog stops it) or the
// program wants the run to stop (the slice ends with the pause still active, so the
// driver can stop the run; were it not stopped, the pause would go on to its end).
Value b_pause(MacroClass& m, InternFunc& f) {
    using clock = std::chrono::steady_clock;
    using seconds_d = std::chrono::duration<double>;
    const double now = seconds_d(clock::now().time_since_epoch()).count();
    Value& end = f.args[kScratch];
    if (f.counter == 2) {  // the first time: the argument has just been read
        double seconds = f.number(m, 0);
        if (!(seconds > 0)) return {};
        end = Value::number(now + std::min(seconds, 86400.0));
    }
    for (double left = end.num - now; left > 0; left = end.num - seconds_d(clock::now().time_since_epoch()).count()) {
        std::this_thread::sleep_for(seconds_d(std::min(left, 0.02)));
        if (m.reporter().cancel_requested()) m.error(kErrUserCancel);
        if (m.host().stop_requested()) {
            f.done = false;
            m.wait();
            return {};
        }
    }
    return {};
}

// ---- dialogs ----

Value b_pop_up(MacroClass& m, InternFunc& f) {
    int k = f.counter;
    if (k == 1) {
        f.param(m, kFirstText, 0);
        return {};
    }
    if (k >= 2 && !(k > 2 && f.end_of_list)) {
        if (k - 1 >= InternFunc::kSlots) m.error(kErrParameter);
        f.param(m, kTextMayEnd, k - 1);
        f.count = k - 1;
        return {};
    }
    f.done = true;
    std::vector<std::string> items(f.texts.begin() + 1, f.texts.begin() + 1 + f.count);
    int chosen = 0;
    MacroCommandHost* host = command_host(m);
    if (ShellContext* ctx = host ? host->shell() : nullptr) {
        list_dialog_open(*ctx, f.texts[0]);
        for (const std::string& s : items) list_dialog_add(*ctx, s);
        chosen = list_dialog_choose(*ctx);
    } else {
        chosen = m.reporter().choose_from_list(f.texts[0], items, 0);
    }
    if (chosen < 1 || chosen > static_cast<int>(items.size())) m.error(kErrUserCancel);
    return Value::number(chosen - 1);
}

// One label and variable pair of dialog_box.
struct DialogPair {
    std::string label;
    std::string key;  // the variable's upper-cased name
    long long index = 0;
};

// Packs a pair into the text slot of its value; the slot's own text is unused.
std::string pack(const DialogPair& p) { return p.label + '\x1f' + p.key + '\x1f' + std::to_string(p.index); }
DialogPair unpack(const std::string& s) {
    DialogPair p;
    std::size_t a = s.find('\x1f'), b = s.find('\x1f', a + 1);
    p.label = s.substr(0, a);
    p.key = s.substr(a + 1, b - a - 1);
    p.index = std::stoll(s.substr(b + 1));
    return p;
}

// The element a variable argument names: "a" is element 0, "a[3]" element 3.
long long named_element(MacroClass& m, std::size_t after_name) {
    std::size_t i = after_name;
    auto at = [&](std::size_t p) { return m.char_at(p); };
    while (at(i) == ' ' || at(i) == '\t' || at(i) == '\r' || at(i) == '\n') ++i;
    if (at(i) != '[') return 0;
    ++i;
    while (at(i) == ' ') ++i;
    long long n = 0;
    bool digits = false;
    while (at(i) >= '0' && at(i) <= '9' && n < 100000000) {
        n = n * 10 + (at(i) - '0');
        ++i;
        digits = true;
    }
    while (at(i) == ' ') ++i;
    return digits && at(i) == ']' ? n : 0;
}

Value b_dialog_box(MacroClass& m, InternFunc& f) {
    constexpr int kMaxPairs = 10;
    int k = f.counter;
    if (k == 1) {
        f.param(m, kFirstTextMayEnd, 0);
        return {};
    }
    if (!f.end_of_list) {
        // Even steps read a label, odd steps its variable.
        int pair = (k - 2) / 2;
        if (k % 2 == 0) {
            if (pair >= kMaxPairs) m.error(kErrParameter);
            f.param(m, kMiddleText, kScratch);
            return {};
        }
        DialogPair p;
        p.label = keep_chars(f.texts[kScratch], text_limit(TextLimit::dialog_label));
        const Token& name = m.peek();
        if (name.type != kTokIdentifier) m.error(kErrNotVariable);
        p.key = name.key.empty() ? macro_upper(name.text) : name.key;
        p.index = named_element(m, name.end);
        f.param(m, kNumberMayEnd, 1 + pair);
        f.texts[static_cast<std::size_t>(1 + pair)] = pack(p);
        f.count = pair + 1;
        return {};
    }
    f.done = true;
    if (f.count == 0) {
        // Esc on the box ends the run, as a cancelled pop-up does: a loop of boxes can end.
        if (!m.reporter().show_macro_message(f.texts[0])) m.error(kErrUserCancel);
        return {};
    }
    std::vector<DialogPair> pairs;
    for (int i = 0; i < f.count; ++i) {
        pairs.push_back(unpack(f.texts[static_cast<std::size_t>(1 + i)]));
        Variable* v = m.find_var(pairs.back().key);
        if (!v || v->type == kTypeChar) m.error(kErrNotVariable);
    }
    std::vector<double> values;
    // Each field starts at its variable's value as fixed notation (precision 4, two
    // decimals) reads back.
    for (int i = 0; i < f.count; ++i) values.push_back(fixed_4_2_value(f.number(m, 1 + i)));
    // The field list is "%f" and a label per field; a "%" inside a label would start a
    // field of its own, so it is shown as the full-width sign.
    std::string list;
    for (const DialogPair& p : pairs) {
        std::string label;
        for (char c : p.label) label += c == '%' ? std::string("\xEF\xBC\x85") : std::string(1, c);
        list += "%f" + label;
    }
    std::vector<DialogValue> targets;
    for (double& v : values) targets.push_back(&v);
    if (!win_type_dialog(need_shell(m), f.texts[0], list, targets)) m.error(kErrUserCancel);
    for (int i = f.count - 1; i >= 0; --i) {
        const DialogPair& p = pairs[static_cast<std::size_t>(i)];
        m.write_var(p.key, p.index, Value::number(values[static_cast<std::size_t>(i)]));
    }
    return {};
}

// ---- the command-input queue ----

Value b_var_push(MacroClass& m, InternFunc& f) {
    if (f.counter == 1) {
        f.param(m, kNumberOrLiteralMayEnd, 0);
        return {};
    }
    ShellContext& ctx = need_shell(m);
    ctx.input_queue.pushing_from_drawing = m.drawing_program();
    if (f.counter == 2) {
        if (f.is_text[0]) {
            if (!f.end_of_list) m.error(kErrParenExpected);
            ctx.input_queue.push_text(f.texts[0]);
            f.done = true;
            return {};
        }
        double x = f.number(m, 0);
        if (f.end_of_list) {
            ctx.input_queue.push_number(x);
            f.done = true;
            return {};
        }
        f.param(m, kLast, 1);
        return {};
    }
    ctx.input_queue.push_point(f.number(m, 0), f.number(m, 1));
    f.done = true;
    return {};
}

Value b_sel_push(MacroClass& m, InternFunc& f) {
    SelectType* s = selection_arg(m, f, 0);
    ShellContext& ctx = need_shell(m);
    ctx.input_queue.pushing_from_drawing = m.drawing_program();
    ctx.input_queue.push_selection(ctx.selection_handles.add(s));
    return {};
}

Value b_user_input(MacroClass& m, InternFunc&) {
    ShellContext& ctx = need_shell(m);
    ctx.input_queue.pushing_from_drawing = m.drawing_program();
    ctx.input_queue.push_ask();
    return {};
}

// ---- commands and requests ----

// The shared-globals pointer is set to this run's globals while the built-in waits, and
// restored when it finishes; `last_wait` is the counter of the finishing step.
Value wait_with_globals(MacroClass& m, InternFunc& f, int first_wait, int last_wait, Value result) {
    MacroCommandHost* host = command_host(m);
    if (!host) {
        // Outside any command there is nothing to wait for.
        f.done = true;
        return result;
    }
    MacroSession& s = host->session();
    if (f.counter == first_wait) {
        m.globals_lent_over = s.shared_globals;
        s.shared_globals = m.globals_handle();
    }
    if (f.counter < last_wait) {
        m.wait();
        return {};
    }
    s.shared_globals = std::exchange(m.globals_lent_over, {});
    f.done = true;
    return result;
}

Value b_run_command(MacroClass& m, InternFunc& f) {
    if (f.counter == 1) {
        f.param(m, kOnlyText, 0);
        return {};
    }
    MacroCommandHost& host = need_host(m);
    if (f.counter == 2) {
        ShellContext& ctx = need_shell(m);
        // A command that is running already would be entered twice, unless the host runs
        // it inside this run.
        TFunction* target = ctx.registry.find(upper_case(f.texts[0]));
        const bool running = target && ctx.command_stack.find(target);
        if (running && !host.start_inside(m, *target)) m.error(kErrParameter);
        Value v = wait_with_globals(m, f, 2, 6, {});
        if (!running) host.start_command(f.texts[0]);
        return v;
    }
    Value v = wait_with_globals(m, f, 2, 6, {});
    // The command refused what it was given: the run that started it stops there, as in
    // the batch tool, and nothing it would do next is done on a value nobody gave.
    if (f.done)
        if (ShellContext* ctx = host.shell())
            if (TFunction* target = ctx->registry.find(upper_case(f.texts[0]));
                target && target->refused && !ctx->command_stack.find(target))
                m.stop_for(ctx->last_refusal);
    return v;
}

Value b_run_macro(MacroClass& m, InternFunc& f) {
    if (f.counter == 1) {
        f.param(m, kFirstText, 0);
        return {};
    }
    if (f.counter == 2) {
        f.param(m, kLastText, 1);
        return {};
    }
    if (f.counter == 3) {
        MacroSession& s = need_host(m).session();
        if (s.nested_macro_runs >= m.limits().max_macro_runs) m.error(kErrMemory);
        s.macro_call = f.texts[0] + " " + f.texts[1];
        s.macro_call_is_table = false;
    }
    return wait_with_globals(m, f, 3, 7, {});
}

Value b_read_table(MacroClass& m, InternFunc& f) {
    if (f.counter == 1) {
        f.param(m, kNone, 0);
        return {};
    }
    if (f.counter == 2) {
        MacroCommandHost* host = command_host(m);
        MacroWorld* w = m.host().world();
        FileRequest req;
        req.filter = "Measurement Table (*.tbl)|*.TBL";
        req.default_ext = "TBL";
        if (w) req.folder = w->state.global.drawing_folder;
        std::optional<std::filesystem::path> file = m.reporter().choose_file(req);
        if (!file) {
            f.done = true;
            return Value::number(0.0);
        }
        std::filesystem::path chosen = with_default_extension(*file, "TBL");
        if (w && chosen.has_parent_path()) w->state.global.drawing_folder = chosen.parent_path();
        std::optional<std::vector<std::string>> names = macro_list_functions(m.reporter(), chosen, "_", &m.builtins());
        int pick = 0;
        if (names && !names->empty()) {
            std::vector<std::string> shown;
            for (const std::string& n : *names) shown.push_back(person_display_name(n));
            ShellContext* ctx = host ? host->shell() : nullptr;
            if (ctx) {
                list_dialog_open(*ctx, "Person");
                for (const std::string& s : shown) list_dialog_add(*ctx, s);
                pick = list_dialog_choose(*ctx);
            } else {
                pick = m.reporter().choose_from_list("Person", shown, 0);
            }
        }
        // Closing the list without a choice ends the table pick as a cancel.
        if (pick < 1 || !names || pick > static_cast<int>(names->size())) {
            f.done = true;
            return Value::number(0.0);
        }
        if (host) {
            host->session().macro_call = chosen.string() + " T" + (*names)[static_cast<std::size_t>(pick - 1)];
            host->session().macro_call_is_table = true;
        }
    }
    return wait_with_globals(m, f, 2, 7, Value::number(1.0));
}

}  // namespace

void add_interaction_builtins(BuiltinTable& t) {
    t.bind("prompt", {kOnlyText}, b_prompt);
    t.bind("prompt_point", b_prompt_point);
    t.bind("debug", b_debug);
    t.bind("pause", {kOnly}, b_pause);
    t.bind("pop_up", b_pop_up);
    t.bind("dialog_box", b_dialog_box);
    t.bind("var_push", b_var_push);
    t.bind("sel_push", {kOnly}, b_sel_push);
    t.bind("user_input", {kNone}, b_user_input);
    t.bind("run_command", b_run_command);
    t.bind("run_macro", b_run_macro);
    t.bind("read_table", b_read_table);
}

}  // namespace kes
