/*
 * Fills the table of built-in names and runs one built-in call as a node on the macro's node
 * stack. The table starts with every language name unbound. bind and add attach either an
 * own-protocol handler or a fixed argument list with a finish function, and copies of a table
 * share their rows until one of them writes. For a fixed list, the InternFunc node pushes one
 * GetParam reader per argument and calls finish once the list is read or ends early. The finished
 * result is then copied into the caller's target value, and strcmp and strcmpi compare texts here
 * by their macro character codes.
 */
#include "macro/builtins.h"

#include "macro/nodes.h"
#include "macro/world.h"

namespace kes {

const std::vector<std::string_view>& BuiltinTable::language_names() {
    static const std::vector<std::string_view> names = {
        "pointx", "pointy", "sqrt", "sin", "cos", "atan", "intersect", "arc_arc_intersect",
        "arc_line_intersect", "interceptline", "circlesintersect", "polar", "prompt", "prompt_point",
        "getresultx", "getresulty", "distance", "angle", "newselection", "select", "symbol", "group",
        "newobject", "name_object", "name_point", "name_group", "grid", "printer_area", "printer_origin",
        "marker_area", "marker_origin", "marker_width", "marker_style", "marker_fabric", "marker_notes",
        "scale", "origin", "line", "pattern", "color", "pop_up", "dialog_box", "addarrow", "insert_point",
        "remove_point", "addpoint", "erase", "debug", "layer", "name_layer", "color_layer", "set_layer",
        "set_layer_cutratio", "marker_piece", "pause", "refresh", "new_drawing", "open_drawing",
        "run_macro", "block_loaded", "is_function", "notch_type", "plaid_point", "arrow_break",
        "deselect", "run_command", "var_push", "unit_mode", "user_input", "get_result_selection",
        "get_user_selection", "sel_push", "loop_sel", "get_sel_obj", "get_sel_point", "prev_point",
        "first_point", "next_point", "last_point", "first_obj", "next_obj", "last_obj", "arrow_x",
        "arrow_y", "set_arrow_x", "set_arrow_y", "set_x", "set_y", "get_notch_type", "is_break",
        "get_plaid_point", "get_string", "get_bundle", "get_layer_cutratio", "getlayer",
        "get_layer_color", "get_layer_name", "get_point_type", "get_point_name", "get_pattern",
        "get_color", "get_line", "get_origin", "get_scale", "get_markerarea", "get_marker_origin",
        "get_marker_width", "get_marker_style", "get_marker_fabric", "get_marker_fabric",
        "markerarea_on", "printer_on", "get_printer_origin", "grid_on", "get_group_name",
        "get_object_name", "is_line", "is_clockwise", "is_open", "is_xarc", "is_corner", "is_text",
        "is_poly", "is_dim", "is_insertion", "is_marker", "get_width", "get_height", "get_angle",
        "get_text", "get_symbol_name", "strcpy", "strcmp", "strcmpi", "read_table", "select_flags",
        "mark_for_undo", "mark_new_for_undo", "setbias", "marker_plaid",
    };
    return names;
}

// Row order follows language_names, so each name's index is its position there; the index key is
// the upper-cased name, which makes lookups blind to case.
BuiltinTable::BuiltinTable() : rows_(std::make_shared<Rows>()) {
    for (std::string_view n : language_names()) {
        BuiltinRow r;
        r.name = std::string(n);
        std::string key = macro_upper(n);
        rows_->index.emplace(key, static_cast<int>(rows_->rows.size()));  // keeps the first of a duplicate
        rows_->rows.push_back(std::move(r));
    }
}

int BuiltinTable::index_of_key(const std::string& upper_name) const {
    auto it = rows_->index.find(upper_name);
    return it == rows_->index.end() ? -1 : it->second;
}

BuiltinTable::Rows& BuiltinTable::own() {
    // Copy on write: while another table still shares these rows, this one takes a private copy
    // before any change, so binding in a copy of core_builtin_table leaves the shared table as it
    // was.
    if (rows_.use_count() > 1) rows_ = std::make_shared<Rows>(*rows_);
    return *rows_;
}

// Returns the first row an index lookup finds, or appends a new unbound row for a name not yet in
// the table; own() runs first, so the row returned belongs to this table alone.
BuiltinRow& BuiltinTable::first_row(std::string_view name) {
    Rows& t = own();
    int i = index_of(name);
    if (i < 0) {
        BuiltinRow r;
        r.name = std::string(name);
        t.index.emplace(macro_upper(name), static_cast<int>(t.rows.size()));
        t.rows.push_back(std::move(r));
        i = static_cast<int>(t.rows.size()) - 1;
    }
    return t.rows[static_cast<std::size_t>(i)];
}

// Resets every other field, so rebinding switches a row between the two protocols without a stale
// handler or flag list; because form goes back to general, set_form has to come after bind.
void BuiltinTable::bind(std::string_view name, BuiltinHandler handler) {
    BuiltinRow& r = first_row(name);
    r.form = BuiltinForm::general;
    r.handler = handler;
    r.flags.clear();
    r.finish = nullptr;
    r.number = nullptr;
}

void BuiltinTable::bind(std::string_view name, std::vector<std::uint16_t> flags, BuiltinHandler finish) {
    BuiltinRow& r = first_row(name);
    r.form = BuiltinForm::general;
    r.handler = nullptr;
    r.flags = std::move(flags);
    r.finish = finish;
    r.number = nullptr;
}

void BuiltinTable::add(std::string_view name, BuiltinHandler handler) { bind(name, handler); }
void BuiltinTable::add(std::string_view name, std::vector<std::uint16_t> flags, BuiltinHandler finish) {
    bind(name, std::move(flags), finish);
}

void BuiltinTable::set_form(std::string_view name, BuiltinForm form) { first_row(name).form = form; }
void BuiltinTable::set_number(std::string_view name, double (*number)(MacroClass&, double)) {
    first_row(name).number = number;
}

const BuiltinTable& core_builtin_table() {
    // Built on first use by a function-local static, which C++ initialises once even under several
    // threads; copies rely on own() to leave it unchanged.
    static const BuiltinTable table = [] {
        BuiltinTable t;
        add_core_builtins(t);
        return t;
    }();
    return table;
}

// ---- the argument reader ----

namespace {

bool starts_expression(const Token& t) {
    return t.type == kTokNumber || t.type == kTokIdentifier || t.is('(') || t.is('-') || t.is('+');
}

class GetParam : public Node {
public:
    GetParam(std::uint16_t flags, Value* slot, std::string* text, bool* is_text, bool* end_flag)
        : flags_(flags), slot_(slot), text_(text), is_text_(is_text), end_(end_flag) {
        *slot_ = Value{};
        *end_ = false;
        *is_text_ = false;
        text_->clear();
    }

