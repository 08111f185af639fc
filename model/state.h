#pragma once
// Program-wide state outside the object list: the global record with the layer table,
// the current layer, the settings of "pattern.ini", the view flags, the marker header and
// the polyline tool's state. One ProgramState per program run (or per test).
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/lengths.h"
#include "model/names.h"
#include "model/point.h"

namespace kes {

class Reporter;
class object;
class TFunction;

inline constexpr int kLayerCount = 24;
inline constexpr std::size_t kLayerNameMax = text_limit(TextLimit::layer_name);  // characters
inline constexpr std::size_t kMarkerTextMax = text_limit(TextLimit::marker_text);

struct layer_record {
    int number = 0;
    std::string name;
    int colour = 0;
    int on = 1;
    int cut_ratio = 1;  // 1 to 9

    // Keeps at most kLayerNameMax characters.
    void set_name(std::string_view text);
    bool operator==(const layer_record&) const = default;
};

struct GlobalArray {
    GlobalArray();
    GlobalArray(const GlobalArray&) = delete;
    GlobalArray& operator=(const GlobalArray&) = delete;

    std::string file_name;                  // "NONAME.KES" once the drawing is named
    std::filesystem::path drawing_folder;   // where the file dialogs open
    std::filesystem::path install_folder;
    std::filesystem::path startup_folder;
    std::array<layer_record, kLayerCount> layers;
    std::unique_ptr<point> raw_cursor;
    std::unique_ptr<point> snapped_cursor;
    std::unique_ptr<point> last_input;
};

// The marker's header.
struct MarkerArea {
    MarkerArea();
    virtual ~MarkerArea() = default;

    double width = 36.0;  // fabric width: the marker runs from origin y to origin y + width
    double origin_y = 0.0;
    double origin_x = 0.0;
    double end_x = 0.0;
    double plaid_base_x = 0.0;
    double plaid_base_y = 0.0;
    double plaid_step_x = 0.0;  // 0: no stripes in x
    double plaid_step_y = 0.0;

    const std::string& style() const { return style_; }
    const std::string& fabric() const { return fabric_; }
    const std::string& note(int i) const { return notes_[static_cast<std::size_t>(i)]; }
    // Each keeps at most kMarkerTextMax characters; notes 0 to 2.
    void set_style(std::string_view t);
    void set_fabric(std::string_view t);
    void set_note(int i, std::string_view t);

    bool is_shown() const { return shown_; }
    void set_shown(bool s) { shown_ = s; }

private:
    std::string style_;
    std::string fabric_;
    std::array<std::string, 3> notes_;
    bool shown_ = false;
};

// The polyline tool's state (its meaning belongs to the drawing commands).
struct FuncPolyData {
    FuncPolyData() : through(std::make_unique<point>()) {}
    TFunction* running = nullptr;
    int notch = 0;  // 0 to 5, waiting for the next vertex
    std::unique_ptr<point> through;
    point* arc_start = nullptr;
    int mode = 1;  // 1 line, 2 tangent, 3 perpendicular, 4 arc, 5 automatic arc, 6 arc through
    int cancel = 0;
    int recorded_step = 0;
    int undo_lock = 0;
};

// The keys of "pattern.ini" with their built-in defaults.
struct Settings {
    int edit_arrow_mode = 1;
    int edit_arrow_unit = 0;
    int arrows_on = 1;  // 0 arrows and names, 1 arrows only, 2 none
    int arrow_about_layer = 1;
    int printer_com_port = 0;  // 0-3 COM1-4, 4-5 LPT1-2
    int background_color = 0;
    int hpgl2 = 0;
    int units = kUnitsFeetInches;
    double dim_size = 0.5;
    double dim_offset = 3.0;
    double dim_away = 0.5;
    double dim_overshoot = 1.0;
    double dim_arrow_size = 0.7;
    double text_angle = 0.0;
    double text_size = 1.0;
    double com_page_size_x = 46.0;
    double com_page_size_y = 60.0;
    bool operator==(const Settings&) const = default;
};

struct ViewFlags {
    bool show_point_names = true;
    bool show_vertices = false;
    bool plaid_points_shown = true;
    bool operator==(const ViewFlags&) const = default;
};

// The shell mirrors state changes into its menus and status boxes.
class StateListener {
public:
    virtual ~StateListener() = default;
    virtual void layers_changed() {}
    virtual void view_flags_changed() {}
    virtual void arrow_display_changed(int /*mode*/) {}
};

class ProgramState {
public:
    explicit ProgramState(Reporter& reporter);
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;

