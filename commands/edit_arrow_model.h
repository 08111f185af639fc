#pragma once
// The edit-arrows dialog ("Edit Grading Arrows") without its widgets: every size's
// offset of one grading arrow in one of four presentations and eight units, nine rows at
// a time, with nudges, typed edits, breaks, the base size and the rounding on OK. It
// changes the arrow directly; the command restores the point when the dialog is not
// closed with OK.
#include <string>
#include <string_view>
#include <vector>

namespace kes {

class arrow_point;
class ProgramState;
class Reporter;

class EditArrowModel {
public:
    static constexpr int kRows = 9;
    static constexpr int kScrollMax = 15;
    enum Mode : int { kPolar = 0, kXY = 1, kScaled = 2, kRelative = 3, kPolarFromBase = 4 };

    // FormShow: rows at sizes 0 to 8, the name, the unit list and the mode from the settings.
    EditArrowModel(arrow_point& arrow, ProgramState& state, Reporter& reporter);

    // The mode list: "Polar", "X-Y", "Scaled", "Relative"; mode 4 has no item (-1).
    static const std::vector<std::string>& mode_items();
    int mode() const { return mode_; }
    int mode_list_index() const { return mode_ == kPolarFromBase ? -1 : mode_; }
    void set_mode(int list_index);  // ModeListChange

    const std::vector<std::string>& unit_items() const { return units_; }
    int unit_index() const { return unit_index_; }
    void set_unit_index(int i) { unit_index_ = i; }  // UnitListChange
    // The unit code 0 to 7 of the list's entry; an index outside the entries is 0.
    int unit_code() const;
    int denominator() const;

    int scroll() const { return scroll_; }
    void set_scroll(int position);  // ScrollBarScroll, clamped to 0..15
    int row_size(int row) const { return scroll_ + row; }

    std::string x_label() const;
    std::string y_label() const;

    struct Row {
        int size = 0;
        std::string layer;
        int colour = 0;  // palette index of the layer
        std::string x, y;
        bool is_break = false;
        bool base = false;  // shown aqua (Scaled and Relative modes)
    };
    Row row(int r) const;
    // The cell texts of a size in the current mode and unit.
    std::string x_text(int size) const;
    std::string y_text(int size) const;

    int base_size() const;
    void make_base(int row);     // LayerClick
    void toggle_break(int row);  // BreakClick
    // XUpDownClick / YUpDownClick.
    void nudge(int row, bool y_column, bool up);
    // EditExit: the text typed into a cell.
    void edit(int row, bool y_column, std::string_view text);

    std::string name;  // the Name field
    // OkButtonClick: the name, then the rounding by "EditArrowUnit".
    void ok();

private:
    // The list's meaning of the mode: 4 counts as Polar.
    bool polar() const { return mode_ == kPolar || mode_ == kPolarFromBase; }
    double dx(int s) const;  // display unit
    double dy(int s) const;
    double cumulative(int s, bool y) const;
    double step_of(int s, bool y) const;  // Scaled mode's value
    bool scaled_blank(int s) const;
    std::string value_text(double v) const;
    std::string angle_text(double dx, double dy) const;
    double typed_value(std::string_view text) const;  // display unit
    void store(int s, double dx_display, double dy_display);
    // Scaled and Relative modes: size s moves by `amount` inches in x or y.
    void shift(int s, bool y, double amount);
    double round_by_setting(double v, int u) const;

    arrow_point& arrow_;
    ProgramState& state_;
    Reporter& reporter_;
    std::vector<std::string> units_;
    int mode_ = kXY;
    int unit_index_ = 0;
    int scroll_ = 0;
};

}  // namespace kes
