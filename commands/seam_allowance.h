#pragma once
// SeamAllowance: a new outline parallel to one or more runs of a pattern piece's outline,
// each run at its own width, ending open or closed around the piece; and its dialog.
#include <deque>
#include <functional>
#include <string>

#include "commands/command_env.h"
#include "model/lengths.h"

namespace kes {

class CommandModule;
class object;
struct point;

// The "Seam Allowance" dialog (TSeamAllowance) as its view shows it: the "Distance" edit
// and the "Option" group, whose radio button decides which of the three pictures shows.
class SeamAllowanceForm {
public:
    // RadioClose "Continue", RadioOpen "Done/Open", RadioDoneClose "Done/Closed".
    enum Option { kContinue, kDoneOpen, kDoneClosed };
    // DoneImage, OpenImage, ClosedImage.
    enum Picture { kDoneImage, kOpenImage, kClosedImage };

    std::string distance;
    Option option() const { return option_; }
    void click_radio(Option o) { option_ = o; }
    Picture shown_picture() const {
        return option_ == kDoneOpen ? kOpenImage : option_ == kDoneClosed ? kClosedImage : kDoneImage;
    }
    // A double click on a picture closes the dialog as OK.
    void double_click_picture() { accepted = true; }
    bool accepted = false;

private:
    Option option_ = kContinue;
};

// Shows the dialog modally: true for OK (or a double click on a picture).
class SeamDialogHost {
public:
    virtual ~SeamDialogHost() = default;
    virtual bool run_seam_dialog(SeamAllowanceForm& form) = 0;
};

// Answers from a script: each entry edits the form and says OK (true) or Cancel.
class ScriptedSeamDialog : public SeamDialogHost {
public:
    std::deque<std::function<bool(SeamAllowanceForm&)>> answers;  // empty: cancel
    std::vector<std::string> shown_distances;
    bool run_seam_dialog(SeamAllowanceForm& form) override;
    // An answer that types the width and picks the option.
    static std::function<bool(SeamAllowanceForm&)> answer(std::string width, SeamAllowanceForm::Option option);
};

// The dialog on a width: 0 Cancel, 1 Continue, 2 Done/Closed, 3 Done/Open; on OK the typed
// width (a number or a length, in the display unit) is stored into the pair.
int seam_allowance_dialog(CommandEnv& env, DualLength& width);

void bind_seam_allowance(CommandEnv& env, CommandModule& module);

}  // namespace kes
