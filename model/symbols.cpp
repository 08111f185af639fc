/*
 * Keeps a drawing's symbol definitions (blocks) and the insertions that use them. The definitions
 * form a chain from `first_symbol` to `last_symbol`, mirrored by a `SymbolIndex` that finds a
 * block by its name in any case; every function that links, unlinks, renames or reorders a block
 * updates both together, and a block's own name setters report to the index through `index_`. On
 * top of that sit creating and freeing definitions, containment and flattened-size checks,
 * building a definition from a selection, placing a definition's members for an insertion (offset,
 * scale, rotation, mirror), resolving pending names after loading, ordering definitions so each
 * follows those it inserts, and the path of the symbol library.
 */
#include "model/symbols.h"

#include <cmath>
#include <limits>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/drawing.h"
#include "model/finite_numbers.h"
#include "model/object.h"
#include "model/point.h"
#include "platform/long_work.h"
#include "platform/memory_budget.h"
#include "platform/paths.h"
#include "platform/reporting.h"

namespace kes {

namespace {

// The definition an insertion points to; null for any other kind of object, for an insertion
// without a record, and for one whose definition is unresolved.
const block* inserted_def(const object* o) {
    const instance_data* rec = o->kind() == kKindInsert ? o->data()->insertion() : nullptr;
    return rec ? rec->definition : nullptr;
}

// Every point of the chain: point_count gives 0 for a long outline, which would let a
// definition of long outlines through the bound.
double points_of(const object* o) {
    double n = 0.0;
    for (const point* p = o->first_point(); p; p = p->next) n += 1.0;
    return n;
}

// Sizes of definitions, each worked out once: a walk over every path through nested
// definitions would take as long as drawing them.
class FlatSizes {
public:
    // When the walk meets `replaced`, it takes that definition's members from `replacement`, so a
    // redefinition can be sized before it is made.
    FlatSizes(const block* replaced, const block* replacement) : replaced_(replaced), replacement_(replacement) {}

    // Iterative depth-first sum: each member counts 1 plus its points, plus the flattened size of
    // any definition it inserts. Example: B holds one outline of 3 points, so B = 1 + 3 = 4; A
    // holds a 2-point line and one insertion (1 point) of B, so A = (1 + 2) + (1 + 1) + 4 = 9.
    // Null gives 0; a definition that contains itself gives infinity.
    double of(const block* root) {
        if (!root) return 0.0;
        // A cached size is reused; a negative entry counts as infinite.
        if (auto it = sizes_.find(root); it != sizes_.end()) return it->second < 0.0 ? kInf : it->second;
        struct Frame {
            const block* def;
            const object* next;
            double sum;
        };
        std::vector<Frame> stack;
        enter(stack, root);
        while (!stack.empty()) {
            Frame& f = stack.back();
            // This definition's members are all counted: its sum is final, so it is cached and
            // added to the parent, whose insertion member has already counted 1 plus its points.
            if (!f.next) {
                const double v = f.sum;
                sizes_[f.def] = v;
                stack.pop_back();
                if (!stack.empty()) stack.back().sum += v;
                continue;
            }
            const object* m = f.next;
            f.next = m->next();
            f.sum += 1.0 + points_of(m);
            const block* e = inserted_def(m);
            if (!e) continue;
            auto it = sizes_.find(e);
            // Not yet seen: walk it now; its total reaches this frame when its own frame is
            // popped.
            if (it == sizes_.end()) {
                enter(stack, e);
            } else if (it->second >= 0.0) {
                f.sum += it->second;
            } else {
                // On the walk's own path: the definition contains itself.
                for (const Frame& g : stack) sizes_[g.def] = kInf;
                return kInf;
            }
        }
        // When the loop ends, the root's frame was the last popped and its entry holds the full
        // sum.
        return sizes_[root];
    }

private:
    static constexpr double kInf = std::numeric_limits<double>::infinity();
    template <typename Stack>
    void enter(Stack& stack, const block* def) {
        // -1 marks a definition on the current path, so meeting it again means it contains itself.
        sizes_[def] = -1.0;  // being walked
        // The size is recorded under the replaced pointer even though the replacement's members
        // are the ones counted.
        stack.push_back({def, (def == replaced_ ? replacement_ : def)->first_object, 0.0});
    }

