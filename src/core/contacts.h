// Creating, inserting and freeing pass records and contacts.
#pragma once

#include "core/world.h"

namespace ovoid {

/// A zeroed contact of kind 1 (ellipsoid) or 2 (mesh) for a record of body, one of the
/// body's spares when it has one; null if memory ran out.
CollHit* NewHit(CollBody& body, int16_t kind);

/// Frees the records and contacts the body keeps for reuse. Records and contacts freed
/// below (RemoveHit, FreePass) go to their body's spares, up to a few.
void FreeSpares(CollBody& body);

/// Fills a new contact. motionEnd is the mover's centre at the end of the pass motion,
/// centre its centre at the impact; toi is widened to double.
void InitHit(const World& world, CollHit& hit, CollRule* rule, CollBody* other, Vec3 motionEnd,
             Vec3 centre, Vec3 hitPos, Vec3 hitNormal, Vec3 shapeOffset, float toi);

/// Hands hit to the mover's current pass record, which keeps it (as its nearest, or in a
/// pass-through record of its own) or frees it. A null hit (one that could not be
/// allocated), or a pass-through record that cannot be, marks the pass as having lost a
/// contact.
void InsertHit(World& world, CollPass& pass, CollHit* hit);

/// Whether every value of the contact is finite: InsertHit never keeps one that is not.
bool HitIsFinite(const CollHit& hit);

/// Whether a solid contact at hitPos would repeat the nearest contact of a record before pass
/// in its body's list (closer than the square root of 0.1): InsertHit drops such a contact.
bool RepeatsEarlierContact(const CollPass& pass, Vec3 hitPos);

/// Unlinks and frees one contact of pass, electing a new nearest if it was the nearest.
void RemoveHit(CollPass& pass, CollHit* hit);

/// A zeroed pass record numbered passNumber, appended to the body's current-run list.
/// Null if memory ran out.
CollPass* NewPass(World& world, CollBody& body);

/// Numbers pass (zeroed, in no list) passNumber and appends it to the body's current-run
/// list; returns it.
CollPass* AppendPass(World& world, CollBody& body, CollPass* pass);

/// Takes the head record out of list, frees its contacts and zeroes it for use again; null
/// when the list is empty.
CollPass* TakeOldestPass(List<CollPass>& list);

/// Removes pass from list (the body's current-run or previous-run list), frees its
/// contacts and the record.
void FreePass(List<CollPass>& list, CollPass* pass);

/// Frees every record of list from the head.
void FreePassList(List<CollPass>& list);

}  // namespace ovoid
