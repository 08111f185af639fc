#pragma once
// The drawing side of the program-wide state: program state, the drawing, the stroke
// fonts with the text widths they give the model, and the view record the devices map
// with. The application makes one and hands its parts to the draw window; every test
// makes its own.
#include "model/drawing.h"
#include "model/state.h"
#include "shell/form_graphics.h"
#include "shell/stroke_font.h"

namespace kes {

class Reporter;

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

private:
    StrokeFontMetrics metrics_;
};

}  // namespace kes