    const block* replaced_;
    const block* replacement_;
    std::unordered_map<const block*, double> sizes_;
};

int instantiate_member(const object* insertion, const instance_data& ins, const object* m, object* target);

// The ends are set to null before any node is freed, so the owner never holds a pointer into the
// chain being freed.
void destroy_chain(object*& first, object*& last) {
    object* o = first;
    first = last = nullptr;
    while (o) {
        object* n = o->next();
        delete_chain_node(o);
        o = n;
    }
}

}  // namespace

// A block owns its member chain and frees it with itself.
block::~block() { destroy_chain(first_object, last_object); }

// Clearing `next_` ends the chain at the appended object, whatever it linked to before.
void block::append(object* obj) {
    obj->next_ = nullptr;
    if (last_object) last_object->next_ = obj;
    else first_object = obj;
    last_object = obj;
}

int block::object_count() const {
    int n = 0;
    for (const object* o = first_object; o; o = o->next()) ++n;
    return n;
}

// The old name is taken before the change so the index can move the entry from the old key to the
// new one; an unindexed block only renames itself.
const std::string& block::set_name(std::string_view text, Reporter& reporter) {
    const std::string old = get_name();
    const std::string& now = NameType::set_name(text, reporter);
    if (index_) index_->renamed(this, old);
    return now;
}

void block::copy_name(const NameType& other) {
    const std::string old = get_name();
    NameType::copy_name(other);
    if (index_) index_->renamed(this, old);
}

void block::clear_name() {
    const std::string old = get_name();
    NameType::clear_name();
    if (index_) index_->renamed(this, old);
}

// Each block gets the next serial number; names are keyed upper-cased, so lookups ignore case, and
// several blocks may share one name, each under its own serial.
void SymbolIndex::appended(block* b) {
    const std::uint64_t at = next_place_++;
    by_name_[to_upper(b->get_name())].emplace(at, b);
    place_.emplace(b, at);
    b->index_ = this;
}

// A block the index does not hold is ignored. Its entry is found under its current name, and an
// emptied name is dropped; clearing `index_` stops later renames from reaching the index.
void SymbolIndex::removed(block* b) {
    auto it = place_.find(b);
    if (it == place_.end()) return;
    auto named = by_name_.find(to_upper(b->get_name()));
    if (named != by_name_.end()) {
        named->second.erase(it->second);
        if (named->second.empty()) by_name_.erase(named);
    }
    place_.erase(it);
    b->index_ = nullptr;
}

// The block keeps its serial, so only the name key changes.
void SymbolIndex::renamed(block* b, const std::string& old_name) {
    auto it = place_.find(b);
    if (it == place_.end()) return;
    auto named = by_name_.find(to_upper(old_name));
    if (named != by_name_.end()) {
        named->second.erase(it->second);
        if (named->second.empty()) by_name_.erase(named);
    }
    by_name_[to_upper(b->get_name())].emplace(it->second, b);
}

// Rebuilds from the chain's present order, with serials restarting at 0; blocks no longer in the
// chain lose their back pointer first.
void SymbolIndex::reordered(const Drawing& d) {
    for (auto& [b, at] : place_) const_cast<block*>(b)->index_ = nullptr;
    place_.clear();
    by_name_.clear();
    next_place_ = 0;
    for (block* b = d.first_symbol; b; b = b->next) appended(b);
}

// Null when no block carries the name, in any case.
block* SymbolIndex::find(std::string_view name) const {
    auto it = by_name_.find(to_upper(name));
    return it == by_name_.end() || it->second.empty() ? nullptr : it->second.begin()->second;
}

block* find_symbol_def(const Drawing& d, std::string_view name) { return d.symbol_index->find(name); }

// Null is never a definition; membership is asked of the index rather than found by walking the
// chain.
bool is_symbol_def(const Drawing& d, const block* def) { return def && d.symbol_index->has(def); }

// The block is indexed before it is linked: if indexing throws, the block is freed before it ever
// joins the chain. Linking cannot fail. Null after an out-of-memory message.
block* new_symbol_def(Drawing& d) {
    block* b;
    try {
        b = new_chain_node<block>();
    } catch (const std::bad_alloc&) {
        out_of_memory(d.reporter);
        return nullptr;
    }
    try {
        d.symbol_index->appended(b);
    } catch (const std::bad_alloc&) {
        delete_chain_node(b);
        out_of_memory(d.reporter);
        return nullptr;
    }
    if (d.last_symbol) d.last_symbol->next = b;
    else d.first_symbol = b;
    d.last_symbol = b;
    return b;
}

// Empties the members; the block stays in the chain and the index.
void clear_symbol_def(block* def) {
    if (def) destroy_chain(def->first_object, def->last_object);
}

// Removed from the index first, while its name still finds the entry, then unlinked; the block is
// deleted and 1 returned for any non-null block, found in the chain or not.
int free_symbol_def(Drawing& d, block* def) {
    if (!def) return 0;
    d.symbol_index->removed(def);
    block* prev = nullptr;
    for (block* b = d.first_symbol; b; prev = b, b = b->next) {
        if (b != def) continue;
        if (prev) prev->next = b->next;
        else d.first_symbol = b->next;
        if (d.last_symbol == b) d.last_symbol = prev;
        break;
    }
    delete_chain_node(def);
    return 1;
}

// Each freed definition is the chain's head, so the loop below ends when the chain is empty.
void delete_all_symbols(Drawing& d) {
    // The insertions go first so that none ever refers to a freed definition.
    for (object* o = d.first_object; o;) {
        object* n = o->next();
        if (o->kind() == kKindInsert) destroy_object(d, o);
        o = n;
    }
    while (d.first_symbol) free_symbol_def(d, d.first_symbol);
    d.modified = true;
}

// The counter lives in the program state and only rises, so numbers already taken are skipped:
// with the counter at 3 and "Symbol4" present, the result is "Symbol5".
std::string unique_symbol_name(Drawing& d) {
    std::string name;
    do {
        ++d.state.symbol_counter;
        name = strprintf("Symbol%d", d.state.symbol_counter);
    } while (find_symbol_def(d, name));
    return name;
}

bool symbol_contains(const block* def, const block* other) { return symbol_contains(def, other, inserted_def); }

// True when `def` is `other` or inserts it at any depth, using `definition_of` to read insertions.
// The `seen` set looks into each definition once and also ends the walk inside definitions that
// contain themselves.
bool symbol_contains(const block* def, const block* other,
                     const std::function<const block*(const object*)>& definition_of) {
    if (!def || !other) return false;
    if (def == other) return true;
    // Most definitions insert nothing, and need no walk.
    const object* o = def->first_object;
    while (o && !definition_of(o)) o = o->next();
    if (!o) return false;
    // Each definition looked into once, however many paths lead to it.
    std::unordered_set<const block*> seen{def};
    std::vector<const block*> todo{def};
    while (!todo.empty()) {
        const block* b = todo.back();
        todo.pop_back();
        if (b == other) return true;
        for (const object* o = b->first_object; o; o = o->next())
            if (const block* e = definition_of(o); e && seen.insert(e).second) todo.push_back(e);
    }
    return false;
}

// 0 for null, infinity for a definition that contains itself.
double symbol_flat_size(const block* def) { return FlatSizes(nullptr, nullptr).of(def); }

// True only if every definition's flattened size, with `replaced` sized from `replacement`'s
// members, is at most `kMaxSymbolPoints`; an infinite size fails, and the negated test fails on
// NaN as well.
bool symbols_within_bound(const Drawing& d, const block* replaced, const block* replacement) {
    FlatSizes sizes(replaced, replacement);
    for (const block* b = d.first_symbol; b; b = b->next)
        if (!(sizes.of(b) <= kMaxSymbolPoints)) return false;
    return true;
}

// True when `obj` is an insertion whose definition is `def` or contains it, so putting `obj` into
// `def` would make `def` contain itself.
bool object_refers_to(const object* obj, const block* def) {
    if (!obj || obj->kind() != kKindInsert || !obj->data()->insertion()) return false;
    return symbol_contains(obj->data()->insertion()->definition, def);
}

// Counts direct insertions only. Insertions inside `def` itself are not counted, so a definition
// that inserts itself is not kept in use by that.
bool symbol_def_in_use(const Drawing& d, const block* def) {
    auto refers = [def](const object* o) {
        return o->kind() == kKindInsert && o->data()->insertion() && o->data()->insertion()->definition == def;
    };
    for (const object* o = d.first_object; o; o = o->next())
        if (refers(o)) return true;
    for (const block* b = d.first_symbol; b; b = b->next) {
        if (b == def) continue;
        for (const object* o = b->first_object; o; o = o->next())
            if (refers(o)) return true;
    }
    return false;
}

// Returns how many definitions were freed. Each definition's count is the number of insertions
// naming it from the drawing or from other definitions; self-insertions are not counted. Freeing
// an unused one lowers the counts of what it inserts, and any that reach zero follow. Example: A
// is unused and inserts B twice, B is used nowhere else: A = 0, B = 2; freeing A brings B to 0, so
// 2 are freed. Definitions that only insert one another keep a count above zero and stay.
std::size_t free_unused_symbol_defs(Drawing& d) {
    auto target = [](const object* o) -> const block* {
        return o->kind() == kKindInsert && o->data()->insertion() ? o->data()->insertion()->definition : nullptr;
    };
    // How many insertions use each definition, in the drawing or in another definition:
    // one walk of everything, asking the stop check as it goes.
    std::size_t defs = 0;
    for (const block* b = d.first_symbol; b; b = b->next) ++defs;
    std::unordered_map<const block*, std::size_t> uses;
    uses.reserve(defs);
    for (const block* b = d.first_symbol; b; b = b->next) uses.emplace(b, 0);
    // How far it is: the drawing's objects, then the definitions.
    const std::size_t total = static_cast<std::size_t>(d.object_count()) + uses.size();
    std::size_t walked = 0, done = 0;
    auto count = [&](const object* o, const block* in) {
        // Every 1024 objects the stop check is given the progress, measured in drawing objects and
        // then definitions done.
        if ((++walked & 1023) == 0) check_stop(done, total);
        const block* t = target(o);
        if (!t || t == in) return;
        if (auto it = uses.find(t); it != uses.end()) ++it->second;
    };
    for (const object* o = d.first_object; o; o = o->next(), ++done) count(o, nullptr);
    for (const block* b = d.first_symbol; b; b = b->next, ++done)
        for (const object* o = b->first_object; o; o = o->next()) count(o, b);
    // The unused ones go, and with them what only they used, as freeing them one after the
    // other would leave it.
    std::vector<const block*> unused;
    for (const block* b = d.first_symbol; b; b = b->next)
        if (uses[b] == 0) unused.push_back(b);
    std::unordered_set<const block*> gone;
    while (!unused.empty()) {
        const block* b = unused.back();
        unused.pop_back();
        gone.insert(b);
        for (const object* o = b->first_object; o; o = o->next()) {
            const block* t = target(o);
            if (!t || t == b) continue;
            if (auto it = uses.find(t); it != uses.end() && --it->second == 0) unused.push_back(t);
        }
    }
    // One pass over the chain unlinks them all.
    block* prev = nullptr;
    for (block* b = d.first_symbol; b;) {
        block* next = b->next;
        if (gone.count(b)) {
            d.symbol_index->removed(b);
            if (prev) prev->next = next;
            else d.first_symbol = next;
            delete_chain_node(b);
        } else {
            prev = b;
        }
        b = next;
    }
    // `prev` ends on the last block kept, or null when every block went.
    d.last_symbol = prev;
    return gone.size();
}

int make_symbol_def(Drawing& d, const std::vector<object*>& selection, std::string_view name, double base_x,
                    double base_y) {
    return make_symbol_def(d, selection, name, base_x, base_y, find_symbol_def(d, name));
}

// With `existing`, the new members are built in the local `aside` block and moved in only at the
// end, so a failure leaves `existing` as it was; otherwise a new definition joins the drawing and
// is freed on failure. 1 on success, 0 otherwise.
int make_symbol_def(Drawing& d, const std::vector<object*>& selection, std::string_view name, double base_x,
                    double base_y, block* existing) {
    // Objects that replace a definition's are built aside: nothing walks the chain.
    block aside;
    block* def = existing ? &aside : new_symbol_def(d);
    if (!def) return 0;
    // An object that could not be made has said so already.
    auto fail = [&](bool told = false) {
        if (!told) out_of_memory(d.reporter);
        if (def == &aside) clear_symbol_def(def);
        else free_symbol_def(d, def);
        return 0;
    };
    // A stop (a time limit, a signal) or a failed allocation thrown out of the copying
    // leaves no half-made definition behind.
    try {
        std::size_t copied = 0;
        for (object* o : selection) {
            if (!o) continue;
            // An object that inserts `existing`, directly or nested, is skipped with a message;
            // the rest of the selection is still copied.
            if (existing && object_refers_to(o, existing)) {
                d.reporter.show_error("A symbol can't contain itself!");
                continue;
            }
            // The tail before this object's copies, so the shift below moves only the members just
            // added.
            object* mark = def->last_object;
            if (o->kind() == kKindInsert) {
                // Member by member along the definition's chain, each looked at once.
                const instance_data* rec = o->data()->insertion();
                // An insertion is flattened by one level: each member of its definition becomes a
                // placed copy. An insertion without a record, definition or base point adds
                // nothing; members that are insertions stay insertions, with the transforms
                // combined.
                const bool usable = rec && rec->definition && o->first_point();
                for (const object* member = usable ? rec->definition->first_object : nullptr; member;
                     member = member->next()) {
                    // Flattening a deep nesting copies millions of members.
                    if ((++copied & 4095) == 0) check_stop();
                    object* m = alloc_object(d, o->kind());
                    if (!m) return fail(true);
                    // In the definition first: an allocation that throws leaves nothing unowned.
                    def->append(m);
                    if (instantiate_member(o, *rec, member, m) != 1) return fail();
                }
            } else {
                object* m = alloc_object(d, o->kind());
                if (!m) return fail(true);
                def->append(m);
                if (m->copy_from(*o) != 1) return fail();
            }
            // Members are kept relative to the base point: with the base at (10, 5), a point at
            // (12, 7) is stored as (2, 2).
            for (object* m = mark ? mark->next() : def->first_object; m; m = m->next())
                for (point* p = m->first_point(); p; p = p->next) p->data->set_xy(p->x() - base_x, p->y() - base_y);
        }
    } catch (...) {
        // Any exception, stop or allocation failure alike, frees what was built and is then passed
        // on.
        if (def == &aside) clear_symbol_def(def);
        else free_symbol_def(d, def);
        throw;
    }
    // Kept relative to the base point, a member may pass the largest number: no such
    // definition is made, and one it would replace stays as it was.
    for (const object* m = def->first_object; m; m = m->next())
        if (!object_numbers_finite(m)) {
            d.reporter.refuse(kNotFiniteText);
            return fail(true);
        }
    // A redefined symbol keeps its name, which may differ in case: its members are named
    // after it, as the symbol built-in names them when a saved drawing is opened.
    const std::string kept = existing ? existing->get_name() : std::string(name);
    name_symbol_members(d, def, kept);
    if (existing) {
        // The old members are freed and the new chain moved in; `aside` is emptied so its
        // destructor frees nothing. `existing` keeps its name, index entry and place in the chain.
        destroy_chain(existing->first_object, existing->last_object);
        existing->first_object = def->first_object;
        existing->last_object = def->last_object;
        def->first_object = def->last_object = nullptr;
    } else {
        // The new definition was indexed under its empty name; setting the name here moves its
        // index entry.
        def->set_name(name, d.reporter);
    }
    return 1;
}

// Null when the insertion cannot be drawn: no record, no definition, or no base point.
const object* insert_first_member(const object* insertion) {
    if (!insertion) return nullptr;
    const instance_data* rec = insertion->data()->insertion();
    if (!rec || !rec->definition || !insertion->first_point()) return nullptr;
    return rec->definition->first_object;
}

int instantiate_insert_member(const object* insertion, object* target, const object* member) {
    if (!member || !target) return 0;
    // Expects the insertion to carry an insertion record.
    return instantiate_member(insertion, *insertion->data()->insertion(), member, target);
}

// `n` counts from 0; past the last member the result is 0.
int instantiate_insert_member(const object* insertion, object* target, int n) {
    const object* m = insert_first_member(insertion);
    for (int i = 0; m && i < n; ++i) m = m->next();
    return instantiate_insert_member(insertion, target, m);
}

namespace {

// Places member `m` into `target` for this insertion. Each point, relative to the base, is turned
// into a radius and a direction measured from +y toward +x, and lands at base + (r·sy·sin(θ−ρ),
// r·sx·cos(θ−ρ)). Scales of opposite sign mirror, which reverses the rotation. Example: member
// point (0, 2), scales 1, rotation π/2: θ = 0, so it lands at (x0 − 2, y0). 1 on success, -1 when
// the class change or copy fails.
int instantiate_member(const object* insertion, const instance_data& ins, const object* m, object* target) {
    const instance_data* rec = &ins;
    const double sx = rec->scale_x, sy = rec->scale_y;
    const bool mirrored = sx * sy < 0.0;
    const double rho = mirrored ? -rec->rotation : rec->rotation;
    // A target reused for several members takes each member's kind of record.
    const bool text = m->class_letter() == kClassText;
    // The target's class changes only when the member's text-ness differs from the target's.
    if (text != (target->class_letter() == kClassText) && !target->change_class(text ? kClassText : kClassOutline))
        return -1;
    if (target->copy_from(*m) != 1) return -1;
    const double x0 = insertion->first_point()->x(), y0 = insertion->first_point()->y();
    for (point* p = target->first_point(); p; p = p->next) {
        double x = p->x(), y = p->y();
        double r = std::hypot(x, y);
        // A point at the base lands on the insertion's base point; no direction is needed.
        if (r == 0.0) {
            p->data->set_xy(x0, y0);
            continue;
        }
        // The direction measured from +y toward +x.
        double theta = near_equal(x, 0.0) && near_equal(y, 0.0) ? 0.0 : std::atan2(x, y);
        p->data->set_xy(x0 + r * sy * std::sin(theta - rho), y0 + r * sx * std::cos(theta - rho));
    }
    // A nested insertion combines transforms: rotations add and scales multiply; when mirrored,
    // the combined rotation is negated.
    if (target->kind() == kKindInsert) {
        if (instance_data* t = target->data()->insertion()) {
            t->rotation += rho;
            t->scale_x *= sx;
            t->scale_y *= sy;
            if (mirrored) t->rotation = -t->rotation;
        }
    }
    // Text turns with the insertion and its height scales by `sx`, with the angle negated when
    // mirrored.
    if (target->class_letter() == kClassText) {
        generic_object& t = *target->data();
        t.set_angle(t.angle() + rho);
        t.set_height(t.height() * sx);
        if (mirrored) t.set_angle(-t.angle());
    }
    return 1;
}

}  // namespace

// Resolves insertions inside definitions after loading: one whose definition is a current
// definition is left alone, the rest are looked up by their pending name, which is cleared once
// found. An insertion without a record is reported and skipped.
void fix_symbol_refs(Drawing& d) {
    for (block* b = d.first_symbol; b; b = b->next)
        for (object* o = b->first_object; o; o = o->next()) {
            if (o->kind() != kKindInsert) continue;
            instance_data* rec = o->data()->insertion();
            if (!rec) {
                system_error(d.reporter, "block", 114);
                continue;
            }
            if (is_symbol_def(d, rec->definition)) continue;
            // Unresolved names stay without a definition: such an insertion shows nothing.
            rec->definition = find_symbol_def(d, rec->pending_name);
            if (rec->definition) rec->pending_name.clear();
        }
}

// Depth-first post-order from each definition in chain order: a definition is placed after every
// definition it inserts. `seen` visits each once and ends cycles; pointers not found in `own` are
// not followed. The index is then rebuilt in the new order.
void order_symbols_by_use(Drawing& d) {
    std::vector<block*> order;
    std::unordered_set<const block*> seen;
    // Only the drawing's own definitions: a stale pointer is never followed.
    std::unordered_map<const block*, block*> own;
    for (block* b = d.first_symbol; b; b = b->next) own[b] = b;
    struct Frame {
        block* def;
        const object* next;
    };
    std::vector<Frame> stack;
    for (block* root = d.first_symbol; root; root = root->next) {
        if (!seen.insert(root).second) continue;
        stack.push_back({root, root->first_object});
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (!f.next) {
                order.push_back(f.def);
                stack.pop_back();
                continue;
            }
            const object* m = f.next;
            f.next = m->next();
            auto e = own.find(inserted_def(m));
            if (e != own.end() && seen.insert(e->first).second) stack.push_back({e->second, e->second->first_object});
        }
    }
    d.first_symbol = d.last_symbol = nullptr;
    for (block* b : order) {
        b->next = nullptr;
        if (d.last_symbol) d.last_symbol->next = b;
        else d.first_symbol = b;
        d.last_symbol = b;
    }
    d.symbol_index->reordered(d);
}

