/*
 * Backs the tablet-configuration form. It edits entries, and only on OK writes them to the button
 * table together with the tablet's scale and rotation. Choosing a button loads its command and
 * group and selects that command in the group's list; Add stores the current selection of the
 * active group into the button under edit. Scale and rotation are held as text until OK parses
 * them.
 */
#include "commands/config_digitizer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "model/lengths.h"
#include "platform/numbers.h"
#include "platform/reporting.h"
#include "shell/win_tab.h"

namespace kes {

namespace {

// A number or a length, or nothing for a text that is neither.
std::optional<double> read_number(const std::string& text) {
    // Leading spaces are skipped. The text must then begin with a digit, a sign or a point, so a
    // word is refused before parsing, and a result that is not finite is refused too.
    std::string_view t = text;
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    char c = t.front();
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.')) return std::nullopt;
    double v = parse_number_or_length(t);
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

const std::vector<std::string>& TConfigDigitizer::group_items() {
    static const std::vector<std::string> g = {"Poly", "Function", "Mouse", "ShortCut"};
    return g;
}

const std::vector<std::string>& TConfigDigitizer::button_items() {
    static const std::vector<std::string> b = {"0", "1", "2", "3", "4", "5", "6", "7",
                                               "8", "9", "A", "B", "C", "D", "E", "F"};
    return b;
}

TConfigDigitizer::TConfigDigitizer(DigitButtons& table, TWinTab* tablet, ConfigDigitizerLists lists)
    : entries(table.entries), table_(table), tablet_(tablet), lists_(std::move(lists)),
      mouse_{"None", "Left Button", "Right Button"} {
    // Uses entries and lists_, which are initialised before the body runs.
    show_button(0);
    // Without a tablet the form shows a scale of 1 and a rotation of 0.
    scale = format_decimal(tablet_ ? tablet_->Scale : 1.0);
    rotation = format_decimal(tablet_ ? tablet_->get_rot() : 0.0);
}

const std::vector<std::string>& TConfigDigitizer::items(int group) const {
    switch (group) {
        case kDigitPoly: return lists_.poly;
        case kDigitFunction: return lists_.functions;
        case kDigitMouse: return mouse_;
        // Every group not matched above uses the shortcut list.
        default: return lists_.shortcuts;
    }
}

void TConfigDigitizer::show_button(int b) {
    if (b < 0 || b >= kDigitButtonCount) return;
    digit_button = b;
    selected = {};
    const DigitButtonStruct& e = entries[static_cast<std::size_t>(b)];
    command = e.name;
    // A stored group outside 0 to 3 is shown as the mouse group; group 7, for example, opens the
    // Mouse list.
    active_group = e.group >= 0 && e.group <= 3 ? e.group : kDigitMouse;
    const auto& list = items(active_group);
    auto it = std::find(list.begin(), list.end(), e.name);
    // selected was reset above, so a name missing from the list leaves that group's selection at
    // its reset value.
    if (it != list.end()) selected[static_cast<std::size_t>(active_group)] = static_cast<int>(it - list.begin());
}

void TConfigDigitizer::ActiveGroupClick(int group) {
    if (group >= 0 && group <= 3) active_group = group;
}

void TConfigDigitizer::DigitButtonChange(int button) { show_button(button); }

void TConfigDigitizer::AddClick() {
    const auto& list = items(active_group);
    int i = selected[static_cast<std::size_t>(active_group)];
    // Nothing is stored when the active group's selection is outside its list.
    if (i < 0 || i >= static_cast<int>(list.size())) return;
    command = list[static_cast<std::size_t>(i)];
    // Only the working entries change here; the table itself is written by OkClick.
    entries[static_cast<std::size_t>(digit_button)] = {command, active_group};
}

bool TConfigDigitizer::OkClick(Reporter& reporter) {
    std::optional<double> s = read_number(scale), r = read_number(rotation);
    // A scale of 0 would put every tablet point on the origin.
    if (!s || *s <= 0.0 || !r) {
        reporter.refuse("Scale and Rotation must be numbers, the scale above 0.", Shown::message);
        return false;
    }
    // The entries are written and marked edited only after both numbers pass, so a refused OK
    // leaves the table and the tablet unchanged.
    table_.entries = entries;
    table_.mark_edited();
    if (tablet_) {
        tablet_->Scale = *s;
        tablet_->set_rot(*r);
    }
    return true;
}

}  // namespace kes
