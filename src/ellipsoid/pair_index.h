// The pair index of an ellipsoid rule: in each pass, every moving source meets only the
// destinations whose swept boxes can pass the sweep's own box test, instead of every
// destination of the rule, so that a crowd costs about its size rather than its square.
//
// The pairs still reach the sweep in the order of the plain loops (sources in their list
// order and, for each, destinations in theirs): the nearest contact a sweep reads depends on
// the pairs swept before it. A pair left out is one whose boxes lie apart in both stages of
// the sweep, so the sweep would have returned at its box test without touching anything.
#pragma once

#include "core/world.h"

namespace ovoid {

/// Runs an ellipsoid rule for the current pass exactly as the plain loops of RulePass do,
/// leaving out only pairs that the sweep's box test rejects. False, before any pair is swept,
/// when the index cannot get its memory; the caller then runs the plain loops.
bool RulePassIndexed(World& world, CollRule& rule);

}  // namespace ovoid