    // The first step reads the argument and the second reads what follows it. counter is 0 on the
    // first step, so counter++ == 1 holds only on the second, reached after a pushed expression
    // has filled the slot.
    bool step(MacroClass& m) override {
        if (counter++ == 1) {
            separator(m);
            return true;
        }
        m.next_token();
        if (flags_ & kArgOpens) {
            if (!m.tok().is('(')) m.error(kErrParenExpected);
            m.next_token();
            // kArgNone is exactly Opens plus Closes: the call must be written as "()", and the
            // slot stays empty.
            if (flags_ == kArgNone) {
                if (!m.tok().is(')')) m.error(kErrParenExpected);
                return true;
            }
            // An optional first argument carries both bits: a ')' right after '(' ends the list
            // with no argument read.
            if ((flags_ & kArgOptional) == kArgOptional && m.tok().is(')')) {
                *end_ = true;
                return true;
            }
        }
        const Token& t = m.tok();
        // A token whose type shares a bit with the flag word's low ten bits is taken literally as
        // text, before any expression is tried.
        if (t.type & flags_ & 0x03FF) {
            *text_ = t.text;
            *is_text_ = true;
        } else if ((flags_ & kArgNumber) && starts_expression(t)) {
            // Returning false keeps this node waiting under the expression node, which writes the
            // number into slot_; this node's next step then reads the separator.
            m.push(make_expression(m, slot_, true));
            return false;
        } else if ((flags_ & kArgText) && starts_expression(t)) {
            *text_ = m.read_string(t.key.empty() ? macro_upper(t.text) : t.key);
            *is_text_ = true;
        } else {
            m.error(kErrParameter);
        }
        separator(m);
        return true;
    }

private:
    // What may follow depends on the flags: a closing argument requires ')', a may-end argument
    // sets end_ on ')' and accepts any other token unchecked, and every other argument requires
    // ','.
    void separator(MacroClass& m) {
        m.next_token();
        if (flags_ & kArgCloses) {
            if (!m.tok().is(')')) m.error(kErrParenExpected);
        } else if (flags_ & kArgMayEnd) {
            if (m.tok().is(')')) *end_ = true;
        } else if (!m.tok().is(',')) {
            m.error(kErrParameter);
        }
    }

