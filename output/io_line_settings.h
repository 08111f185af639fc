#pragma once
// The plotter settings form's logic ("IoLine Plotter Settings"): the plot queue with its
// Delete button, the Com port, the HPGL mode, the paper frame and the plotter-output
// check box. It lives for the whole run; the Qt view shows it.
#include <string>
#include <vector>

#include "output/plot_queue.h"

namespace kes {

class ProgramState;
struct OutputValues;

inline constexpr const char* kIoLineCaption = "IoLine Plotter Settings";
// The frame sizes the settings file keeps, said as OK refuses another.
std::string frame_size_error();

class TIoLineSettingsForm;

// The view of the form: shows it modally and follows its changes.
class IoLineSettingsView {
public:
    virtual ~IoLineSettingsView() = default;
    // Runs the dialog; the form's handlers are called from it.
    virtual void show_modal(TIoLineSettingsForm& form) = 0;
    // The queue or the buttons changed.
    virtual void refresh(TIoLineSettingsForm& form) = 0;
};

class TIoLineSettingsForm {
public:
    TIoLineSettingsForm(ProgramState& state, OutputValues& output, Reporter& reporter, PlotLine& line,
                        int* mouse_events_stopped = nullptr);

    // The plotter settings command: FormShow, the dialog, FormHide.
    void ShowModal();
    void set_view(IoLineSettingsView* v) { view_ = v; }

    // Print: a new plot file to send.
    void EnqueuePlotFile(const std::filesystem::path& file) { QueList.EnqueuePlotFile(file); }
    void update_queue_buttons();

    // Handlers.
    void FormShow();
    void FormHide();
    // Takes the fields over; false with a message (the form stays open) when a frame
    // size is not a positive length.
    bool OkButtonClick();
    void DeleteButtonClick();
    void QueListMouseMove();
    // The list's selection changed (a click without a move after it, the keyboard): the
    // same rule as a mouse move.
    void QueListSelectionChange();

    // Fields as the view shows and edits them.
    PlotQueue QueList;
    std::vector<bool> selected;  // one per queue entry
    int ComPortGroup = 0;        // 0..3
    int ModeGroup = 0;           // 0 "HPGL", 1 "HPGL 2"
    std::string FrameX;
    std::string FrameY;
    bool CurrentPrinter = false;
    bool DeleteButtonEnabled = false;
    bool OkButtonEnabled = true;

    // "Com 1".."Com 4" of the stored setting.
    int port_number() const;

private:
    void load_fields();
    void queue_changed();

    ProgramState& state_;
    OutputValues& output_;
    Reporter& reporter_;
    int* stop_flag_;
    int saved_stop_ = 0;
    bool shown_ = false;
    IoLineSettingsView* view_ = nullptr;
};

}  // namespace kes
