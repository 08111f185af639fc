#pragma once
// The drawing area as the commands draw on it: XOR drawing through the engine's hooks
// (the renderer of the draw window) and the screen device for dimension lines.
#include <functional>

#include "commands/command_env.h"

namespace kes {

class MyFormGraphics;

class HooksScreen : public CommandScreen {
public:
    // `device` answers the screen device, or null while there is none.
    HooksScreen(ShellContext& ctx, std::function<MyFormGraphics*()> device) : ctx_(ctx), device_(std::move(device)) {}

    void xor_object(object& o) override;
    void xor_object_from(object& o, point& from) override;
    void xor_arrow_line(XY a, XY b, double head_length, int colour, int line_type) override;
    void xor_arrow_glyph(XY p, double dx, double dy, int colour) override;

private:
    ShellContext& ctx_;
    std::function<MyFormGraphics*()> device_;
};

}  // namespace kes
