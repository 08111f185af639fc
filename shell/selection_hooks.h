#pragma once
// The engine's hooks for selections and undo records on one drawing: the sets it makes
// for pick steps, the empty record for a work object, object destruction that keeps the
// serials right. Snapping, the display unit and the XOR highlights go on to the draw
// window, as the base hooks do.
#include "shell/context.h"

namespace kes {

class Drawing;

class SelectionHooks : public ShellHooks {
public:
    SelectionHooks(ShellContext& ctx, Drawing& drawing) : ctx_(ctx), drawing_(drawing) {}

    std::unique_ptr<SelectType> make_selection(FuncSelEnum kind, FuncOptions options) override;
    std::unique_ptr<BackupType> new_object_backup() override;
    void destroy_object(object* o) override;
    void clear_temporary(object* o) override;
    bool objects_finite() const override;

    Drawing& drawing() const { return drawing_; }

private:
    ShellContext& ctx_;
    Drawing& drawing_;
};

}  // namespace kes
