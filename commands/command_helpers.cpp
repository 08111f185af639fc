#include "commands/command_helpers.h"

namespace kes {

int toggle_digitizer_mode(CommandEnv& env) {
    if (!env.digitizer || !env.digitizer->present()) return 1;
    env.digitizer->toggle_mode();
    return 12;
}

}  // namespace kes
