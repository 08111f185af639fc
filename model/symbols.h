#pragma once
// Symbol definitions: named object lists that insertion objects show transformed.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/names.h"

namespace kes {

class Drawing;
class FileChooser;
class ProgramState;
class object;

class SymbolIndex;

class block : public NameType {
public:
    block() = default;
    block(const block&) = delete;
    block& operator=(const block&) = delete;
    // Destroys its objects.
    ~block();

    object* first_object = nullptr;  // owned chain
    object* last_object = nullptr;
    block* next = nullptr;

    void append(object* obj);
    int object_count() const;

    // A definition of a drawing's chain tells the drawing's index of a new name.
    const std::string& set_name(std::string_view text, Reporter& reporter);
    void copy_name(const NameType& other);
    void clear_name();

private:
    friend class SymbolIndex;
    SymbolIndex* index_ = nullptr;
};

// The definitions of a drawing's chain by name and by place, so that a drawing of many
// symbols finds each without a walk of the chain. The chain's own functions keep it.
class SymbolIndex {
public:
    void appended(block* b);
    void removed(block* b);
    void renamed(block* b, const std::string& old_name);
    // After the chain was put in another order.
    void reordered(const Drawing& d);
    // The first definition in the chain whose name equals the text ignoring case.
    block* find(std::string_view name) const;
    bool has(const block* b) const { return place_.count(b) != 0; }

private:
    std::uint64_t next_place_ = 0;
    std::unordered_map<const block*, std::uint64_t> place_;
    std::unordered_map<std::string, std::map<std::uint64_t, block*>> by_name_;
};

// The first definition whose name equals the text ignoring case ("No_name" for an unnamed one).
block* find_symbol_def(const Drawing& d, std::string_view name);
bool is_symbol_def(const Drawing& d, const block* def);
// An empty, unnamed definition at the end of the drawing's chain.
block* new_symbol_def(Drawing& d);
void clear_symbol_def(block* def);
int free_symbol_def(Drawing& d, block* def);
// Frees every definition and destroys every insertion of the drawing.
void delete_all_symbols(Drawing& d);
// "Symbol%d" from the program's counter, skipping names that exist.
std::string unique_symbol_name(Drawing& d);
bool symbol_contains(const block* def, const block* other);
// The same, where `definition_of` gives the definition an insertion stands for (null for
// none): a reader can count insertions still held by name.
bool symbol_contains(const block* def, const block* other,
                     const std::function<const block*(const object*)>& definition_of);
// An insertion may draw at most this many objects and points, all nesting expanded.
inline constexpr double kMaxSymbolPoints = 10'000'000.0;
// The objects and points an insertion of the definition draws, every nested insertion
// expanded (each insertion counted as well); infinity when it contains itself.
double symbol_flat_size(const block* def);
// True when no definition of the drawing draws more than kMaxSymbolPoints; with
// `replaced`, as though its members were those of `replacement`.
bool symbols_within_bound(const Drawing& d, const block* replaced = nullptr, const block* replacement = nullptr);
bool object_refers_to(const object* obj, const block* def);
bool symbol_def_in_use(const Drawing& d, const block* def);
// Frees every definition no insertion uses, and then those only freed ones used, until each
// left is used (a stop asked while it counts frees none); answers how many went.
std::size_t free_unused_symbol_defs(Drawing& d);

// Builds (or rebuilds in place) the definition named `name` from the selected objects,
// with its origin at the base point; inserted symbols are flattened into their members.
int make_symbol_def(Drawing& d, const std::vector<object*>& selection, std::string_view name, double base_x,
                    double base_y);
// The same with the definition of that name already looked up (null when there is none).
int make_symbol_def(Drawing& d, const std::vector<object*>& selection, std::string_view name, double base_x,
                    double base_y, block* existing);
// Makes the target a copy of the n-th member (from 0) of the insertion's definition,
// transformed by the insertion. 1 done, 0 when there is no such member, -1 when it
// cannot be made.
int instantiate_insert_member(const object* insertion, object* target, int n);
// The first member of the insertion's definition (the rest follow by next()), or null;
// with the overload below, a walk over the members that does not count them again.
const object* insert_first_member(const object* insertion);
// Makes the target a copy of `member`, a member of the insertion's definition.
int instantiate_insert_member(const object* insertion, object* target, const object* member);
// Resolves insertions inside definitions that name a definition read later.
void fix_symbol_refs(Drawing& d);
// Puts every definition after the definitions it inserts, the order otherwise kept, so
// that a saved drawing defines each before its first use.
void order_symbols_by_use(Drawing& d);
// Names the members "<name>_OBJ#<n>" (when the name begins with a letter) and takes
// their grading arrows away, as a definition built from a selection has them.
void name_symbol_members(Drawing& d, block* def, std::string_view name);

std::string get_symbol_library(const ProgramState& s);
// Takes the file when it exists.
bool set_symbol_library(ProgramState& s, const std::filesystem::path& file);
// Asks to close the current library, then for a library file; 1 when one was chosen.
int open_symbol_library(Drawing& d, FileChooser& chooser);

}  // namespace kes
