/*
 * Holds the plotter settings dialog's state apart from any toolkit. Fields are loaded from the
 * settings and output values, edited by the view, and written back only by OkButtonClick. The plot
 * queue drives the Delete and OK buttons through queue_changed and update_queue_buttons, and each
 * of these changes asks the attached view to refresh. While the form is shown, the stop flag
 * passed in is held at 1, and it is restored on hide.
 */
#include "output/io_line_settings.h"

#include <algorithm>

#include "model/lengths.h"
#include "model/state.h"
#include "platform/numbers.h"
#include "platform/reporting.h"
#include "render/draw_root.h"

namespace kes {

namespace {

// Keeps a stored port within the four Com choices 0..3; a value out of range lands on the nearer
// end.
int clamp_port(int p) { return std::clamp(p, 0, 3); }

// A plain number, else a length ("46", "3'10"), as the settings file will keep it; a
// size it would not keep makes no frame.
std::optional<double> read_frame(const std::string& text, double Settings::*field) {
    std::optional<double> v = parse_double(text);
    if (!v) {
        std::string_view t = text;
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        // A blank field gives no size.
        if (t.empty()) return std::nullopt;
        v = parse_length(t);
    }
    if (!v) return std::nullopt;
    return kept_setting_value(setting_key(field), *v);
}

}  // namespace

std::string frame_size_error() {
    return "Frame X and FrameY must be lengths of " + setting_range_text(setting_key(&Settings::com_page_size_x)) +
           " inches.";
}

// The queue gets a callback that reads the stored port at each call, so it follows a port changed
// by OK.
TIoLineSettingsForm::TIoLineSettingsForm(ProgramState& state, OutputValues& output, Reporter& reporter,
                                         PlotLine& line, int* mouse_events_stopped)
    : QueList(reporter, line, [this] { return port_number(); }),
      state_(state),
      output_(output),
      reporter_(reporter),
      stop_flag_(mouse_events_stopped) {
    // Set once QueList exists, so that each queue change resets the selection and the buttons.
    QueList.on_changed = [this] { queue_changed(); };
    load_fields();
    update_queue_buttons();
}

// A stored 0..3 maps to the shown 1..4; a stored 7 clamps to 3 and shows as 4.
int TIoLineSettingsForm::port_number() const { return clamp_port(state_.settings.printer_com_port) + 1; }

void TIoLineSettingsForm::load_fields() {
    const Settings& s = state_.settings;
    ComPortGroup = clamp_port(s.printer_com_port);
    // Any nonzero hpgl2 counts as HPGL 2.
    ModeGroup = s.hpgl2 != 0 ? 1 : 0;
    FrameX = format_decimal(s.com_page_size_x);
    FrameY = format_decimal(s.com_page_size_y);
    CurrentPrinter = output_.plotter_output;
}

void TIoLineSettingsForm::queue_changed() {
    // Rows move when an entry goes: the selection starts afresh.
    selected.assign(QueList.entries().size(), false);
    update_queue_buttons();
}

void TIoLineSettingsForm::update_queue_buttons() {
    DeleteButtonEnabled = !QueList.empty();
    // Settings wait until the queue is empty: a waiting plot was made for the settings in force.
    OkButtonEnabled = QueList.empty();
    if (view_) view_->refresh(*this);
}

void TIoLineSettingsForm::ShowModal() {
    FormShow();
    if (view_) view_->show_modal(*this);
    FormHide();
}

void TIoLineSettingsForm::FormShow() {
    // The flag is saved only on the first show, so a second FormShow without a hide does not
    // record the forced 1 as the value to restore.
    if (stop_flag_ && !shown_) {
        saved_stop_ = *stop_flag_;
        *stop_flag_ = 1;
    }
    shown_ = true;
    load_fields();
    update_queue_buttons();
}

void TIoLineSettingsForm::FormHide() {
    if (stop_flag_ && shown_) *stop_flag_ = saved_stop_;
    shown_ = false;
}

bool TIoLineSettingsForm::OkButtonClick() {
    // Refuses while plots wait, whatever the OK button's state. Both frames are checked before
    // anything is stored, so a bad FrameY also keeps the old FrameX.
    if (!QueList.empty()) return false;
    std::optional<double> x = read_frame(FrameX, &Settings::com_page_size_x),
                          y = read_frame(FrameY, &Settings::com_page_size_y);
    if (!x || !y) {
        reporter_.show_error(frame_size_error());
        return false;
    }
    Settings& s = state_.settings;
    s.com_page_size_x = *x;
    s.com_page_size_y = *y;
    s.hpgl2 = ModeGroup != 0 ? 1 : 0;
    s.printer_com_port = clamp_port(ComPortGroup);
    output_.plotter_output = CurrentPrinter;
    // The queue is resumed only after the new settings are stored.
    QueList.resume();
    return true;
}

void TIoLineSettingsForm::DeleteButtonClick() {
    // Positions are collected in ascending order before the queue changes; the selection is then
    // rebuilt to the queue's new length, with every row unselected.
    std::vector<int> positions;
    for (size_t i = 0; i < selected.size(); ++i)
        if (selected[i]) positions.push_back(static_cast<int>(i));
    // The list loses the removed rows; what stays is unselected.
    std::fill(selected.begin(), selected.end(), false);
    QueList.delete_entries(positions);
    selected.assign(QueList.entries().size(), false);
    update_queue_buttons();
}

void TIoLineSettingsForm::QueListMouseMove() {
    // Delete is enabled only while a row is selected, a stricter rule than the one
    // update_queue_buttons applies to a queue that is not empty.
    DeleteButtonEnabled = std::find(selected.begin(), selected.end(), true) != selected.end();
    if (view_) view_->refresh(*this);
}

void TIoLineSettingsForm::QueListSelectionChange() { QueListMouseMove(); }

}  // namespace kes
