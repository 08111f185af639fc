#pragma once
namespace kes {
// Routes post_to_main through the Qt event loop of the running application.
void install_qt_main_dispatcher();
}  // namespace kes
