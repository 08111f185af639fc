#include "render/draw_root.h"

namespace kes {

DrawRoot::DrawRoot(Reporter& r) : reporter(r), state(r), drawing(state), fonts(r), view(drawing), metrics_(fonts) {
    drawing.text_metrics = &metrics_;
}

DrawRoot::~DrawRoot() {
    // The metrics go before the drawing; nothing may measure with them after this.
    drawing.text_metrics = nullptr;
}

}  // namespace kes