    std::uint16_t flags_;
    Value* slot_;
    std::string* text_;
    bool* is_text_;
    bool* end_;
};

}  // namespace

// ---- the call node ----

InternFunc::InternFunc(MacroClass& m, const BuiltinRow& row, Value* target) : m_(m), row_(row), target_(target) {
    // Counts the call as active for the node's whole life; the destructor's builtin_leave balances
    // it, and the InPlace constructor skips both.
    m_.builtin_enter();
}

InternFunc::InternFunc(MacroClass& m, const BuiltinRow& row, InPlace) : m_(m), row_(row), target_(nullptr), counted_(false) {}

InternFunc::~InternFunc() {
    if (counted_) m_.builtin_leave();
}

void InternFunc::param(MacroClass& m, std::uint16_t flags, int slot) {
    // The slot must index the kSlots arrays; every reader shares end_of_list, so the argument that
    // meets the closing ')' stops the rest of the list.
    if (slot < 0 || slot >= kSlots) m.error(kErrParameter);
    auto i = static_cast<std::size_t>(slot);
    m.push(m.make<GetParam>(flags, &args[i], &texts[i], &is_text[i], &end_of_list));
}

double InternFunc::number(MacroClass& m, int slot) const {
    const Value& v = args[static_cast<std::size_t>(slot)];
    if (v.is_ref()) m.error(kErrParameter);
    return v.num;
}

Value InternFunc::fixed_step(MacroClass& m) {
    // counter was already advanced by step, so step k pushes the reader of argument k-1. With two
    // flags, steps 1 and 2 push readers and step 3 calls finish with count 2; if the first reader
    // met ')' under kArgMayEnd, step 2 goes straight to finish with count 1.
    int k = counter;
    int n = static_cast<int>(row_.flags.size());
    if (k <= n && !(k > 1 && end_of_list)) {
        param(m, row_.flags[static_cast<std::size_t>(k - 1)], k - 1);
        count = k;
        return Value{};
    }
    done = true;
    return row_.finish(m, *this);
}

namespace {

// A drawing or a library function builds; starting commands, macros or other drawings, or
// clearing the drawing, is for the Macro command (a file opened could otherwise save over
// itself or quit, and a merged one would wipe the drawing it is merged into).
void refuse_in_drawing(MacroClass& m, const std::string& name) {
    for (std::string_view refused : {"run_command", "run_macro", "open_drawing", "new_drawing"}) {
        if (name != refused) continue;
        m.reporter().show_prompt(name + " is not available in a drawing or library");
        m.error(kErrParameter);
    }
}

}  // namespace

bool InternFunc::step(MacroClass& m) {
    // The refusal is checked once, on the first step, before any argument is read.
    if (++counter == 1 && m.drawing_program()) refuse_in_drawing(m, row_.name);
    Value r = row_.handler ? row_.handler(m, *this) : fixed_step(m);
    // The user chose "Stop macro" in a box or dialog of the call.
    if (m.reporter().macro_stop_requested()) m.error(kErrUserCancel);
    // Not finished: the node stays, to be stepped again once whatever it pushed has ended.
    if (!done) return false;
    keep_protected_settings(m);
    // Only num, kind and ref are copied into the caller's value; target_ is null for a call run in
    // place.
    if (target_) {
        target_->num = r.num;
        target_->kind = r.kind;
        target_->ref = r.ref;
    }
    return true;
}

int compare_macro_texts(std::string_view a, std::string_view b, bool fold) {
    auto ascii = [](std::string_view t) {
        for (char c : t)
            if (static_cast<unsigned char>(c) >= 0x80) return false;
        return true;
    };
    // Plain ASCII texts compare byte by byte, with no decoding and no code lists, since each byte
    // is already its code. Otherwise each UTF-8 character becomes its char array code: "ä" against
    // "z" compares 228 with 122, so strcmp gives 1.
    if (ascii(a) && ascii(b)) {
        auto bytes = [](std::string_view t) {
            return [t](std::size_t i) -> int { return i < t.size() ? static_cast<unsigned char>(t[i]) : 0; };
        };
        return compare_texts(bytes(a), bytes(b), fold);
    }
    auto codes_of = [](std::string_view t) {
        std::vector<int> out;
        for (std::size_t at = 0, n = 1; at < t.size(); at += n)
            out.push_back(static_cast<int>(macro_code_for(utf8_char_at(t, at, n))));
        return out;
    };
    const std::vector<int> ca = codes_of(a), cb = codes_of(b);
    auto at = [](const std::vector<int>& v) {
        return [&v](std::size_t i) -> int { return i < v.size() ? v[i] : 0; };
    };
    return compare_texts(at(ca), at(cb), fold);
}

}  // namespace kes
