/*
 * Holds the program's layer table, view flags and settings, and reads and writes the settings
 * file. Setters write the state, tell the listener when one is set, and in some cases ask the
 * reporter to repaint. Every setting key is described once in kKeys with its field and range.
 * Loading parses each value, keeps only values in range and leaves the rest as they were. Saving
 * writes each key in the text form the range check judged, so kept values read back unchanged.
 * Loading also records why a file could not be read, and saving then refuses to replace that file.
 */
#include "model/state.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <type_traits>
#include <system_error>

#include "model/object.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/reporting.h"

namespace kes {

namespace {

void fill_layers(ProgramState& s) {
    for (int i = 0; i < kLayerCount; ++i) {
        layer_record& l = s.global.layers[static_cast<std::size_t>(i)];
        l.number = i;
        l.name = strprintf("Layer%d", i);
        // Colours cycle from 1 to 15: layer 0 gets 1, layer 13 gets 14, layer 14 gets 15 (the 0 of
        // 15 % 15 becomes 15) and layer 15 starts again at 1.
        int c = (i + 1) % 15;
        l.colour = c == 0 ? 15 : c;
        l.on = 1;
        l.cut_ratio = 1;
    }
    // Layer 0 draws in the pen colour that shows on the background.
    s.global.layers[0].colour = default_pen_colour(s);
    s.current_layer = 0;
}

bool valid_layer(int index) { return index >= 0 && index < kLayerCount; }

}  // namespace

void layer_record::set_name(std::string_view text) {
    name = keep_chars(text, kLayerNameMax);
}

// The three cursor and input points are allocated along with the array and owned by it.
GlobalArray::GlobalArray()
    : raw_cursor(std::make_unique<point>()),
      snapped_cursor(std::make_unique<point>()),
      last_input(std::make_unique<point>()) {}

MarkerArea::MarkerArea() : style_("Style name"), fabric_("Fabric name"), notes_{" ", " ", " "} {}

void MarkerArea::set_style(std::string_view t) { style_ = keep_chars(t, kMarkerTextMax); }
void MarkerArea::set_fabric(std::string_view t) { fabric_ = keep_chars(t, kMarkerTextMax); }
void MarkerArea::set_note(int i, std::string_view t) {
    // Indexes outside 0..2 are ignored.
    if (i >= 0 && i < 3) notes_[static_cast<std::size_t>(i)] = keep_chars(t, kMarkerTextMax);
}

// Layers are filled in the body, after the members exist, because layer 0's colour reads the
// settings' background colour.
ProgramState::ProgramState(Reporter& r) : reporter(r) { fill_layers(*this); }

// ---- layers ----

int find_layer(const ProgramState& s, std::string_view name) {
    // Names compare without regard to case; the first match wins, and -1 means none.
    for (int i = 0; i < kLayerCount; ++i)
        if (iequals(s.global.layers[static_cast<std::size_t>(i)].name, name)) return i;
    return -1;
}

bool layer_is_on(const ProgramState& s, int index) {
    // An index outside the table counts as on, so this test never hides objects on such a layer.
    if (!valid_layer(index)) return true;
    return s.global.layers[static_cast<std::size_t>(index)].on != 0;
}

int layer_cut_ratio(const ProgramState& s, int index) {
    // Outside the table the ratio is 1.
    if (!valid_layer(index)) return 1;
    return s.global.layers[static_cast<std::size_t>(index)].cut_ratio;
}

int object_cut_ratio(const ProgramState& s, const object* obj) {
    return obj ? layer_cut_ratio(s, obj->data()->layer()) : 1;
}

void reset_layers(ProgramState& s) {
    fill_layers(s);
    if (s.listener) s.listener->layers_changed();
}

// Any nonzero background draws with pen 0, and a zero background with pen 15.
int default_pen_colour(const ProgramState& s) { return s.settings.background_color != 0 ? 0 : 15; }

void set_background_colour(ProgramState& s, int value) {
    s.settings.background_color = value;
    // Layer 0 follows the background so it stays visible; other layers keep their colours.
    s.global.layers[0].colour = default_pen_colour(s);
    if (s.listener) s.listener->layers_changed();
}

// ---- view flags ----

void set_show_point_names(ProgramState& s, bool flag) {
    s.view.show_point_names = flag;
    if (s.listener) s.listener->view_flags_changed();
    s.reporter.request_repaint();
}
bool get_show_point_names(const ProgramState& s) { return s.view.show_point_names; }

void set_show_vertices_flag(ProgramState& s, bool flag) {
    // This only records and notifies; set_show_vertices adds the repaint.
    s.view.show_vertices = flag;
    if (s.listener) s.listener->view_flags_changed();
}
void set_show_vertices(ProgramState& s, bool flag) {
    set_show_vertices_flag(s, flag);
    s.reporter.request_repaint();
}
bool get_show_vertices(const ProgramState& s) { return s.view.show_vertices; }

bool plaid_points_shown(const ProgramState& s) { return s.view.plaid_points_shown; }
void set_plaid_points_shown(ProgramState& s, bool flag) {
    s.view.plaid_points_shown = flag;
    if (s.listener) s.listener->view_flags_changed();
}

int get_arrows_mode(const ProgramState& s) { return s.settings.arrows_on; }
void set_arrow_display(ProgramState& s, int mode) {
    s.settings.arrows_on = mode;
    if (s.listener) s.listener->arrow_display_changed(mode);
}

// ---- settings file ----

namespace {

// The leading number of a value as the profile reads it: text without one reads 0, and
// so do "nan" and "inf", which the profile never took for numbers; a number too big for
// its type is nullopt, so the default stays.
template <class T>
std::optional<T> leading_number(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    // from_chars accepts no plus sign, so one is stripped first. A second sign after it leaves no
    // number, which reads as 0.
    if (!v.empty() && v.front() == '+') {
        v.remove_prefix(1);
        if (!v.empty() && (v.front() == '-' || v.front() == '+')) return T{0};
    }
    T n{};
    std::from_chars_result r;
    // Trailing text is ignored, because from_chars stops at the first character it cannot use. So
    // " 12px" reads 12, and "3.7" read as an integer gives 3.
    if constexpr (std::is_floating_point_v<T>) r = std::from_chars(v.data(), v.data() + v.size(), n, std::chars_format::general);
    else r = std::from_chars(v.data(), v.data() + v.size(), n);
    // A value beyond the type's range keeps the default instead of becoming 0.
    if (r.ec == std::errc::result_out_of_range) return std::nullopt;
    if (r.ec != std::errc()) return T{0};
    if constexpr (std::is_floating_point_v<T>) {
        // from_chars accepts the inf and nan spellings; both read as 0.
        if (!std::isfinite(n)) return T{0};
    }
    return n;
}

constexpr double kMaxSize = 1000, kMaxPage = 10000, kMaxLength = 1e6;
// Ints first, then reals, each in the order the file is written.
constexpr SettingKey kKeys[] = {
    {"EditArrowMode", &Settings::edit_arrow_mode, nullptr, 0, 4, false},
    {"EditArrowUnit", &Settings::edit_arrow_unit, nullptr, 0, 7, false},
    {"ArrowsOn", &Settings::arrows_on, nullptr, 0, 2, false},
    {"ArrowAboutLayer", &Settings::arrow_about_layer, nullptr, 0, kLayerCount - 1, false},
    {"PrinterComPort", &Settings::printer_com_port, nullptr, 0, 5, false},
    {"BackGroundColor", &Settings::background_color, nullptr, INT_MIN, INT_MAX, false},
    {"HPGL2", &Settings::hpgl2, nullptr, INT_MIN, INT_MAX, false},
    {"Units", &Settings::units, nullptr, kUnitsDecimalInches, kUnitsCentimeters, false},
    {"DimSize", nullptr, &Settings::dim_size, 0, kMaxSize, true},
    {"DimOffset", nullptr, &Settings::dim_offset, -kMaxLength, kMaxLength, false},
    {"DimAway", nullptr, &Settings::dim_away, 0, kMaxSize, true},
    {"DimOvershoot", nullptr, &Settings::dim_overshoot, 0, kMaxSize, true},
    {"DimArrowSize", nullptr, &Settings::dim_arrow_size, 0, kMaxSize, true},
    {"TextAngle", nullptr, &Settings::text_angle, -kMaxLength, kMaxLength, false},
    {"TextSize", nullptr, &Settings::text_size, 0, kMaxSize, true},
    {"ComPageSizeX", nullptr, &Settings::com_page_size_x, 0, kMaxPage, true},
    {"ComPageSizeY", nullptr, &Settings::com_page_size_y, 0, kMaxPage, true},
};

// Keys with lo_open exclude their lower bound: DimSize must be above 0 and at most 1000.
bool in_range(const SettingKey& k, double v) { return v <= k.hi && (k.lo_open ? v > k.lo : v >= k.lo); }

template <class Field>
const SettingKey& key_of(Field Settings::*field, Field Settings::*SettingKey::*which) {
    // Finds the key by its member pointer; which selects the int or the real column.
    for (const SettingKey& k : kKeys)
        if (k.*which == field) return k;
    std::abort();  // every setting has its key
}

// Passed as the profile default so that a missing key can be told apart from any value it holds.
constexpr const char* kKeepDefault = ",,,";

// The value as the profile call hands it over: at most 29 characters; nullopt keeps the default.
std::optional<std::string> read_value(const ProfileFile& p, const char* key) {
    std::string v = p.get(kSettingsSection, key, kKeepDefault).substr(0, 29);
    if (v == kKeepDefault) return std::nullopt;
    return v;
}

}  // namespace

std::span<const SettingKey> setting_keys() { return kKeys; }

const SettingKey& setting_key(double Settings::*field) { return key_of(field, &SettingKey::real_field); }
const SettingKey& setting_key(int Settings::*field) { return key_of(field, &SettingKey::int_field); }

std::optional<double> kept_setting_value(const SettingKey& k, double v) {
    // Outside every range (and no number the writer should spell out in full).
    if (!std::isfinite(v) || std::fabs(v) > 1e15) return std::nullopt;
    if (k.int_field) {
        // Int fields accept only whole numbers inside their range.
        if (v != std::trunc(v) || !in_range(k, v)) return std::nullopt;
        return v;
    }
    // Judged as it is written ("%f"), so what is kept now is what the next start reads.
    std::optional<double> shown = leading_number<double>(format_fixed(v, 6));
    if (!shown || !in_range(k, *shown)) return std::nullopt;
    return *shown;
}

bool keep_setting(Settings& s, double Settings::*field, double v) {
    std::optional<double> kept = kept_setting_value(setting_key(field), v);
    if (kept) s.*field = *kept;
    return kept.has_value();
}

bool keep_setting(Settings& s, int Settings::*field, long long v) {
    const SettingKey& k = setting_key(field);
    // The bounds are doubles holding whole numbers, so the casts are exact; keys bounded by
    // INT_MIN and INT_MAX accept any int.
    if (v < static_cast<long long>(k.lo) || v > static_cast<long long>(k.hi)) return false;
    s.*field = static_cast<int>(v);
    return true;
}

std::string setting_range_text(const SettingKey& k) {
    // Example: EditArrowMode gives "from 0 to 4", and DimSize gives "more than 0 and at most
    // 1000".
    if (k.int_field) return strprintf("from %.0f to %.0f", k.lo, k.hi);
    return strprintf("%s %g and at most %g", k.lo_open ? "more than" : "at least", k.lo, k.hi);
}

void load_settings(ProgramState& s, const std::filesystem::path& file) {
    ProfileFile p;
    s.settings_unread.clear();
    // An error is shown only when loading failed with a message; settings_unread keeps that
    // message for save_settings.
    if (!p.load(file, &s.settings_unread) && !s.settings_unread.empty())
        s.reporter.show_error(strprintf("The settings could not be read from %s: %s", file.string().c_str(),
                                        s.settings_unread.c_str()));
    Settings& st = s.settings;
    for (const SettingKey& k : kKeys) {
        auto v = read_value(p, k.key);
        if (!v) continue;
        if (k.int_field) {
            // A value out of range, or too large to parse, leaves the field as it was.
            if (std::optional<long long> n = leading_number<long long>(*v)) keep_setting(st, k.int_field, *n);
        } else if (std::optional<double> d = leading_number<double>(*v)) {
            keep_setting(st, k.real_field, *d);
        }
    }
    // The loaded values take effect only through these setters, which notify the listener and
    // recolour layer 0.
    set_arrow_display(s, st.arrows_on);
    set_background_colour(s, st.background_color);
    set_dual_length(s.offset_distance, 1.0, st.units);
}

std::string_view printer_port_name(int port) {
    static constexpr std::string_view names[] = {"COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2"};
    // Ports outside 0..5 get port 0's name.
    return names[port >= 0 && port <= 5 ? port : 0];
}

bool save_settings(const ProgramState& s, const std::filesystem::path& file, bool at_close) {
    ProfileFile p;
    std::string unreadable = s.settings_unread;
    // What the user set there would be lost under a fresh file of defaults.
    if (unreadable.empty()) p.load(file, &unreadable);
    if (!unreadable.empty()) {
        s.reporter.show_error(strprintf("The settings could not be saved to %s: it could not be read (%s), so it is "
                                        "left as it is",
                                        file.string().c_str(), unreadable.c_str()));
        return false;
    }
    // On close, PrintFile is written as the keep-default marker, which read_value treats as
    // absent.
    if (at_close) p.set(kSettingsSection, "PrintFile", kKeepDefault);
    // Reals are written in the same six-decimal form that kept_setting_value checked.
    for (const SettingKey& k : kKeys)
        p.set(kSettingsSection, k.key,
              k.int_field ? format_int(s.settings.*k.int_field) : format_fixed(s.settings.*k.real_field, 6));
    p.set(kSettingsSection, "PrinterComPortName", printer_port_name(s.settings.printer_com_port));
    std::error_code ec;
    // The error code is not checked here; the save below reports its own failure.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::string error;
    if (!p.save(file, &error)) {
        s.reporter.show_error(strprintf("The settings could not be saved to %s: %s", file.string().c_str(), error.c_str()));
        return false;
    }
    return true;
}

}  // namespace kes
