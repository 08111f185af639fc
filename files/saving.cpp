#include "files/saving.h"

#include <system_error>

#include "files/dlp_writer.h"
#include "files/dxf_writer.h"
#include "model/drawing.h"
#include "model/object.h"
#include "model/state.h"
#include "model/symbols.h"
#include "platform/file_dialog.h"
#include "platform/paths.h"
#include "platform/reporting.h"
#include "platform/text_file.h"

namespace kes {

namespace fs = std::filesystem;

std::string& drawing_file_name(DrawingDocument& doc) { return doc.drawing().state.global.file_name; }

namespace {

std::string_view file_part(std::string_view name) {
    std::size_t sep = name.find_last_of('/');
    return sep == std::string_view::npos ? name : name.substr(sep + 1);
}

bool has_objects_or_symbols(const Drawing& d) { return d.first_object || d.first_symbol; }

// A name the user picks in the save dialog, for a drawing that has none Save could use.
bool ask_for_name(DrawingDocument& doc) {
    Drawing& d = doc.drawing();
    fs::path chosen;
    if (!choose_file_name(doc.reporter(), chosen, kSaveAsFilter, d.state.global.drawing_folder, false,
                          kDrawingExtension))
        return false;
    drawing_file_name(doc) = chosen.string();
    return true;
}

// A save over an existing file keeps its old content as the backup, moved aside only
// once the new file is complete. False when no backup name can be had. An exported
// file's backup keeps its extension in the name, so that it never takes the place of
// the drawing's own backup.
bool backup_for_save(Reporter& r, const std::string& name, fs::path& backup, bool exported = false) {
    fs::path real = resolve_write_target(name);
    std::error_code ec;
    if (!fs::exists(real, ec)) return true;
    backup = exported ? export_backup_name_for(real) : backup_name_for(real);
    if (iequals(backup.string(), real.string())) {
        r.refuse("Unable to create backup file");
        return false;
    }
    return true;
}

// Said only once the backup is really there, after the save.
bool backup_made(Reporter& r, const fs::path& backup, bool saved) {
    if (saved && !backup.empty()) print_prompt(r, "Creating backup %s", backup.string().c_str());
    return saved;
}

// False when not saved (the reason has been shown).
bool save_native_with_backup(DrawingDocument& doc, const std::string& name) {
    fs::path backup;
    if (!backup_for_save(doc.reporter(), name, backup)) return false;
    return backup_made(doc.reporter(), backup,
                       save_native_drawing(doc.drawing(), doc.native_view(), name, backup) == kWriteDone);
}

}  // namespace

bool extension_is(std::string_view name, std::string_view ext_with_dot) {
    std::string_view file = file_part(name);
    std::size_t dot = file.find_last_of('.');
    if (dot == std::string_view::npos) return ext_with_dot.empty();
    return iequals(file.substr(dot), ext_with_dot);
}

bool is_native_name(std::string_view name) { return extension_is(name, ".kes") || extension_is(name, ".bak"); }

fs::path backup_name_for(const fs::path& path) {
    std::string file = path.filename().string();
    std::size_t dot = file.find_last_of('.');
    // A name whose only dot starts it (".profile") is all name.
    if (dot != std::string::npos && dot > 0) file.erase(dot);
    return path.parent_path() / (file + ".bak");
}

fs::path export_backup_name_for(const fs::path& path) {
    return path.parent_path() / (path.filename().string() + ".bak");
}

bool make_backup_file(Reporter& r, const fs::path& path) {
    if (path.empty()) return false;
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        r.show_prompt("File " + path.string() + " is a new file, so no backup will be created.");
        return true;
    }
    fs::path backup = backup_name_for(path);
    if (iequals(backup.string(), path.string())) return false;
    fs::remove(backup, ec);
    ec.clear();
    fs::rename(path, backup, ec);
    // The file is still where it was: writing now would replace it without a backup.
    if (ec) return false;
    print_prompt(r, "Creating backup %s", backup.string().c_str());
    return true;
}

