#pragma once
// The generic dialogs: a pick-one list and a dialog of up to ten labelled values whose
// fields a short field list describes ("%fDistance:%fDistance:"). While the command-input
// queue holds entries, the value dialog takes its values from there without showing.
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/lengths.h"
#include "platform/reporting.h"

namespace kes {

class ShellContext;

// Every dialog a user's macro raises asks the command-input queue first, here, below the
// window and the batch tool; only when nothing is queued for it does its host ask (the
// window shows it, the batch tool says that nothing answered it). The kinds of dialog the
// program has, and whether a macro answers each: the layer editor takes nothing from it.
struct DialogKind {
    const char* name;
    bool takes_queue;
};
std::span<const DialogKind> dialog_kinds();

// What the queue answered a dialog: nothing for it (the host asks; an ask-the-user entry
// is taken off), a value, or a refusal already reported.
enum class Queued { ask, taken, refused };
// A queued text is the file chosen, the default extension added; no name, a folder or
// a number is refused.
Queued queued_file(ShellContext& ctx, const FileRequest& request, std::filesystem::path& out);
// A queued text for a name dialog; a number is refused.
Queued queued_text(ShellContext& ctx, std::string_view caption, std::string& out);
// A queued number for a picker of `cells` cells (from 0); a text or a number that is no
// cell is refused.
Queued queued_cell(ShellContext& ctx, std::string_view caption, int cells, int& out);
// Whether a value (a number or a text) is at the head: not a selection, an ask-the-user
// entry or nothing.
bool queued_value_next(ShellContext& ctx);

// The list dialog: one at a time, open between list_dialog_open and list_dialog_choose.
void list_dialog_open(ShellContext& ctx, std::string_view caption);
void list_dialog_add(ShellContext& ctx, std::string_view text);
// The item (1-based) that shows the value in force, selected when the list opens; a list
// without one opens on its first item.
void list_dialog_select(ShellContext& ctx, int position);
// Shows it and frees it: the 1-based position of the chosen item, 0 when nothing was
// chosen or the dialog was cancelled. A queued number is the item's position, a queued
// text the item itself.
int list_dialog_choose(ShellContext& ctx);

// One field of the value dialog's field list: "%" [width] type label.
struct WinTypeField {
    char type = 'f';  // 'f' a real, 's' a text
    std::string label;
};
inline constexpr int kWinTypeMaxFields = 10;
// The fields of a field list, at most ten; the width digits are read and ignored.
std::vector<WinTypeField> parse_field_list(std::string_view field_list);

// The dialog with the given fields laid out in two columns, the buttons moved up below
// the lowest row in use.
FieldForm win_type_layout(std::string_view caption, const std::vector<WinTypeField>& fields);

// A length for an "f" field: shown in the display unit and read back by the typed-length
// rule, so that a foot or inch mark means feet and inches in a metric unit too.
struct DialogLength {
    DualLength* value = nullptr;
    int units = kUnitsDecimalInches;
};

// What the value dialog reads and writes: a real or a length for an "f" field, a text for
// an "s" one.
using DialogValue = std::variant<double*, std::string*, DialogLength>;

// 1 when values were taken (OK or from the queue), 0 on Cancel. A field list that does
// not match the values is reported and answers 0 without touching them.
int win_type_dialog(ShellContext& ctx, std::string_view caption, std::string_view field_list,
                    std::initializer_list<DialogValue> values);
int win_type_dialog(ShellContext& ctx, std::string_view caption, std::string_view field_list,
                    const std::vector<DialogValue>& values);

// A queued text as a numeric field reads it when typed (a number, or feet, inches and
// fractions: "3/8", "44 1/2", "5'6"); nullopt for a text without a digit, which the field
// would take for 0, and for one that reads as no finite number.
std::optional<double> field_text_number(std::string_view text);

}  // namespace kes
