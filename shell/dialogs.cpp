/*
 * Lets a macro answer the shell's dialogs. Before a list, file, text, cell or value dialog is
 * shown, the head of the command-input queue is checked. A queued entry either answers the dialog,
 * or is refused through Reporter::refuse, or, as an ask entry, hands the dialog to the user. A
 * list is built in ctx.list_dialog by list_dialog_open, list_dialog_add and list_dialog_select,
 * then used up by list_dialog_choose. The value dialog parses a '%' field list, lays the fields
 * out in two columns and writes the results back through the pointers it was given.
 */
#include "shell/dialogs.h"

#include <cctype>
#include <cmath>
#include <memory>
#include <optional>
#include <type_traits>

#include "model/lengths.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "shell/context.h"
#include "shell/stop_mouse_event.h"

namespace kes {

// Replaces any list still being built, so items added before this call are dropped.
void list_dialog_open(ShellContext& ctx, std::string_view caption) {
    ctx.list_dialog = std::make_unique<ListDialog>();
    ctx.list_dialog->caption = std::string(caption);
}

void list_dialog_add(ShellContext& ctx, std::string_view text) {
    if (!ctx.list_dialog) return;
    ctx.list_dialog->items.emplace_back(text);
}

// The position is not checked against the item count here; choose_from_list gets it as set.
void list_dialog_select(ShellContext& ctx, int position) {
    if (ctx.list_dialog) ctx.list_dialog->current = position;
}

namespace {

// Compares byte by byte with toupper, so only single-byte letters fold; texts of different lengths
// never match.
bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// A queued number is the item's position (from 1), a queued text the item itself; -1
// when the user is to be asked.
int queued_list_choice(ShellContext& ctx, const ListDialog& dialog) {
    // The head is only peeked at first: a selection stays queued for a later pick step, and the
    // user is asked instead.
    const PassToFuncType* head = ctx.input_queue.front();
    if (!head || head->kind == PassToFuncType::kSelection) return -1;
    // From here on the entry is used up whatever the outcome, so a refused entry is not tried
    // again.
    std::unique_ptr<PassToFuncType> e = ctx.input_queue.pop();
    if (e->kind == PassToFuncType::kAsk) return -1;
    const int n = static_cast<int>(dialog.items.size());
    // A text matches the first item equal to it ignoring case and gives its 1-based place: items
    // {A, B} and a queued "b" give 2. A miss is refused and gives 0, which the caller returns as
    // no choice.
    if (e->queued_text) {
        for (int i = 0; i < n; ++i)
            if (same_text(dialog.items[static_cast<std::size_t>(i)], *e->queued_text)) return i + 1;
        ctx.reporter.refuse("Not an item of " + dialog.caption + ": " + *e->queued_text, Shown::error);
        return 0;
    }
    // A number must be a whole item position: with 3 items, 2 gives 2, while 0, 2.5 or 4 is
    // refused.
    if (e->x >= 1 && e->x <= n && e->x == static_cast<int>(e->x)) return static_cast<int>(e->x);
    ctx.reporter.refuse("Not an item of " + dialog.caption + ": " + format_decimal(e->x), Shown::error);
    return 0;
}

// A queued entry as a refusal names it.
std::string queued_entry_text(const PassToFuncType& e) {
    // A text is shown before the kind is considered. A point whose y is 0 shows as a single
    // number, so a queued 5 reads "5" and the point (5, 2) reads "5,2".
    if (e.queued_text) return *e.queued_text;
    if (e.kind == PassToFuncType::kSelection) return "a selection";
    return e.y == 0 ? format_decimal(e.x) : format_decimal(e.x) + "," + format_decimal(e.y);
}

}  // namespace

// The array is static, so the returned span stays valid. The flag is false for the kinds that ask
// nothing.
std::span<const DialogKind> dialog_kinds() {
    static constexpr DialogKind kinds[] = {
        {"file", true},   {"list", true},           {"value", true},   {"name", true},
        {"colour", true}, {"pattern", true},        {"line", true},    {"seam allowance", true},
        {"message", false},  // a box shows its text and asks nothing
        {"layer editor", false},
    };
    return kinds;
}

Queued queued_file(ShellContext& ctx, const FileRequest& request, std::filesystem::path& out) {
    // Refusals name an untitled request as "file dialog".
    const std::string_view title = request.title.empty() ? std::string_view("file dialog") : std::string_view(request.title);
    CommandInputQueue& queue = ctx.input_queue;
    const PassToFuncType* head = queue.front();
    if (!head || head->kind == PassToFuncType::kSelection) return Queued::ask;
    std::unique_ptr<PassToFuncType> e = queue.pop();
    if (e->kind == PassToFuncType::kAsk) return Queued::ask;
    // Only a text can be a file name. A queued number or point is refused, and it is used up as
    // well.
    if (e->kind != PassToFuncType::kText) {
        ctx.reporter.refuse("Not a file name for " + std::string(title) + ": " + queued_entry_text(*e), Shown::error);
        return Queued::refused;
    }
    const std::string text = e->queued_text.value_or(std::string());
    std::filesystem::path chosen = text;
    // No name is no file: blanks, a folder or an extension alone would make a hidden or
    // blank-named ".kes" there.
    bool no_name = is_no_file_name(chosen.filename().string());
    if (!no_name) {
        // The default extension is added only when the name has none: with "kes", "coat" becomes
        // "coat.kes" while "coat.txt" stays as it is.
        if (!request.default_ext.empty() && !chosen.has_extension()) chosen += "." + request.default_ext;
        // A folder of that name is no file either: a window's dialog opens it, never returns it.
        std::error_code ec;
        // A relative name is checked under the request's folder and also as given. A folder found
        // in either place refuses the name.
        const std::filesystem::path there =
            chosen.is_relative() && !request.folder.empty() ? request.folder / chosen : chosen;
        no_name = std::filesystem::is_directory(there, ec) || std::filesystem::is_directory(chosen, ec);
    }
    if (no_name) {
        ctx.reporter.refuse("Not a file name for " + std::string(title) + ": " + text, Shown::error);
        return Queued::refused;
    }
    // An open dialog gives only a file that is there, as the window's does.
    if (!request.save && request.must_exist) {
        // Only an open request that demands an existing file checks for one, so a save request
        // accepts a new name.
        std::error_code ec;
        const std::filesystem::path there =
            chosen.is_relative() && !request.folder.empty() ? request.folder / chosen : chosen;
        // The file counts as found when it exists either under the folder or as given.
        if (!std::filesystem::exists(there, ec) && !std::filesystem::exists(chosen, ec)) {
            ctx.reporter.refuse("Error - File not found: " + text, Shown::error);
            return Queued::refused;
        }
    }
    // The name goes out as typed plus any default extension; it is not joined with the folder.
    out = chosen;
    return Queued::taken;
}

Queued queued_text(ShellContext& ctx, std::string_view caption, std::string& out) {
    const PassToFuncType* head = ctx.input_queue.front();
    if (!head || head->kind == PassToFuncType::kSelection) return Queued::ask;
    std::unique_ptr<PassToFuncType> e = ctx.input_queue.pop();
    if (e->kind == PassToFuncType::kAsk) return Queued::ask;
    if (e->kind != PassToFuncType::kText) {
        ctx.reporter.refuse("Not a text for " + std::string(caption) + ": " + queued_entry_text(*e), Shown::error);
        return Queued::refused;
    }
    // Any text is taken as it is, an empty one included.
    out = e->queued_text.value_or(std::string());
    return Queued::taken;
}

Queued queued_cell(ShellContext& ctx, std::string_view caption, int cells, int& out) {
    const PassToFuncType* head = ctx.input_queue.front();
    if (!head || head->kind == PassToFuncType::kSelection) return Queued::ask;
    std::unique_ptr<PassToFuncType> e = ctx.input_queue.pop();
    if (e->kind == PassToFuncType::kAsk) return Queued::ask;
    const double v = e->x;
    // Only a queued number that is a whole 0-based index below `cells` passes: with 4 cells, 3 is
    // taken while 4 or 1.5 is refused. A text is refused even when it reads as a number, and a
    // point's y is ignored.
    if (e->kind != PassToFuncType::kPoint || !(v >= 0 && v < cells && v == static_cast<int>(v))) {
        ctx.reporter.refuse("Not an item of " + std::string(caption) + ": " + queued_entry_text(*e), Shown::error);
        return Queued::refused;
    }
    out = static_cast<int>(v);
    return Queued::taken;
}

// Only peeks at the head. An ask entry, a selection, or an empty or hidden queue gives false.
bool queued_value_next(ShellContext& ctx) {
    const PassToFuncType* head = ctx.input_queue.front();
    return head && (head->kind == PassToFuncType::kPoint || head->kind == PassToFuncType::kText);
}

int list_dialog_choose(ShellContext& ctx) {
    // The list is moved out of the context first, so it is freed on every return, and a second
    // choose without a new open gives 0.
    std::unique_ptr<ListDialog> dialog = std::move(ctx.list_dialog);
    if (!dialog) return 0;
    // A queued answer ends the call without showing the list, and so does a refused one with its
    // 0.
    if (int queued = queued_list_choice(ctx, *dialog); queued >= 0) return queued;
    StopMouseEvent guard(ctx);
    int chosen = ctx.reporter.choose_from_list(dialog->caption, dialog->items, dialog->current);
    // An answer outside 1 to the item count, a negative one included, gives 0.
    if (chosen < 0 || chosen > static_cast<int>(dialog->items.size())) return 0;
    return chosen;
}

std::vector<WinTypeField> parse_field_list(std::string_view list) {
    std::vector<WinTypeField> fields;
    // Text before the first '%' is ignored.
    std::size_t i = list.find('%');
    while (i != std::string_view::npos && fields.size() < kWinTypeMaxFields) {
        // Each field skips any digits after its '%'. The next character is its type ('s' for text,
        // anything else for a number), and what follows up to the next '%' is its label. For
        // example, "%sName%fWidth" gives {s, Name} and {f, Width}. A trailing '%' with nothing
        // after it ends the list.
        ++i;
        while (i < list.size() && std::isdigit(static_cast<unsigned char>(list[i]))) ++i;
        if (i >= list.size()) break;
        WinTypeField f;
        f.type = list[i] == 's' ? 's' : 'f';
        std::size_t end = list.find('%', i + 1);
        f.label = std::string(list.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
        fields.push_back(std::move(f));
        i = end;
    }
    return fields;
}

namespace {
// Pixel places of the form: the left edges of the two columns, and the tops of the label and edit
// of each of five rows.
constexpr int kColumnX[2] = {16, 169};
constexpr int kLabelTop[5] = {16, 73, 128, 185, 240};
constexpr int kEditTop[5] = {32, 89, 144, 201, 256};
constexpr int kButtonTop = 297;
constexpr int kFullHeight = 338;  // with all five rows
}  // namespace

FieldForm win_type_layout(std::string_view caption, const std::vector<WinTypeField>& fields) {
    FieldForm form;
    form.caption = std::string(caption);
    int lowest = 0;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        int n = static_cast<int>(k) + 1;
        // Fields fill the rows two at a time, left column first. Field n = k + 1 goes to row
        // (n+1)/2 - 1 and column (n+1)%2, so fields 1 and 2 share row 0 and field 3 starts row 1.
        int row = (n + 1) / 2 - 1;
        FieldForm::Field f;
        f.label = fields[k].label;
        f.x = kColumnX[(n + 1) % 2];
        f.label_top = kLabelTop[row];
        f.edit_top = kEditTop[row];
        lowest = f.edit_top;
        form.fields.push_back(std::move(f));
    }
    // The button and the height move up by the distance between the last row's edit top and the
    // lowest one used. With three fields the lowest is 89, so the shift is 256 - 89 = 167, the
    // button top is 130 and the height is 171. With no fields the shift is 224.
    int shift = kEditTop[4] - (fields.empty() ? kEditTop[0] : lowest);
    form.button_top = kButtonTop - shift;
    form.height = kFullHeight - shift;
    return form;
}

std::optional<double> field_text_number(std::string_view text) {
    bool digit = false;
    for (char c : text) digit |= std::isdigit(static_cast<unsigned char>(c)) != 0;
    // A text without any digit gives no number, whatever the parser would make of it; infinities
    // and NaN give none either.
    if (!digit) return std::nullopt;
    const double v = parse_number_or_length(text);
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

// Copies the list into a vector and runs the overload below.
int win_type_dialog(ShellContext& ctx, std::string_view caption, std::string_view field_list,
                    std::initializer_list<DialogValue> values) {
    return win_type_dialog(ctx, caption, field_list, std::vector<DialogValue>(values));
}

int win_type_dialog(ShellContext& ctx, std::string_view caption, std::string_view field_list,
                    const std::vector<DialogValue>& values) {
    StopMouseEvent guard(ctx);
    std::vector<WinTypeField> fields = parse_field_list(field_list);
    // Each field needs a slot: at least as many values as fields, none of them null, and a string
    // pointer exactly for the 's' fields. Extra values are ignored. On a mismatch a system error
    // is reported and 0 is returned, with nothing written.
    bool matches = fields.size() <= values.size();
    for (std::size_t k = 0; matches && k < fields.size(); ++k) {
        const DialogValue& v = values[k];
        bool is_real = !std::holds_alternative<std::string*>(v);
        bool is_null = std::visit(
            [](const auto& p) {
                if constexpr (std::is_same_v<std::decay_t<decltype(p)>, DialogLength>) return p.value == nullptr;
                else return p == nullptr;
            },
            v);
        matches = !is_null && is_real == (fields[k].type == 'f');
    }
    if (!matches) {
        system_error(ctx.reporter, "draw", __LINE__);
        return 0;
    }

    // The fields start out showing the current values, a length converted by dual_length_value for
    // its units.
    FieldForm form = win_type_layout(caption, fields);
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (const DialogLength* l = std::get_if<DialogLength>(&values[k]))
            form.fields[k].text = format_decimal(dual_length_value(*l->value, l->units));
        else if (fields[k].type == 'f') form.fields[k].text = format_decimal(*std::get<double*>(values[k]));
        else form.fields[k].text = *std::get<std::string*>(values[k]);
    }

    // A macro's values come first; an ask-the-user entry hands the rest to the user.
    bool ask = ctx.input_queue.empty();
    // Queued entries fill the fields in order. When the queue runs out first, the remaining fields
    // keep their values and 1 is returned without showing the form.
    if (!ask) {
        for (std::size_t k = 0; k < fields.size() && !ctx.input_queue.empty(); ++k) {
            std::unique_ptr<PassToFuncType> e = ctx.input_queue.pop();
            // The ask entry is used up, and the user sees the form with the fields filled so far.
            if (e->kind == PassToFuncType::kAsk) {
                ask = true;
                break;
            }
            // A value of another kind than the field's is refused, not read as 0 or as an
            // empty text; a text that is a number is what the user would have typed, and
            // no field holds an infinity.
            std::optional<double> number;
            const std::string text = e->queued_text.value_or(std::string());
            if (e->kind == PassToFuncType::kPoint && std::isfinite(e->x)) number = e->x;
            else if (e->kind == PassToFuncType::kText) number = field_text_number(text);
            // A number field takes a finite queued number or a text that reads as a number. A text
            // field takes only a text entry, so a number queued for it is refused. After a refusal
            // the fields set earlier in this loop keep their new values.
            if (fields[k].type == 'f' ? !number : e->kind != PassToFuncType::kText) {
                ctx.reporter.refuse(std::string(fields[k].type == 'f' ? "Not a number for " : "Not a text for ") +
                                        std::string(caption) + ": " + queued_entry_text(*e),
                                    Shown::error);
                return 0;
            }
            // A length is set from the text through set_dual_length's text reading, or from the
            // number through its numeric form.
            if (const DialogLength* l = std::get_if<DialogLength>(&values[k])) {
                // A text is read as the field reads it: a foot or inch mark is inches in any unit.
                if (e->kind == PassToFuncType::kText) set_dual_length(*l->value, std::string_view(text), l->units);
                else set_dual_length(*l->value, *number, l->units);
                form.fields[k].text = e->kind == PassToFuncType::kText ? text : format_decimal(*number);
            } else if (fields[k].type == 'f') {
                *std::get<double*>(values[k]) = *number;
                form.fields[k].text = format_decimal(*number);
            } else {
                *std::get<std::string*>(values[k]) = e->queued_text.value_or(std::string());
                form.fields[k].text = *std::get<std::string*>(values[k]);
            }
        }
        if (!ask) return 1;
    }

    // When edit_fields gives false, 0 is returned and nothing from the form is written back.
    if (!ctx.reporter.edit_fields(form)) return 0;
    // Every field is read back from its text. A number field goes through parse_number_or_length
    // without the digit and finiteness checks that queued texts get.
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (const DialogLength* l = std::get_if<DialogLength>(&values[k]))
            set_dual_length(*l->value, std::string_view(form.fields[k].text), l->units);
        else if (fields[k].type == 'f') *std::get<double*>(values[k]) = parse_number_or_length(form.fields[k].text);
        else *std::get<std::string*>(values[k]) = form.fields[k].text;
    }
    return 1;
}

}  // namespace kes
