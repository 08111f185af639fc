#pragma once
// The step engine: runs the command on top of the command stack through its step table,
// hands its pick steps to selection sets or to the command-input queue, and commits or
// cancels it at the end.
#include <cstdint>
#include <string>

#include "model/finite_numbers.h"
#include "shell/context.h"

namespace kes {

// Input kinds of run_command_step.
inline constexpr int kInputPoint = 0;   // move, click, accelerator, tablet, cancel: the cursor
inline constexpr int kInputTyped = 2;   // two typed numbers
inline constexpr int kInputValue = 3;   // one typed number, in x

inline constexpr std::string_view kCommandPrompt = "Command: ";
inline constexpr std::string_view kNotUnderstood = "Sorry, didn't understand that.";
inline constexpr std::string_view kNotFiniteResult = kNotFiniteText;

// Pushes the command; false (and nothing pushed) when it is on the stack already.
bool push_command(ShellContext& ctx, TFunction& f);
TFunction* current_command(const ShellContext& ctx);
// Ends the given command: repaint when asked, pop it, and restore the idle state of the
// window when the stack is now empty.
void end_command(ShellContext& ctx, TFunction& f);
void end_current_command(ShellContext& ctx);

void run_command_step(ShellContext& ctx, int kind, double x, double y);
// Mode 2 delivers the typed line, any other mode the snapped cursor as a move.
void dispatch_input(ShellContext& ctx, int mode);
// A click, Enter or accelerator arrives: the waiting step becomes its input step.
void mouse_click(ShellContext& ctx);

void create_command_selections(ShellContext& ctx, TFunction& f);
void commit_command(ShellContext& ctx, TFunction& f);
void cancel_command(ShellContext& ctx, TFunction& f);

// Ends the command at once through its cancel path, at whatever step it is: its records
// restored, the reason on the prompt line, the window idle again when it was the last. The
// commands above it on the stack end first. What an allocation that failed in a step does.
void abort_command(ShellContext& ctx, TFunction& f, std::string_view reason);

// Esc, the right button or closing: ends the picking of the active selection, else sends
// the running command down its error path.
void cancel_step(ShellContext& ctx);

// A click, Enter or accelerator handed to the picking selection; an allocation that fails
// in it ends the command as in a step.
void selection_input(ShellContext& ctx);

// A move of the cursor in world coordinates: snapped, stored, and handed to the active
// selection or to the running command.
void mouse_move(ShellContext& ctx, double x, double y);
void resend_mouse(ShellContext& ctx);

// Starts a command: a command started while another runs is quiet; otherwise the command
// box, the prompt line and the tool buttons show it. Runs its start step at once.
// False when the command is running already.
bool start_command(ShellContext& ctx, TFunction& f);

// What pop_macro_input took off the queue.
struct MacroInput {
    bool taken = false;            // an entry was there
    bool ok = false;               // the entry gave something
    SelectType* selection = nullptr;
    std::string text;
};
// Takes the head entry: a selection gives its set (an unknown handle gives nothing), a
// text its text, a point becomes the snapped cursor; an ask-the-user entry gives nothing.
MacroInput pop_macro_input(ShellContext& ctx);

// The undo record of the drawing.
void discard_undo_record(ShellContext& ctx);
void make_current(ShellContext& ctx, std::unique_ptr<BackupType> record);

}  // namespace kes
