#pragma once
// The file commands over the real draw window: the document that saving works on, the
// macro world whose view settings are the draw window's, and the services the file
// commands ask for. Wiring only; the behaviour lives in files/, macro/ and commands/.
#include <functional>

#include "commands/file_commands.h"
#include "files/saving.h"
#include "macro/builtins.h"
#include "macro/world.h"

namespace kes {

class MyDrawWindow;
class StrokeFontTable;
struct OutputValues;

class WindowDocument : public DrawingDocument {
public:
    WindowDocument(MyDrawWindow& w, StrokeFontTable* fonts) : w_(w), fonts_(fonts) {}
    Drawing& drawing() override;
    Reporter& reporter() override;
    bool modified() const override;
    void set_modified(bool on) override;
    void set_window_title() override;
    NativeView native_view() const override;
    void unload_all_fonts() override;
    void discard_undo_record() override;

private:
    MyDrawWindow& w_;
    StrokeFontTable* fonts_;
};

// Macros and native files set the grid and the origin of the window's own view.
class WindowMacroWorld : public MacroWorld {
public:
    WindowMacroWorld(MyDrawWindow& w, StrokeFontTable* fonts, OutputValues* output = nullptr);
    bool grid_shown() const override;
    void set_grid(bool on) override;
    XY origin() const override;
    void set_origin(XY at) override;
    void drawing_renamed() override;
    void unload_fonts() override;
    bool legacy_reader_available() const override { return true; }
    int read_legacy_drawing(const std::filesystem::path& file) override;

private:
    MyDrawWindow& w_;
    StrokeFontTable* fonts_;
    OutputValues* output_;
};

class WindowFileServices : public FileCommandServices {
public:
    WindowFileServices(MyDrawWindow& w, StrokeFontTable* fonts, std::function<void()> close,
                       OutputValues* output = nullptr);
    DrawingDocument& document() override { return document_; }
    MacroWorld* macro_world() override { return &world_; }
    const BuiltinTable& builtins() override { return table_; }
    void request_close() override;

private:
    WindowDocument document_;
    WindowMacroWorld world_;
    BuiltinTable table_;
    std::function<void()> close_;
};

}  // namespace kes
