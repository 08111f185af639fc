/*
 * Implements the tablet component. The constructor routes the backend's packets into HandlePacket,
 * which offers each one to OnPacket first. It then converts the position to world coordinates and
 * raises the move and button events. open_ records whether the backend was opened, so
 * CloseDigitizer closes only a tablet that is open, and SetMode can close and reopen in the new
 * mode.
 */
#include "shell/win_tab.h"

#include <cmath>

namespace kes {

XY tablet_to_world(XY raw, double scale, double degrees, XY origin) {
    double r = degrees * kTabletDegree;
    double s = std::sin(r), c = std::cos(r);
    double x = scale * raw.x, y = scale * raw.y;
    // The raw point is scaled, then rotated, then shifted. With degrees 0, s is 0 and c is 1, so
    // raw (1, 2) at scale 2 and origin (5, 5) gives (7, 9).
    return {x * c + y * s + origin.x, -x * s + y * c + origin.y};
}

TWinTab::TWinTab(TabletBackend& backend) : backend_(backend) {
    backend_.on_packet = [this](const TabletPacket& p) { HandlePacket(p); };
}

TWinTab::~TWinTab() {
    CloseDigitizer();
    // Clears the callback, which captures this, once the tablet is closed.
    backend_.on_packet = nullptr;
}

void TWinTab::OpenDigitizer() {
    present_ = backend_.present();
    if (present_) open_ = backend_.open(relative_);
}

void TWinTab::CloseDigitizer() {
    if (open_) backend_.close();
    open_ = false;
}

void TWinTab::SetMode(bool relative) {
    relative_ = relative;
    CloseDigitizer();
    OpenDigitizer();
}

void TWinTab::HandlePacket(const TabletPacket& p) {
    bool processed = false;
    if (OnPacket) OnPacket(p, processed);
    if (processed) return;
    // The low 16 bits carry the button number and the high 16 bits carry the change.
    int button = static_cast<int>(p.buttons & 0xFFFF);
    std::uint32_t change = p.buttons >> 16;
    // Buttons past the sixteen of the puck are not ours to route.
    bool known = button >= 0 && button < 16;
    if (button == 1 && change != 0) {
        // Button 1 only keeps its state; it moves nothing.
        state_[1] = change == kTabletButtonDown;
        return;
    }
    last_raw_ = {p.x * 0.001, p.y * 0.001};
    XY w = tablet_to_world(last_raw_, Scale, rotation_, {OriginX, OriginY});
    if (OnDigitizerMove) OnDigitizerMove(w.x, w.y);
    // The move is raised even for a button past the sixteen; only the button events need a slot in
    // state_.
    if (!known) return;
    bool& down = state_[static_cast<std::size_t>(button)];
    // Fires only when the state really changes, so a repeated down or up raises nothing.
    if (change == kTabletButtonDown && !down) {
        down = true;
        if (OnDigitizerButtonDown) OnDigitizerButtonDown(button);
    } else if (change == kTabletButtonUp && down) {
        down = false;
        if (OnDigitizerButtonUp) OnDigitizerButtonUp(button);
    }
}

}  // namespace kes