// Members are named "<name>_OBJ#1", "<name>_OBJ#2"… in chain order, with the name cut at its first
// NUL; "Door" gives "Door_OBJ#1". A name is set only when it begins with a letter, and arrows are
// removed from every member point either way.
void name_symbol_members(Drawing& d, block* def, std::string_view name) {
    int i = 0;
    std::string member(name.substr(0, name.find('\0')));  // as a C string holds it
    member += "_OBJ#";
    const std::size_t stem = member.size();
    for (object* m = def->first_object; m; m = m->next()) {
        member.resize(stem);
        member += std::to_string(++i);
        if (begins_with_letter(member)) m->data()->set_name(member, d.reporter);
        for (point* p = m->first_point(); p; p = p->next) p->data->remove_arrow();
    }
}

std::string get_symbol_library(const ProgramState& s) { return s.symbol_library; }

bool set_symbol_library(ProgramState& s, const std::filesystem::path& file) {
    std::error_code ec;
    // Kept only when the path names an existing regular file; a filesystem error is held in `ec`
    // and counts as not a file.
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return false;
    s.symbol_library = file.string();
    return true;
}

// Asks before replacing an open library; declining, cancelling or choosing something that is not a
// file returns 0 with the library unchanged, and 1 follows the prompt naming the new one.
int open_symbol_library(Drawing& d, FileChooser& chooser) {
    ProgramState& s = d.state;
    if (!s.symbol_library.empty() && !d.reporter.ask_yes_no(strprintf("Close library %s?", s.symbol_library.c_str())))
        return 0;
    auto file = chooser.choose_open_file("Kestrune File (*.kes)|*.KES", "KES", s.global.drawing_folder);
    if (!file) return 0;
    if (!set_symbol_library(s, *file)) return 0;
    d.reporter.show_prompt(strprintf("Library=%s", file->string().c_str()));
    return 1;
}

}  // namespace kes
