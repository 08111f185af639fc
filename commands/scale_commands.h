#pragma once
// Scale and Resize: enlarge or shrink the picked objects about an anchor, by dragging a
// corner of their box, by typed factors (F) or by measuring a distance and typing the
// length it should have (X, Y). C picks a new centre, P goes back to the corner. Both
// commands share one FuncResizeData; Scale keeps the proportions while dragging, Resize
// stretches each axis freely.
#include <memory>

#include "commands/command_env.h"
#include "model/geometry.h"

namespace kes {

class CommandModule;
class TFunction;
struct SelBackup;

class FuncResizeData {
public:
    explicit FuncResizeData(CommandEnv& env) : env_(env) {}
    virtual ~FuncResizeData() = default;

    // Scale: both working factors take the larger magnitude, each keeping its sign.
    virtual void prepare_factors();
    // The factor dialog; on OK the factors are applied. 0 on Cancel. The command goes on
    // to its done step either way.
    virtual int ask_factors(TFunction& f, SelBackup& one);
    // 0, doing nothing, when a typed factor is 0.
    virtual int apply_to_selection(SelBackup& one);
    // Scale: uniform about the centre; its typed and measured factors stretch the
    // geometry per axis while sizes follow the X factor. Resize: stretch.
    virtual void transform_object(object* target, const object* source, XY centre, double fx, double fy,
                                  bool typed);

    // The handlers.
    void start(TFunction& f, bool separate_axes);
    void sel_one(TFunction& f, SelBackup& one, bool& error);
    void moving_one(double x, double y, SelBackup& one);
    void accel_one(TFunction& f, char key, SelBackup& one, bool& processed);
    void input_two(double x, double y);
    void input_three(double x, double y);
    void moving_four(double x, double y);
    void scale_input_four(double x, double y, SelBackup& one, bool& error);
    void resize_input_four(double x, double y, SelBackup& one, bool& error);
    void clean_up();

    // What the tests read.
    bool separate_axes = true;
    double typed_x = 1.0, typed_y = 1.0;
    double factor_x = 1.0, factor_y = 1.0;  // working factors
    double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    double width = 0, height = 0;
    XY anchor;
    bool centre_mode = false;
    char axis = 'X';
    XY measure_first, measure_second;
    double new_length = 0;
    object* saved_box = nullptr;    // "BOUNDARY-BOX"
    object* preview_box = nullptr;  // "BOUNDARY-BOX-1"

private:
    // The preview box and every picked object drawn at the working factors.
    void show_scaled(SelBackup& one, bool typed);
    void reset_shapes(SelBackup& one);
    // 0 on Cancel; else the new length in inches is stored.
    int ask_new_measurement(double x, double y);
    // Hides the measuring line from the first point to (x2, y2) and asks its new length;
    // `along` is its length along the axis. False for a zero length, and on Cancel.
    bool end_measure(double x2, double y2, double& along);
    void xor_measure_line();
    object* make_box(const char* name, int colour);

    CommandEnv& env_;
    TFunction* running_ = nullptr;
    bool line_shown_ = false;
};

// Binds Scale and Resize found in the module to one shared state.
void bind_scale_commands(CommandEnv& env, CommandModule& module);

}  // namespace kes
