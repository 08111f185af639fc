/*
 * Connects the tablet's digitizer callbacks to the controller: moves pass straight through, and a
 * button acts only on release.
 */
#include "shell/tablet_routing.h"

#include "shell/main_controller.h"
#include "shell/win_tab.h"

namespace kes {

void route_tablet(TWinTab& tablet, MainController& controller) {
    tablet.OnDigitizerMove = [&controller](double x, double y) { controller.tablet_move(x, y); };
    tablet.OnDigitizerButtonDown = nullptr;
    tablet.OnDigitizerButtonUp = [&controller](int b) { controller.tablet_button(b); };
}

}  // namespace kes
