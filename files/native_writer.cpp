/*
 * Writes a drawing as a program in the macro language: global declarations, one function per
 * grouped object, named object, named outermost group and symbol definition, then a main() that
 * calls them and sets layers, current attributes, view and marker area. The NativeWriter
 * constructor numbers the objects and settles unique saved names and function names for symbols,
 * and write_drawing depends on those tables. write_object, write_group and write_layer append text
 * to a buffer through lit, raw, quoted, num and integer. When spill_to has set a sink, spill hands
 * that buffer on in pieces of about a megabyte. save_native_drawing streams these pieces into an
 * atomic file, native_drawing_text keeps the whole text in memory, and both refuse empty drawings
 * and non-finite numbers first.
 */
#include "files/native_writer.h"
#include "model/finite_numbers.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/native_names.h"
#include "model/drawing.h"
#include "model/groups.h"
#include "model/object.h"
#include "model/point.h"
#include "model/symbols.h"
#include "platform/long_work.h"
#include "platform/memory_budget.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/reporting.h"
#include "platform/text_file.h"
#include "render/cp1252_text.h"

namespace kes {

namespace {

// A name counts only when one is present and it is not the kNoName placeholder; unnamed objects,
// points and groups get no naming call and no named function.
bool is_named(const NameType& n) { return n.has_name() && n.name() != kNoName; }

// Null for a null group or one whose front entry is null. A group is written only from the object
// this returns, so it is written once.
object* first_member(const GroupListType* g) {
    if (!g || !g->members.front()) return nullptr;
    return g->members.front()->member;
}

// A linked object needs a group_obj slot even when it is ungrouped, because setbias in main
// addresses both ends of a link through that array.
bool is_group_object(const object* o) { return is_grouped(o) || o->link() != nullptr; }

// Only notch values from kNotchSingle to kNotchButtonhole inclusive get a notch_type call; any
// other value writes no notch.
bool has_notch(const point* p) {
    int n = p->data->get_notch();
    return n >= kNotchSingle && n <= kNotchButtonhole;
}

bool finite(double v) { return std::isfinite(v); }


}  // namespace

namespace {

// The length of the UTF-8 character at the front of `text`, 0 when it is none.
std::size_t utf8_length(std::string_view text) {
    // Reads text[0], so text must not be empty; escape_quotes calls it only with i below the size.
    const auto b = static_cast<unsigned char>(text[0]);
    // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4,
    // and anything else (a continuation byte 10xxxxxx, or 0xF8 and up) is 0. For example 0xC3 >> 5
    // is 6, so it gives 2.
    const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // A sequence cut off by the end of the text, or one is_valid_utf8 rejects, gives 0, so its
    // lead byte is escaped alone.
    return n && n <= text.size() && is_valid_utf8(text.substr(0, n)) ? n : 0;
}

}  // namespace

// Whole UTF-8 characters of two to four bytes are copied unchanged, and every other byte is
// checked alone. For example a quote becomes \" and a lone 0xE9 becomes \xE9, while a valid
// two-byte é is kept as it is.
std::string escape_quotes(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto b = static_cast<unsigned char>(c);
        const std::size_t n = utf8_length(text.substr(i));
        if (n > 1) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        // ASCII bytes (n is 1) and bytes that start no valid character (n is 0) both advance by
        // exactly one.
        ++i;
        if (c == '"' || c == '\\' || c == '\r' || c == '\n') {
            // A line end inside a string would end it; the lexer takes an escaped one literally.
            out.push_back('\\');
            out.push_back(c);
        } else if (n == 0 || (b < 0x20 && c != '\t') || b == 0x7F) {
            // Bytes the reader would stop at (NUL, Ctrl-Z) or read as another text (a byte
            // that is no UTF-8 makes its line read as Windows-1252) go as hex escapes.
            out += "\\x";
            // High nibble, then low nibble, always as two uppercase digits: byte 0x07 gives \x07.
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Every byte that is_ascii_letter rejects and that is no digit, underscore or dot becomes an
// underscore, keeping the length. So "Front Piece-2" gives "Front_Piece_2", and each byte of a
// multi-byte character becomes its own underscore.
std::string function_name_part(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (!(is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '.')) c = '_';
    return out;
}

// object_index_ numbers the drawing's list from 0 in order, and group_index_ numbers only the
// group objects. For a list A, B (grouped), C (linked), the indices are 0, 1, 2 and the group
// indices are B 0, C 1.
NativeWriter::NativeWriter(const Drawing& drawing, const NativeView& view) : drawing_(drawing), view_(view) {
    int i = 0;
    for (const object* o = drawing_.first_object; o; o = o->next()) {
        object_index_.emplace(o, i++);
        if (is_group_object(o)) group_index_.emplace(o, group_object_count_++);
    }
    // Adds every object of every definition, so the total passed to check_stop covers all the
    // objects write_drawing writes.
    objects_total_ = object_index_.size();
    for (const block* b = drawing_.first_symbol; b; b = b->next)
        for (const object* o = b->first_object; o; o = o->next()) ++objects_total_;
    // Each definition is saved under a name of its own, so that the file defines as many as
    // the drawing holds: one with a name keeps it (the first of names alike), an unnamed one
    // or a later one of a name alike takes the first free numbered name, "No_name_2", ...
    // Names compare without case, as the reader looks them up.
    std::unordered_set<std::string> names;
    std::vector<const block*> renamed;
    for (const block* b = drawing_.first_symbol; b; b = b->next) {
        // insert fails for a case-insensitive repeat, so of "Collar" then "COLLAR" the second goes
        // to renamed.
        if (is_named(*b) && names.insert(to_upper(b->name())).second) symbol_names_.emplace(b, b->name());
        else renamed.push_back(b);
    }
    std::unordered_map<std::string, int> next_suffix;
    for (const block* b : renamed) {
        const std::string base = b->get_name();
        // The counter is kept per upper-cased base, and the predicate reports names taken so far.
        // Each chosen name goes into names at once, so the next renamed definition cannot take it.
        std::string name = free_suffixed_name(base, next_suffix[to_upper(base)],
                                              [&names](const std::string& n) { return names.count(to_upper(n)) != 0; });
        names.insert(to_upper(name));
        symbol_names_.emplace(b, std::move(name));
    }
    // Function names are compared without case; two symbols whose names clean to the same
    // part get a numbered suffix, in list order, so the same drawing always gets the same names.
    std::unordered_set<std::string> taken;
    next_suffix.clear();
    for (const block* b = drawing_.first_symbol; b; b = b->next) {
        // Every definition got an entry in the first pass, so this lookup never inserts an empty
        // name. "Back-1" and "Back 1" both clean to "Back_1", and the second of them gets a
        // numbered suffix.
        const std::string base = function_name_part(symbol_names_[b]);
        std::string name = free_suffixed_name(base, next_suffix[to_upper(base)],
                                              [&taken](const std::string& n) { return taken.count(to_upper(n)) != 0; });
        taken.insert(to_upper(name));
        symbol_functions_.emplace(b, std::move(name));
    }
}

// -1 for an object outside the drawing's list, for example one held in a definition.
int NativeWriter::object_index(const object* obj) const {
    auto it = object_index_.find(obj);
    return it == object_index_.end() ? -1 : it->second;
}

// -1 for an object that is neither grouped nor linked; callers skip it rather than write a
// group_obj reference.
int NativeWriter::group_object_index(const object* obj) const {
    auto it = group_index_.find(obj);
    return it == group_index_.end() ? -1 : it->second;
}

// Empty for a null definition or one the constructor did not see; symbol_function_of then falls
// back to cleaning the name.
std::string NativeWriter::symbol_function_name(const block* def) const {
    auto it = symbol_functions_.find(def);
    return it == symbol_functions_.end() ? std::string() : it->second;
}

// Each "\n" becomes "\r\n", so the file has CRLF line ends. raw, num and integer append unchanged,
// and quoted escapes line ends, so only lit should carry the line breaks.
void NativeWriter::lit(std::string_view text) {
    for (;;) {
        std::size_t nl = text.find('\n');
        if (nl == std::string_view::npos) break;
        out_.append(text.data(), nl);
        out_ += "\r\n";
        text.remove_prefix(nl + 1);
    }
    out_ += text;
}

void NativeWriter::raw(std::string_view text) { out_ += text; }

void NativeWriter::quoted(std::string_view text, WrittenString kind) {
    // Sets one bit per WrittenString kind, recording which kinds of string the text contains.
    written_kinds_ |= 1u << static_cast<unsigned>(kind);
    out_.push_back('"');
    out_ += escape_quotes(text);
    out_.push_back('"');
}

// Non-finite values never get here; native_text_allowed refuses the drawing before any writing
// starts.
void NativeWriter::num(double v) { out_ += format_fixed(v); }

void NativeWriter::integer(long long v) { out_ += format_int(v); }

// Finishes the newobject call that write_object opens: colour, pattern and line names, the layer,
// then the ");" that ends the statement.
void NativeWriter::attributes(const object* obj) {
    const generic_object* d = obj->data();
    quoted(color_name(d->colour()), WrittenString::attribute_name);
    lit(",");
    quoted(pattern_name(d->fill_pattern()), WrittenString::attribute_name);
    lit(",");
    quoted(line_name(d->line_type()), WrittenString::attribute_name);
    lit(",");
    integer(d->layer());
    lit(");\n");
}

std::string NativeWriter::symbol_saved_name(const block* def) const {
    auto it = symbol_names_.find(def);
    // A definition the constructor did not see keeps its own name.
    return it == symbol_names_.end() ? def->get_name() : it->second;
}

std::string NativeWriter::symbol_name_of(const object* insertion) const {
    const instance_data* rec = insertion->data()->insertion();
    // A resolved insertion is saved under its definition's saved name, so an insertion of a
    // renamed duplicate follows that rename. An unresolved one uses its pending name, or kNoName
    // when that is empty.
    if (rec->definition) return symbol_saved_name(rec->definition);
    return rec->pending_name.empty() ? std::string(kNoName) : rec->pending_name;
}

std::string NativeWriter::symbol_function_of(const object* insertion) const {
    const instance_data* rec = insertion->data()->insertion();
    std::string known = symbol_function_name(rec->definition);
    return known.empty() ? function_name_part(symbol_name_of(insertion)) : known;
}

int NativeWriter::write_object(const object* obj) {
    // A null object fails without counting; any other object counts toward written_ even when it
    // then fails.
    if (!obj) return kWriteFailed;
    ++written_;
    const generic_object* d = obj->data();
    char kind = obj->kind();
    // An insertion without its insertion record is reported as a system error and fails the whole
    // write.
    if (kind == kKindInsert && !d->insertion()) {
        system_error(drawing_.reporter, "load", __LINE__);
        return kWriteFailed;
    }
    if (kind == kKindInsert) {
        // The emitted code loads the symbol only when block_loaded reports it absent, so it does
        // not repeat a symbol that main's LoadSymbol calls already made.
        lit("  if (!block_loaded(");
        quoted(symbol_name_of(obj));
        lit("))\n    LoadSymbol");
        raw(symbol_function_of(obj));
        lit("();\n");
    }
    lit("  current_object=newobject(");
    switch (kind) {
        case kKindDimension:
            lit("\"DIM\",");
            break;
        case kKindText:
            lit("\"TEXT\",");
            quoted(d->text(), WrittenString::text);
            lit(",");
            num(d->angle());
            lit(",");
            num(d->height());
            lit(",");
            num(d->height2());
            lit(",");
            quoted(d->font(), WrittenString::font);
            lit(",");
            break;
        case kKindInsert: {
            const instance_data* rec = d->insertion();
            lit("\"SYMBOL\",");
            quoted(symbol_name_of(obj));
            lit(",");
            num(rec->rotation);
            lit(",");
            num(rec->scale_x);
            lit(",");
            num(rec->scale_y);
            lit(",");
            break;
        }
        // Every kind other than dimension, text and insertion is written as a POLY.
        default:
            lit("\"POLY\",");
            break;
    }
    attributes(obj);
    if (obj->class_letter() == kClassMarker) {
        lit("  current_object=marker_piece(current_object, ");
        integer(d->class_value());
        lit(");\n");
    }
    for (const point* p = obj->first_point(); p; p = p->next) {
        const arrow_point* arrow = p->arrow();
        bool named = is_named(*p->data);
        bool notched = has_notch(p);
        lit("  ");
        // current_point is assigned only when a following arrow, name or notch call needs the
        // point.
        if (arrow || named || notched) lit("current_point=");
        lit("addpoint(");
        num(p->x());
        lit(",");
        num(p->y());
        lit(",\"");
        // The kind name goes between literal quotes without escaping.
        raw(point_kind_name(p->kind()));
        lit("\");\n");
        if (arrow) {
            lit("  addarrow(current_point,current_object,");
            num(arrow->get_dx(0));
            lit(",");
            num(arrow->get_dy(0));
            lit(",");
            quoted(arrow->name(), WrittenString::arrow_name);
            lit(");\n");
            // Size 0 travels in addarrow itself; each size from 1 to kSizeCount - 1 that has its
            // own entry adds one arrow_break.
            for (int s = 1; s < kSizeCount; ++s) {
                const ArrowDataType* e = arrow->entry_of(s);
                if (!e) continue;
                lit("  arrow_break(current_point,");
                integer(s);
                lit(",");
                num(e->dx);
                lit(",");
                num(e->dy);
                lit(");\n");
            }
        }
        if (named) {
            lit("  name_point(current_point,");
            quoted(p->data->name(), WrittenString::point_name);
            lit(");\n");
        }
        if (notched) {
            lit("  notch_type(current_point,\"");
            raw(notch_type_name(p->data->get_notch()));
            lit("\",");
            integer(p->data->notch_direction());
            lit(");\n");
        }
    }
    for (const PointList* pl : d->plaid_entries()) {
        lit("  plaid_point(current_object,");
        num(pl->pt->x());
        lit(",");
        num(pl->pt->y());
        // Only an active value of exactly 1 adds the third argument; any other value leaves it
        // out.
        if (pl->active == 1) lit(",1");
        lit(");\n");
    }
    if (is_named(*d)) {
        lit("  name_object(current_object,");
        quoted(d->name(), WrittenString::object_name);
        lit(");\n");
    }
    // The buffer is cut only here, after a whole object, so no piece ends inside an object's
    // statements. A sink failure turns into kWriteFailed.
    return spill() ? kWriteDone : kWriteFailed;
}

bool NativeWriter::spill() {
    // Pieces of about a megabyte: few writes, and the text is never held whole.
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    // Without a sink the whole text stays in out_, as native_drawing_text needs.
    if (!sink_ || out_.size() < kPiece) return true;
    return spill_rest();
}

bool NativeWriter::spill_rest() {
    if (!sink_) return true;
    const bool ok = sink_(out_);
    // The buffer is emptied even when the sink fails; the failure travels up only as the false
    // result.
    out_.clear();
    return ok;
}

int NativeWriter::write_layer(int n) {
    // An index outside 0 to kLayerCount - 1 fails, and write_drawing then stops.
    if (n < 0 || n >= kLayerCount) return kWriteFailed;
    const layer_record& l = drawing_.state.global.layers[static_cast<std::size_t>(n)];
    lit("  set_layer(");
    integer(n);
    lit(l.on ? ",\"ON\"," : ",\"OFF\",");
    quoted(l.name, WrittenString::layer_name);
    lit(",");
    quoted(color_name(l.colour), WrittenString::attribute_name);
    lit(");\n");
    // A cut ratio of 1 writes nothing, so only other ratios need set_layer_cutratio.
    if (l.cut_ratio != 1) {
        lit("    set_layer_cutratio(");
        integer(n);
        lit(", ");
        integer(l.cut_ratio);
        lit(");\n");
    }
    return kWriteDone;
}

int NativeWriter::write_group(const object* obj, bool in_function) {
    if (!obj) return kWriteFailed;
    const GroupListType* g = group_at(obj, 1);
    // Only the first member of its level-1 group writes anything; called for any other object,
    // this succeeds and emits nothing.
    if (!g || first_member(g) != obj) return kWriteDone;
    // Each object's groups by position, gathered once: finding a position by walking the
    // list made deep nesting quadratic.
    std::unordered_map<const object*, std::vector<const GroupListType*>> levels;
    auto groups_of = [&levels](const object* o) -> const std::vector<const GroupListType*>& {
        auto it = levels.find(o);
        if (it != levels.end()) return it->second;
        std::vector<const GroupListType*> v;
        if (const ObjectGroups* list = o->data()->groups())
            for (const GroupListType* e : *list) v.push_back(e);
        return levels.emplace(o, std::move(v)).first->second;
    };
    auto level = [&groups_of](const object* o, int j) -> const GroupListType* {
        const auto& v = groups_of(o);
        return j >= 1 && j <= static_cast<int>(v.size()) ? v[static_cast<std::size_t>(j - 1)] : nullptr;
    };
    int depth = 0;
    // depth is the most group levels any member has. The loop below runs from that level down to
    // 1, so inner groups exist before the outer groups that hold them.
    for (const AbstractObject* m : g->members) depth = std::max(depth, static_cast<int>(groups_of(m->member).size()));
    for (int j = depth; j >= 1; --j) {
        for (const AbstractObject* m : g->members) {
            const GroupListType* e = level(m->member, j);
            // Each group at level j is written once, when the loop reaches its first member.
            if (!e || first_member(e) != m->member) continue;
            lit("  current_selection=newselection(\"OBJECT\");\n");
            for (const AbstractObject* member : e->members) {
                const object* o = member->member;
                if (o != first_member(e)) {
                    // An inner group is selected through its first member.
                    const GroupListType* inner = level(o, j + 1);
                    // In an outer group {A, B, C} where B and C form an inner group starting at B,
                    // A and B are selected and C is skipped, because B stands for the inner group.
                    if (inner && first_member(inner) != o) continue;
                }
                int k = group_object_index(o);
                if (k < 0) continue;  // not in the drawing's list: nothing loads it
                // Inside a LoadGroup function, the guard calls GroupObject only while its slot is
                // still 0, so a member that was already created is not made twice.
                if (in_function) {
                    lit("  if (group_obj[");
                    integer(k);
                    lit("]==0)\n    {GroupObject");
                    integer(k);
                    lit("();}\n");
                }
                lit("  select(current_selection,group_obj[");
                integer(k);
                lit("]);\n");
            }
            lit("  group(current_selection);\n  deselect(current_selection);\n");
            if (is_named(*e)) {
                // The group is named through its first member's slot, the object group() was given
                // for it.
                int k = group_object_index(first_member(e));
                if (k >= 0) {
                    lit("  name_group(group_obj[");
                    integer(k);
                    lit("],");
                    quoted(e->name(), WrittenString::group_name);
                    lit(");\n");
                }
            }
            lit(" \n");
        }
    }
    return kWriteDone;
}

int NativeWriter::write_drawing() {
    const Drawing& d = drawing_;
    // Gives the level-1 group only for its first member, so each outermost group is taken once.
    auto first_of_first_group = [](const object* o) {
        const GroupListType* g = group_at(o, 1);
        return g && first_member(g) == o ? g : nullptr;
    };
    // The object index goes into the name, so two objects whose names clean alike still get
    // distinct functions: object 3 named "Sleeve L" gives LoadObject3Sleeve_L.
    auto load_object_name = [this](const object* o) {
        lit("LoadObject");
        integer(object_index(o));
        raw(function_name_part(o->data()->name()));
    };

    lit("\n\nobject current_object;\npoint current_point;\nselection current_selection;\n\n");

    // One group_obj slot per grouped or linked object, filled by the GroupObject functions.
    if (group_object_count_ > 0) {
        lit("object group_obj[");
        integer(group_object_count_);
        lit("];\n");
        for (const object* o = d.first_object; o; o = o->next()) {
            int k = group_object_index(o);
            if (k < 0) continue;
            lit("\nGroupObject");
            integer(k);
            lit("()\n{\n");
            // A named group object calls its LoadObject function, defined further down, instead of
            // writing the object a second time.
            if (is_named(*o->data())) {
                lit("  ");
                load_object_name(o);
                lit("();\n");
            } else {
                if (write_object(o) != kWriteDone) return kWriteFailed;
                lit("\n");
            }
            lit("  group_obj[");
            integer(k);
            lit("]=current_object;\n}\n\n");
        }
        // Only named outermost groups get a LoadGroup function; unnamed ones are written inline in
        // main.
        for (const object* o = d.first_object; o; o = o->next()) {
            const GroupListType* g = first_of_first_group(o);
            if (!g || !is_named(*g)) continue;
            lit("  LoadGroup");
            integer(object_index(o));
            raw(function_name_part(g->name()));
            lit("()\n{\n");
            if (write_group(o, true) != kWriteDone) return kWriteFailed;
            lit("  }\n\n");
        }
    }

    for (const object* o = d.first_object; o; o = o->next()) {
        if (!is_named(*o->data())) continue;
        lit("\n");
        load_object_name(o);
        lit("()\n{\n");
        if (write_object(o) != kWriteDone) return kWriteFailed;
        lit("}\n\n");
    }

    // Each definition's function creates its objects into symbols[], selects them from last to
    // first, and makes the symbol at 0,0 under its saved name. It then erases the loose copies.
    for (const block* b = d.first_symbol; b; b = b->next) {
        int n = b->object_count();
        lit("\nLoadSymbol");
        raw(symbol_function_name(b));
        lit("()\n{\n  object symbols[");
        integer(n);
        lit("];\n\n");
        int m = 0;
        for (const object* o = b->first_object; o; o = o->next(), ++m) {
            if (write_object(o) != kWriteDone) return kWriteFailed;
            lit("  symbols[");
            integer(m);
            lit("]=current_object;\n\n");
        }
        lit("  current_selection=newselection(\"OBJECT\");\n");
        for (int k = m - 1; k >= 0; --k) {
            lit("  select(current_selection,symbols[");
            integer(k);
            lit("]);\n");
        }
        lit("  symbol(current_selection,");
        quoted(symbol_saved_name(b));
        lit(",0,0);\n  erase(current_selection);\n}\n\n");
    }

    // main loads every symbol first, so insertions written later find theirs. It then creates
    // objects in list order, builds groups once every group_obj slot is filled, and only then
    // links, layers, attributes, view and marker area.
    lit("main()\n{\n");
    for (const block* b = d.first_symbol; b; b = b->next) {
        lit("  LoadSymbol");
        raw(symbol_function_name(b));
        lit("();\n");
    }

    for (const object* o = d.first_object; o; o = o->next()) {
        int k = group_object_index(o);
        if (k >= 0) {
            lit("  GroupObject");
            integer(k);
            lit("();\n");
        } else if (is_named(*o->data())) {
            lit("  ");
            load_object_name(o);
            lit("();\n");
        } else {
            if (write_object(o) != kWriteDone) return kWriteFailed;
            lit("\n");
        }
    }

    if (group_object_count_ > 0) {
        for (const object* o = d.first_object; o; o = o->next()) {
            const GroupListType* g = first_of_first_group(o);
            if (!g) continue;
            if (is_named(*g)) {
                lit("  LoadGroup");
                integer(object_index(o));
                raw(function_name_part(g->name()));
                lit("();\n");
            } else if (write_group(o, false) != kWriteDone) {
                return kWriteFailed;
            }
        }
        for (const object* o = d.first_object; o; o = o->next()) {
            if (!o->link()) continue;
            int a = group_object_index(o);
            int b = group_object_index(o->link());
            // Both ends need a slot; a pair where either end lacks one writes no setbias.
            if (a < 0 || b < 0) continue;  // a partner outside the drawing cannot be linked back
            lit("  setbias(group_obj[");
            integer(a);
            lit("],group_obj[");
            integer(b);
            lit("]);\n");
        }
    }

    for (int n = 0; n < kLayerCount; ++n)
        if (write_layer(n) != kWriteDone) return kWriteFailed;

    lit("\n  color(");
    quoted(color_name(d.current_colour), WrittenString::attribute_name);
    lit(");\n  pattern(");
    quoted(pattern_name(d.current_fill_pattern), WrittenString::attribute_name);
    lit(");\n  line(");
    quoted(line_name(d.current_line_type), WrittenString::attribute_name);
    lit(");\n");

    // Grid and origin come from the view, but the scale comes from the drawing.
    lit(view_.grid_shown ? "  grid(\"ON\");\n" : "  grid(\"OFF\");\n");
    lit("  origin(");
    num(view_.origin_x);
    lit(",");
    num(view_.origin_y);
    lit(");\n  scale(");
    num(d.view_scale);
    lit(");\n");

    const MarkerArea& ma = d.marker_area;
    lit(ma.is_shown() ? "  marker_area(\"ON\");\n" : "  marker_area(\"OFF\");\n");
    lit("  marker_origin(");
    num(ma.origin_x);
    lit(",");
    num(ma.origin_y);
    lit(");\n  marker_width(");
    num(ma.width);
    lit(");\n  marker_fabric(");
    quoted(ma.fabric(), WrittenString::marker_fabric);
    lit(");\n  marker_style(");
    quoted(ma.style(), WrittenString::marker_style);
    lit(");\n");
    // Exactly three notes, indices 0 to 2, each written even when empty.
    for (int i = 0; i < 3; ++i) {
        lit("  marker_notes(");
        integer(i);
        lit(", ");
        quoted(ma.note(i), WrittenString::marker_note);
        lit(");\n");
    }
    // Markers without stripes keep the file as it always was.
    if (ma.plaid_base_x != 0.0 || ma.plaid_base_y != 0.0 || ma.plaid_step_x != 0.0 || ma.plaid_step_y != 0.0) {
        lit("  marker_plaid(");
        num(ma.plaid_base_x);
        lit(",");
        num(ma.plaid_base_y);
        lit(",");
        num(ma.plaid_step_x);
        lit(",");
        num(ma.plaid_step_y);
        lit(");\n");
    }
    lit("}\n");
    return kWriteDone;
}

bool drawing_numbers_finite(const Drawing& drawing, const NativeView& view) {
    // Adds the view's origin to the drawing's own finiteness check, since both are written with
    // num.
    return finite(view.origin_x) && finite(view.origin_y) && drawing_numbers_finite(drawing);
}

namespace {

// Whether the drawing can be written at all; the prompt line says why not.
bool native_text_allowed(const Drawing& drawing, const NativeView& view) {
    if (!drawing.first_object && !drawing.first_symbol) {
        drawing.reporter.show_prompt("Nothing to save. ");
        return false;
    }
    // "%f" would write "nan" or "inf", which reads back as an unknown name.
    if (!drawing_numbers_finite(drawing, view)) {
        drawing.reporter.refuse("Error: not saved, the drawing holds a number that is not finite");
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> native_drawing_text(const Drawing& drawing, const NativeView& view) {
    // Without a sink the whole text is built in memory; nullopt means the drawing was refused or
    // the writer failed, with the reason already shown.
    if (!native_text_allowed(drawing, view)) return std::nullopt;
    NativeWriter w(drawing, view);
    if (w.write_drawing() != kWriteDone) return std::nullopt;
    return w.text();
}

int save_native_drawing(const Drawing& drawing, const NativeView& view, const std::filesystem::path& path,
                        const std::filesystem::path& backup) {
    Reporter& r = drawing.reporter;
    const std::string shown = path.string();
    // The file the save would replace: a link's target, and never anything but a
    // regular file the owner may write.
    const std::filesystem::path real = resolve_write_target(path);
    struct ::stat st {};
    // A failed stat counts as no file, and the write attempt reports whatever then goes wrong.
    bool exists = ::stat(real.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        refuse_prompt(r, "Error: can't open file %s: not a regular file", shown.c_str());
        return kWriteFailed;
    }
    // Only the owner's write bit is checked here.
    if (exists && (st.st_mode & S_IWUSR) == 0) {
        refuse_prompt(r, "Error: can't open file %s: read-only file", shown.c_str());
        return kWriteFailed;
    }
    auto report = [&](const WriteFailure& why) {
        // Nothing could be created beside the file: the folder is missing or not writable.
        bool opening = why.step == WriteStep::open || why.step == WriteStep::check;
        // The prompt line keeps its width; the reason goes in whole.
        std::string line = strprintf(opening ? "Error: can't open file %s: %s" : "Error: can't write file %s: %s",
                                     shown.c_str(), why.reason.c_str());
        r.show_prompt(line);
    };
    auto commit = [&](std::string_view bytes) {
        WriteFailure why;
        if (write_file_atomic(real, bytes, &why, backup)) return true;
        report(why);
        return false;
    };
    // With nothing to save, a missing file is still created holding a single line end, and the
    // result is kWriteFailed either way.
    if (!drawing.first_object && !drawing.first_symbol) {
        // An existing file is left alone rather than emptied.
        if (!exists && !commit("\r\n")) return kWriteFailed;
        r.show_prompt("Nothing to save. ");
        return kWriteFailed;
    }
    // The empty case is handled above, so here this refuses only a drawing with a non-finite
    // number.
    if (!native_text_allowed(drawing, view)) return kWriteFailed;
    // The text goes into the temporary in pieces as it is made. A save told to stop between
    // pieces throws out of here, and the writer takes its temporary with it: the file at the
    // path (and its backup) stay as they were.
    AtomicFileWriter file(real, backup);
    NativeWriter w(drawing, view);
    // check_stop gets the progress counts before each piece goes to the temporary file, and it may
    // throw between pieces.
    w.spill_to([&file, &w](std::string_view piece) {
        check_stop(w.objects_written(), w.objects_total());
        return file.write(piece);
    });
    if (w.write_drawing() != kWriteDone) {
        // A failure of the writer itself has been told already; one of the file is told here.
        if (file.failure().step != WriteStep::none) report(file.failure());
        return kWriteFailed;
    }
    // The last piece, under a megabyte, is written by spill_rest, and only then does commit
    // replace the file. A failure of either is reported from the file's recorded failure.
    if (!w.spill_rest() || !file.commit()) {
        report(file.failure());
        return kWriteFailed;
    }
    return kWriteDone;
}

}  // namespace kes
