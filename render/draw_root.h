#pragma once
// The drawing side of the program-wide state: program state, the drawing, the stroke
// fonts with the text widths they give the model, and the view record the devices map
// with. The application makes one and hands its parts to the draw window; every test
// makes its own.
#include "model/drawing.h"
#include "model/state.h"
#include "render/form_graphics.h"
#include "render/stroke_font.h"

namespace kes {

class Reporter;

// Program-wide output values: where printing starts on the drawing and how large the
// preview shows a page. Neither is saved.
struct OutputValues {
    double print_origin_x = 0.0;  // inches
    double print_origin_y = 0.0;
    double preview_zoom = 0.25;   // 0.25 when a preview opens, 1.0 while printing
    bool plotter_output = false;
};

class DrawRoot {
public:
    explicit DrawRoot(Reporter& r);
    ~DrawRoot();
    DrawRoot(const DrawRoot&) = delete;
    DrawRoot& operator=(const DrawRoot&) = delete;

    Reporter& reporter;
    ProgramState state;
    Drawing drawing;
    StrokeFontTable fonts;
    // Whoever owns the screen device sets view.screen to it.
    DrawView view;
    OutputValues output;

private:
    StrokeFontMetrics metrics_;
};

}  // namespace kes