bool save_drawing_file(DrawingDocument& doc) {
    Reporter& r = doc.reporter();
    const std::string name = drawing_file_name(doc);
    bool native = extension_is(name, ".kes");
    bool dxf = extension_is(name, ".dxf");
    bool dlp = extension_is(name, ".dlp");
    if (!native && !dxf && !dlp) {
        r.show_prompt("Unknown file type: " + name);
        return false;
    }
    if (native) {
        if (!save_native_with_backup(doc, name)) return false;
        doc.set_modified(false);
        doc.set_window_title();
        return true;
    }
    fs::path backup;
    if (!backup_for_save(r, name, backup, true)) return false;
    Drawing& d = doc.drawing();
    if (dlp) return backup_made(r, backup, write_dlp_file(d, name, backup));
    // A view of its own: the DXF device is never the screen, so no vertex mark is drawn there.
    if (!backup_made(r, backup, write_dxf_file(d, DrawView(d), name, backup))) return false;
    // The file holds what is drawn, not the drawing (arrows, groups, symbols are not in
    // it): the drawing stays as modified as it was.
    doc.set_window_title();
    return true;
}

int save_if_changed(DrawingDocument& doc, bool ask, const std::function<bool()>& may_ask_name, bool* save_failed) {
    Drawing& d = doc.drawing();
    Reporter& r = doc.reporter();
    if (save_failed) *save_failed = false;
    if (!has_objects_or_symbols(d)) return 1;
    if (ask && !doc.modified()) return 1;
    if (ask) {
        YesNoCancel a = r.ask_yes_no_cancel(strprintf("Save file %s?", drawing_file_name(doc).c_str()));
        if (a == YesNoCancel::cancel) return -1;
        if (a == YesNoCancel::no) return 0;
    }
    // From here on the user wants the drawing saved: anything that stops it is a cancel,
    // so no caller goes on to discard the drawing.
    // An unnamed drawing, or an exchange file (".dxf", ".dlp", never overwritten with
    // native text), is saved under a name the user picks. Nothing on disk is touched
    // before that name is known: the backup is of the file the save replaces.
    const bool needs_name = to_upper(drawing_file_name(doc)) == kNoNameFile || !is_native_name(drawing_file_name(doc));
    if (needs_name && may_ask_name && !may_ask_name()) return -1;
    const std::string old_name = drawing_file_name(doc);
    if (needs_name && !ask_for_name(doc)) return -1;
    if (!save_native_with_backup(doc, drawing_file_name(doc))) {
        // Not saved, the drawing is still the one it was, under its old name.
        drawing_file_name(doc) = old_name;
        if (save_failed) *save_failed = true;
        return -1;
    }
    return 1;
}

int save_current_drawing(DrawingDocument& doc) {
    std::string before = drawing_file_name(doc);
    if (save_if_changed(doc, false) != 1) return 0;
    if (!iequals(before, drawing_file_name(doc))) doc.set_window_title();
    doc.set_modified(false);
    return 1;
}

int delete_all_objects(Drawing& drawing) {
    while (object* o = drawing.first_object) destroy_object(drawing, o);
    return 1;
}

int start_new_drawing(DrawingDocument& doc, bool* save_failed) {
    if (save_failed) *save_failed = false;
    if (doc.modified() && save_if_changed(doc, true, {}, save_failed) == -1) return 0;
    Drawing& d = doc.drawing();
    delete_all_objects(d);
    delete_all_symbols(d);
    reset_layers(d.state);
    doc.unload_all_fonts();
    return 1;
}

int choose_file_name(Reporter& r, fs::path& out, std::string_view filter, fs::path& folder, bool open,
                     std::string_view default_ext) {
    FileRequest req;
    req.save = !open;
    req.filter = std::string(filter);
    req.filter_index = 1;
    req.default_ext = std::string(default_ext);
    req.folder = folder;
    req.must_exist = open;
    req.confirm_overwrite = !open;
    std::optional<fs::path> chosen = r.choose_file(req);
    if (!chosen || chosen->empty()) return 0;
    fs::path full = with_default_extension(*chosen, default_ext);
    if (full.is_relative() && !folder.empty()) full = folder / full;
    if (full.has_parent_path()) folder = full.parent_path();
    out = full;
    return 1;
}

}  // namespace kes
