#include "Runtime/Physics/PhysicsReports.h"

// Nothing simulates yet: no shape carries a collider and no joint exists, so there is nothing to
// record. The rigid bodies' step records here.
void TriggerMessage::onTrigger(NxShape&, NxShape&, NxTriggerFlag) {}

void ContactMessage::onContactNotify(NxContactPair&, NxU32) {}

// Keeps the joint (false): joints arrive with a later layer.
bool BrokenJointMessage::onJointBreak(NxReal, NxJoint&) { return false; }
