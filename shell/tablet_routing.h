#pragma once
// The tablet component's events into the main window: moves take the mouse path, a puck
// button acts on its way up by the button table.
namespace kes {

class MainController;
class TWinTab;

void route_tablet(TWinTab& tablet, MainController& controller);

}  // namespace kes
