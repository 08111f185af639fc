#pragma once
// The drawing that the draw window shows: its object list, symbol definitions, the
// defaults new objects take, its flags and the marker header. The shell's draw window
// owns one; every test makes its own.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "model/state.h"
#include "platform/memory_budget.h"

namespace kes {

class Reporter;
class object;
class block;
class SymbolIndex;

// The width of a text in its stroke font; the stroke fonts fill it in.
class ITextMetrics {
public:
    virtual ~ITextMetrics() = default;
    virtual double text_width(std::string_view text, std::string_view font, double height) const = 0;
};

// A stand-in until a font is wired in: every character advances 0.6 of the height.
class FixedAdvanceMetrics : public ITextMetrics {
public:
    double text_width(std::string_view text, std::string_view font, double height) const override;
};

// Receives the objects an operation creates (the running command's undo record).
class CreatedObjectSink {
public:
    virtual ~CreatedObjectSink() = default;
    virtual void add_created(object* obj) = 0;
};

// A pick-one list: the 1-based choice, 0 when cancelled. It opens on entry `current`
// (1-based), the first for 0.
class PickListChooser {
public:
    virtual ~PickListChooser() = default;
    virtual int choose(std::string_view title, const std::vector<std::string>& entries, int current) = 0;
};

// The open-file dialog; nullopt when cancelled.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual std::optional<std::filesystem::path> choose_open_file(std::string_view filter,
                                                                  std::string_view default_extension,
                                                                  const std::filesystem::path& folder) = 0;
};

class Drawing {
public:
    explicit Drawing(ProgramState& state);
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;
    // Destroys every object and symbol definition.
    ~Drawing();

    ProgramState& state;
    Reporter& reporter;

    // The object list (the drawing owns its nodes) and the symbol definitions.
    object* first_object = nullptr;
    object* last_object = nullptr;
    block* first_symbol = nullptr;
    block* last_symbol = nullptr;
    // The definitions by name, kept with the chain.
    std::unique_ptr<SymbolIndex> symbol_index;

    // What new objects take.
    int current_colour = 0;
    int current_fill_pattern = 0;
    int current_line_type = 0;
    std::string current_font = "LITTLE.CHR";

    bool modified = false;
    bool marker_mode = false;
    double view_scale = 14.3;  // pixels per inch
    MarkerArea marker_area;

    // Null until the fonts are wired in; text boxes then use the fixed advance.
    const ITextMetrics* text_metrics = nullptr;
    double text_width(std::string_view text, std::string_view font, double height) const;

    // Destroys every object and symbol definition.
    void clear();
    int object_count() const;
    // Whether the node is in the object list; never reads through `o`, which may dangle.
    bool lists(const object* o) const { return listed_nodes_.count(o) != 0; }
    // 1-based place of a listed node (see object_position).
    int place_of(const object* o) const;

private:
    friend object* append_new_object(Drawing&, char);
    friend void unlink_object(Drawing&, object*);
    friend void move_object_before(Drawing&, object*, object*);
    friend void link_object_node(Drawing&, object*, object*);
    friend void link_chain(Drawing&, object*, object*);
    friend void unlink_chain(Drawing&, object*);

    FixedAdvanceMetrics fallback_metrics_;
    // Kept by the list primitives, so that membership and places are found without a
    // walk of the list. Places are renumbered on demand once the list changed in its
    // middle; appending at the tail keeps them.
    // As large as the drawing: charged to the budget with it.
    BudgetSet<const object*> listed_nodes_;
    mutable bool places_stale_ = false;
};

}  // namespace kes
