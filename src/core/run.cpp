#include "core/run.h"

#include <new>

#include "core/contacts.h"
#include "core/dispatch.h"
#include "core/rules.h"

namespace ovoid {

namespace {

// The bodies still moving after the last pass allowed stop where their current pass starts,
// which the pass before swept: never beyond what was checked.
void HoldMoversAtStart(World& world) {
  for (ActiveBodyLink* link = world.activeBodyList.head; link != nullptr; link = link->link.next) {
    CollPass* newest = link->body->passes.tail;
    if (newest != nullptr && newest->passNo == world.passNumber) newest->end = newest->start;
  }
  world.rerunFlag = 0;
}

}  // namespace

void RunCollision(World& world) {
  world.passNumber = 1;
  // Each body's pass 1 record is the oldest record of the run before last, emptied, when it
  // has one: a steady state allocates no records.
  for (CollBody* body = world.bodyList.head; body != nullptr; body = body->link.next) {
    CollPass* first = TakeOldestPass(body->prevPasses);
    FreePassList(body->prevPasses);
    body->prevPasses = body->passes;
    body->passes = List<CollPass>{};
    body->creaseCount = 0;
    first = first != nullptr ? AppendPass(world, *body, first) : NewPass(world, *body);
    if (first == nullptr) {
      // No record, so no sweep: the body stays where it is rather than go unchecked.
      body->target = body->position;
      continue;
    }
    first->start = body->position;
    first->end = body->target;
  }
  if (world.rerunFlag != 1) return;
  do {
    world.rerunFlag = 0;
    world.phase = 1;
    for (CollRule* rule = world.ruleList.head; rule != nullptr; rule = rule->link.next) {
      if (IsEllipMeshRule(*rule)) RulePass(world, *rule);
    }
    world.phase = 2;
    for (CollRule* rule = world.ruleList.head; rule != nullptr; rule = rule->link.next) {
      if (IsEllipEllipRule(*rule)) RulePass(world, *rule);
    }
    world.passNumber = world.passNumber + 1;
    RunResponsePass(world);
    if (world.rerunFlag == 1 && world.passNumber > world.maxPasses) HoldMoversAtStart(world);
  } while (world.rerunFlag == 1);
}

void RulePass(World& world, CollRule& rule) {
  if (world.useIndexes && IsEllipEllipRule(rule) && IndexedRulePass(world, rule)) return;
  for (TypeMember* mover = MemberListHead(world, rule.srcKind, rule.srcType); mover != nullptr;
       mover = mover->link.next) {
    CollBody* body = mover->body;
    if (body->passes.tail == nullptr || body->passes.tail->passNo != world.passNumber) continue;
    for (TypeMember* obstacle = MemberListHead(world, rule.dstKind, rule.dstType);
         obstacle != nullptr; obstacle = obstacle->link.next) {
      SweepMemberPair(world, rule, *mover, *obstacle);
    }
  }
}

void SweepMemberPair(World& world, CollRule& rule, TypeMember& mover, TypeMember& obstacle) {
  if (obstacle.body == mover.body) return;
  if (AlreadyTouching(*mover.body, rule, obstacle.body)) return;
  SweepPair(world, rule, *mover.shape, *obstacle.shape);
}

bool AlreadyTouching(const CollBody& body, const CollRule& rule, const CollBody* other) {
  if (!IsEllipEllipRule(rule)) return false;
  for (const CollPass* pass = body.passes.head; pass != nullptr; pass = pass->link.next) {
    const CollHit* nearest = pass->nearest;
    if (nearest != nullptr && nearest->rule != nullptr && IsEllipEllipRule(*nearest->rule) &&
        nearest->other == other) {
      return true;
    }
  }
  return false;
}

}  // namespace ovoid
