#pragma once
// The rubber rectangle of a selection window (and of any command that wants one): a
// temporary outline on layer -1, outside the drawing's list, drawn and erased in XOR
// through the shell's hooks.
#include "model/geometry.h"

namespace kes {

class Drawing;
class ShellHooks;
class object;

class RubberRect {
public:
    // Starts at one corner, drawn at once; null shape when it cannot be made.
    RubberRect(ShellHooks& hooks, Drawing& drawing, XY corner, int colour);
    RubberRect(const RubberRect&) = delete;
    RubberRect& operator=(const RubberRect&) = delete;
    // Erases and frees it.
    ~RubberRect();

    // The far corner follows the cursor.
    void track(XY far);
    XY corner() const { return corner_; }
    const object* shape() const { return rect_; }

private:
    ShellHooks& hooks_;
    Drawing& drawing_;
    object* rect_ = nullptr;  // owned
    XY corner_;
};

}  // namespace kes