    Reporter& reporter;
    GlobalArray global;
    int current_layer = 0;
    Settings settings;
    ViewFlags view;
    DualLength offset_distance{1.0, 2.54};
    std::string symbol_library;  // the library file of the symbol commands
    int symbol_counter = 0;      // never reset
    FuncPolyData poly;
    StateListener* listener = nullptr;
    // Why the settings file could not be read at start; empty when it was read or missing.
    // A file that was not read is never written over.
    std::string settings_unread;

    int units() const { return settings.units; }
};

// Layers.
int find_layer(const ProgramState& s, std::string_view name);
// Layer -1 (and any index outside the table) counts as on.
bool layer_is_on(const ProgramState& s, int index);
int layer_cut_ratio(const ProgramState& s, int index);
int object_cut_ratio(const ProgramState& s, const object* obj);
void reset_layers(ProgramState& s);
int default_pen_colour(const ProgramState& s);
void set_background_colour(ProgramState& s, int value);

// View flags.
void set_show_point_names(ProgramState& s, bool flag);
bool get_show_point_names(const ProgramState& s);
void set_show_vertices_flag(ProgramState& s, bool flag);
void set_show_vertices(ProgramState& s, bool flag);
bool get_show_vertices(const ProgramState& s);
bool plaid_points_shown(const ProgramState& s);
void set_plaid_points_shown(ProgramState& s, bool flag);
int get_arrows_mode(const ProgramState& s);
void set_arrow_display(ProgramState& s, int mode);

// The settings file; a missing key or the value ",,," keeps the built-in default. A file
// that is there but cannot be read keeps every default, says why and is noted in
// `settings_unread`.
inline constexpr const char* kSettingsSection = "Kes Trune";
void load_settings(ProgramState& s, const std::filesystem::path& file);
// Writes every key back, keeping whatever else the file holds. At close the key
// "PrintFile" is reset to ",,," as well. False with a message when the file cannot be
// written, when it (or the file at start) could not be read, when the user made it
// read-only, or when the text would be larger than a start reads: then nothing is written.
// The file is the one the start found (the paths are not looked up again here).
bool save_settings(const ProgramState& s, const std::filesystem::path& file, bool at_close = false);
// One key of the settings file, its setting, and the values its reader keeps: lo < v
// (lo_open) or lo <= v, and v <= hi; an int key keeps whole numbers, a real key its value
// as written, to six decimals. Every route that sets a setting keeps it by this rule, so
// what the program holds is what the next start reads.
struct SettingKey {
    const char* key;
    int Settings::*int_field;
    double Settings::*real_field;
    double lo, hi;
    bool lo_open;
};
// Every key, in the order the file is written.
std::span<const SettingKey> setting_keys();
const SettingKey& setting_key(double Settings::*field);
const SettingKey& setting_key(int Settings::*field);
// The value as the file keeps it; nullopt when the reader would not keep it.
std::optional<double> kept_setting_value(const SettingKey& k, double v);
// Stores the value as the file keeps it; false, with the setting unchanged, when it would not.
bool keep_setting(Settings& s, double Settings::*field, double v);
bool keep_setting(Settings& s, int Settings::*field, long long v);
// The values kept, for messages: "more than 0 and at most 10000", "from 0 to 4".
std::string setting_range_text(const SettingKey& k);

// "COM1" to "COM4", "LPT1", "LPT2".
std::string_view printer_port_name(int port);

}  // namespace kes
