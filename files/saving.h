#pragma once
#include <functional>
// Saving a drawing: Save As by the extension of the name, the ".bak" backup made before a
// file is replaced, the question whether to save changes, Save, clearing for a new
// drawing, and the open and save dialogs with the folder they remember.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "files/native_writer.h"

namespace kes {

class Drawing;
class Reporter;

// The name of a drawing that has none yet.
inline constexpr std::string_view kNoNameFile = "NONAME.KES";

// The dialog filters and default extensions of the file commands and their callers.
inline constexpr std::string_view kOpenFilter =
    "Kestrune File (*.kes, *.mac)|*.Kes;*.Mac|AutoCad File (*.dxf)|*.Dxf|Kestrune Save (*.kes)|*.Kes|"
    "Kestrune Backup (*.bak)|*.Bak";
inline constexpr std::string_view kSaveAsFilter =
    "Kestrune File (*.kes)|*.kes|AutoCad File (*.dxf)|*.dxf|Draftloom file (*.dlp)|*.dlp";
inline constexpr std::string_view kMacroFilter = "Macro File (*.mac)|*.MAC";
inline constexpr std::string_view kLibraryFilter = "Kestrune File (*.kes)|*.KES";
inline constexpr std::string_view kGradingFilter = "Grading File (*.grd)|*.GRD";
inline constexpr std::string_view kTableFilter = "Measurement Table (*.tbl)|*.TBL";
inline constexpr std::string_view kFontFilter = "Font File (*.chr)|*.CHR";
inline constexpr std::string_view kDrawingExtension = "kes";

// What saving needs of the window that shows the drawing. The draw window provides it;
// tests make their own.
class DrawingDocument {
public:
    virtual ~DrawingDocument() = default;
    virtual Drawing& drawing() = 0;
    virtual Reporter& reporter() = 0;
    virtual bool modified() const = 0;
    virtual void set_modified(bool on) = 0;
    // The caption follows the drawing's file name.
    virtual void set_window_title() {}
    // The view settings a native file carries.
    virtual NativeView native_view() const { return {}; }
    virtual void unload_all_fonts() {}
    virtual void discard_undo_record() {}
};

// The drawing's file name (the program state's).
std::string& drawing_file_name(DrawingDocument& doc);

// Whether the extension of a name is `ext_with_dot`, ignoring case; the extension is the
// text from the last "." of the file name part.
bool extension_is(std::string_view name, std::string_view ext_with_dot);
// Whether Save may write native text under the name (".kes" or ".bak").
bool is_native_name(std::string_view name);

// "dir/shirt.kes" gives "dir/shirt.bak"; "a.b.c" gives "a.b.bak"; "foo" and ".profile"
// keep their whole name and get ".bak" added.
std::filesystem::path backup_name_for(const std::filesystem::path& path);
// An exported file's backup: "dir/shirt.dxf" gives "dir/shirt.dxf.bak".
std::filesystem::path export_backup_name_for(const std::filesystem::path& path);
// Moves an existing file aside under its backup name. True when the caller may go on:
// the file did not exist, or it was moved. False for an empty path, a name that is its
// own backup name (compared without case) and a move that failed.
bool make_backup_file(Reporter& r, const std::filesystem::path& path);

// Save As: the drawing under its file name, the writer chosen by the extension. True when
// written.
bool save_drawing_file(DrawingDocument& doc);

// The saving offer: 1 saved or nothing to save, 0 answered No, -1 cancelled, or the save
// that was asked for did not happen (dialog cancelled, backup or write failed).
// `may_ask_name`, when given, is asked before the dialog for the save's name; false cancels
// the save before anything is written (it has said why). Nothing on disk is touched before
// the save's name is known. `save_failed` tells a save that was tried and failed (its
// reason shown) from a cancel.
int save_if_changed(DrawingDocument& doc, bool ask, const std::function<bool()>& may_ask_name = {},
                    bool* save_failed = nullptr);
// Save without a question: 1 saved (modified flag cleared, caption updated when the
// name changed), 0 not saved (flag kept).
int save_current_drawing(DrawingDocument& doc);
// Clears everything for a new drawing after the saving offer: 0 when that was cancelled
// or its save failed (nothing cleared, `save_failed` telling which), else 1. The file name
// is the New command's.
int start_new_drawing(DrawingDocument& doc, bool* save_failed = nullptr);
// Destroys every object of the drawing; 1.
int delete_all_objects(Drawing& drawing);

// The open (or save) dialog, opening in `folder`: 0 when cancelled, else 1 with the full
// chosen path in `out` (the default extension added to a name without one, given without
// a dot) and its folder written back into `folder`.
int choose_file_name(Reporter& r, std::filesystem::path& out, std::string_view filter,
                     std::filesystem::path& folder, bool open, std::string_view default_ext);

}  // namespace kes
