/*
 * Forwards the engine's selection and undo hooks to the shell's functions for one drawing. These
 * cover new selection sets, an empty object record numbered from the context's serials, and object
 * destruction.
 */
#include "shell/selection_hooks.h"

#include "model/finite_numbers.h"

#include "model/object.h"
#include "shell/backup.h"
#include "shell/selection.h"

namespace kes {

std::unique_ptr<SelectType> SelectionHooks::make_selection(FuncSelEnum kind, FuncOptions options) {
    return kes::make_selection(ctx_, drawing_, kind, options);
}

std::unique_ptr<BackupType> SelectionHooks::new_object_backup() {
    return backup_obj_new(drawing_, ctx_.object_serials);
}

void SelectionHooks::destroy_object(object* o) {
    if (!o) return;
    // With drawing hooks installed, the base hook does the destruction; otherwise the object is
    // taken out of the drawing here.
    if (ctx_.drawing_hooks) ShellHooks::destroy_object(o);
    else kes::destroy_object(drawing_, o);
}

void SelectionHooks::clear_temporary(object* o) {
    if (o) o->clear_temporary();
}

bool SelectionHooks::objects_finite() const { return drawing_numbers_finite(drawing_); }

}  // namespace kes
