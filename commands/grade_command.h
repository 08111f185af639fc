#pragma once
// Grade: graded copies of pattern pieces on the layers of other sizes.
#include <array>
#include <vector>

#include "commands/command_env.h"
#include "model/geometry.h"

namespace kes {

class CommandModule;
class object;
struct point;

// The layer of copy s: the interval added s times to the layer, brought into 0 to 23.
int graded_layer(int layer, int interval, int s);

// The grading of one piece: what its points need, worked out once and shared by all its
// copies. Every term comes from the ungraded positions.
class GradePlan {
public:
    explicit GradePlan(const object* source);
    // Moves every point of `copy` (a deep copy of the source, point for point) by its graded
    // displacement from size `layer` over |steps| sizes, up for positive steps and down for
    // negative ones. A piece without arrows is left where it is.
    void apply(object* copy, int layer, int steps);

private:
    const XY& term(std::size_t point, int size);

    std::vector<const point*> points_;
    std::vector<std::size_t> before_, after_;  // nearest arrow point at or before / after
    bool has_arrows_ = false;
    bool rigid_ = false;
    // Per size: each point's step (arrow points) or in-between term, filled on first use.
    std::array<std::vector<XY>, 24> terms_;
};

void grade_copy(const object* source, object* copy, int layer, int steps);

void bind_grade_command(CommandEnv& env, CommandModule& module);

}  // namespace kes
