/*
 * Makes graded copies of selected pieces. grade_sel_one asks for a count and an interval, then
 * makes one copy of the selection per size s. Each copy's object goes to layer graded_layer(layer,
 * step, s) and has its points moved by a GradePlan over s*step sizes. Plans are kept per source
 * object across all copies. Each plan finds every point's nearest arrow points once, then fills
 * each size's terms the first time that size is crossed. Each copy is recorded for undo; copies
 * that cannot be recorded are forgotten before the copy set is handed on.
 */
#include "commands/grade_command.h"

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "model/object.h"
#include "platform/long_work.h"
#include "model/point.h"
#include "shell/backup.h"
#include "shell/dialogs.h"
#include "shell/function.h"

namespace kes {

namespace {

constexpr int kMaxSizes = 24;
constexpr int kMaxInterval = 24;

// C++ % keeps the sign of k, so adding kSizeCount and taking % again maps any k into 0..23: for
// example -1 gives 23 and 50 gives 2.
int wrap_size(long long k) { return static_cast<int>(((k % kSizeCount) + kSizeCount) % kSizeCount); }

// How often each size is crossed going |steps| sizes up (or down) from the layer.
std::array<int, kSizeCount> crossed_sizes(int layer, int steps) {
    std::array<int, kSizeCount> count{};
    int n = steps < 0 ? -steps : steps;
    // Going up, the sizes from the layer upward are counted; going down, the sizes below it. For
    // example, layer 22 with steps 3 counts 22, 23 and 0; layer 1 with steps -2 counts 0 and 23.
    for (int i = 0; i < n; ++i) ++count[static_cast<std::size_t>(wrap_size(steps > 0 ? layer + i : layer - i - 1))];
    return count;
}

XY arrow_step(const point* p, int size) {
    const arrow_point* a = p->arrow();
    return a ? XY{a->get_dx(size), a->get_dy(size)} : XY{};
}

}  // namespace

// Adds the interval s times rather than multiplying, then adds 24 until the sum is non-negative.
// For example, layer 2, interval -3, s 2 gives -4, which becomes 20.
int graded_layer(int layer, int interval, int s) {
    long long l = layer;
    for (int i = 0; i < s; ++i) l += interval;
    while (l < 0) l += kSizeCount;
    return static_cast<int>(l % kSizeCount);
}

GradePlan::GradePlan(const object* source) {
    for (const point* p = source ? source->first_point() : nullptr; p; p = p->next) points_.push_back(p);
    const std::size_t n = points_.size();
    std::vector<std::size_t> arrows;
    for (std::size_t i = 0; i < n; ++i)
        if (points_[i]->arrow()) arrows.push_back(i);
    has_arrows_ = !arrows.empty();
    if (!has_arrows_) return;
    // A piece is rigid when every consecutive pair of arrow points passes is_same_point and their
    // size-0 steps agree within 1e-10. A single arrow point is always rigid.
    rigid_ = true;
    for (std::size_t j = 1; j < arrows.size() && rigid_; ++j) {
        const point* a = points_[arrows[j - 1]];
        const point* b = points_[arrows[j]];
        rigid_ = is_same_point(a, b) && std::fabs(arrow_step(a, 0).x - arrow_step(b, 0).x) <= 1e-10 &&
                 std::fabs(arrow_step(a, 0).y - arrow_step(b, 0).y) <= 1e-10;
    }
    // Two linear passes, cyclic: the last arrow point wraps to the front and the first
    // one to the back.
    before_.resize(n);
    after_.resize(n);
    // For five points with arrows at 1 and 3, before_ becomes [3,1,1,3,3] and after_ becomes
    // [1,1,3,3,1]; an arrow point maps to itself in both.
    std::size_t last = arrows.back();
    for (std::size_t i = 0; i < n; ++i) {
        if (points_[i]->arrow()) last = i;
        before_[i] = last;
    }
    std::size_t next = arrows.front();
    for (std::size_t i = n; i-- > 0;) {
        if (points_[i]->arrow()) next = i;
        after_[i] = next;
    }
}

// size indexes the 24-entry array, so it must be in 0..23. The terms are filled from the source's
// points and are never refreshed, so moving copies does not change them.
const XY& GradePlan::term(std::size_t i, int size) {
    std::vector<XY>& t = terms_[static_cast<std::size_t>(size)];
    if (t.empty()) {
        t.resize(points_.size());
        for (std::size_t j = 0; j < points_.size(); ++j) {
            const point* g = points_[j];
            // Coinciding arrow points before and after give M's own step (no direction
            // to keep the point's place by).
            t[j] = g->arrow() ? arrow_step(g, size) : grade_between_points(g, points_[before_[j]], points_[after_[j]], size);
        }
    }
    return t[i];
}

void GradePlan::apply(object* copy, int layer, int steps) {
    if (!has_arrows_ || !copy) return;
    std::vector<point*> c;
    for (point* p = copy->first_point(); p; p = p->next) c.push_back(p);
    // A copy whose point count differs from the source is left untouched, because terms are
    // matched to points by position.
    if (c.size() != points_.size()) return;
    const std::array<int, kSizeCount> count = crossed_sizes(layer, steps);
    // Each size's term is added once for every time it is crossed, and the sum is negated when
    // going down.
    const double sign = steps < 0 ? -1.0 : 1.0;
    auto displacement = [&](std::size_t i) {
        XY d{};
        for (int k = 0; k < kSizeCount; ++k) {
            int times = count[static_cast<std::size_t>(k)];
            if (times == 0) continue;
            const XY& t = term(i, k);
            d.x += times * t.x;
            d.y += times * t.y;
        }
        return XY{sign * d.x, sign * d.y};
    };
    std::vector<XY> moved(c.size());
    // In a rigid piece only arrow points (those whose before_ is themselves) get a displacement
    // worked out; the other points take their arrow point's displacement.
    for (std::size_t i = 0; i < c.size(); ++i) moved[i] = rigid_ && i != before_[i] ? XY{} : displacement(i);
    for (std::size_t i = 0; i < c.size(); ++i) {
        // A rigid piece moves as a whole, by the displacement of the arrow point before.
        XY d = rigid_ ? moved[before_[i]] : moved[i];
        c[i]->data->set_xy(c[i]->x() + d.x, c[i]->y() + d.y);
    }
}

static_assert(kSizeCount == 24);

// Builds a plan used for one copy only, so no terms are shared with other calls.
void grade_copy(const object* source, object* copy, int layer, int steps) {
    GradePlan plan(source);
    plan.apply(copy, layer, steps);
}

namespace {

void grade_sel_one(CommandEnv& env, SelBackup& one, bool& error) {
    if (!one.selection || !one.backup) {
        error = true;
        return;
    }
    double sizes = 1.0, interval = 1.0;
    if (!win_type_dialog(env.shell, "Grading info", "%fSizes:%fSize interval:", {&sizes, &interval})) {
        error = true;
        return;
    }
    // The range is tested on the typed number, before it becomes an integer; a value that
    // rounds to 25 is out of range too.
    if (!std::isfinite(interval) || std::fabs(interval) >= kMaxInterval + 0.5) {
        env.reporter().refuse(strprintf("Max size interval is +/-%d", kMaxInterval), Shown::message);
        error = true;
        return;
    }
    // Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3, while 0.4 gives 0, which is
    // refused below.
    const int step = static_cast<int>(interval >= 0 ? interval + 0.5 : interval - 0.5);
    if (step == 0) {
        env.reporter().refuse("Size interval can't be zero", Shown::error);
        error = true;
        return;
    }
    if (sizes > kMaxSizes) {
        // Told, not refused: the grading goes on with as many as it may make.
        env.reporter().show_message(strprintf("No more than %d new sizes allowed", kMaxSizes));
        sizes = kMaxSizes;
    }
    // The negated test also catches NaN. The count is then truncated, so 2.9 sizes makes 2 copies.
    if (!(sizes >= 1)) sizes = 1;
    const int count = static_cast<int>(sizes);

    std::map<const object*, std::unique_ptr<GradePlan>> plans;
    for (int s = 1; s <= count; ++s) {
        std::unique_ptr<BackupType> fresh = one.selection->make_backup(false);
        if (!fresh) {
            out_of_memory(env.reporter());
            return;
        }
        bool failed = false;
        std::vector<object*> unrecorded;
        object *copy = nullptr, *source = nullptr;
        int index = 0;
        std::size_t done = 0;
        while (fresh->next_object_item(copy, source, index, 0)) {
            // Every 256 objects, check_stop is polled with the progress s-1 of count.
            if ((++done & 255) == 0) check_stop(static_cast<std::size_t>(s - 1), static_cast<std::size_t>(count));
            if (!copy || !source) continue;
            if (failed) {
                unrecorded.push_back(copy);
                continue;
            }
            const int layer = source->data()->layer();
            copy->data()->set_layer(graded_layer(layer, step, s));
            auto found = plans.find(source);
            if (found == plans.end()) found = plans.emplace(source, std::make_unique<GradePlan>(source)).first;
            // For example, layer 5, step 2, s 3 puts the copy on layer 11 and moves it over sizes
            // 5 to 10.
            found->second->apply(copy, wrap_size(layer), s * step);
            // After the first failure the rest of this size's copies are only collected. Copies
            // already recorded stay, and no further size is made.
            if (!one.backup->add_created(copy)) {
                out_of_memory(env.reporter());
                failed = true;
                unrecorded.push_back(copy);
            }
        }
        // Copies undo could not reach never go into the drawing.
        for (object* c : unrecorded) fresh->forget_object(c);
        dissolve_record(std::move(fresh));
        if (failed) return;
    }
}

}  // namespace

// Binds only if the module has a Grade row. The handler holds env by reference, so env must
// outlive the module's handler.
void bind_grade_command(CommandEnv& env, CommandModule& module) {
    if (TFunction* f = module.find("Grade"))
        f->OnSelOne = [&env](TFunction&, SelBackup& one, bool& e) { grade_sel_one(env, one, e); };
}

}  // namespace kes
