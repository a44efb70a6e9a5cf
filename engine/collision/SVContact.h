#pragma once
// Contact joint: one contact point made into a constraint for one world pass.
// It keeps the bodies from penetrating (row 0) and adds optional sliding and
// rolling friction rows as its surface asks. Contacts are pooled by the world
// and linked to bodies only through the bodies' contact lists (AttachContact);
// they never enter the world's joint list.
#include "engine/collision/SVContactGeom.h"
#include "engine/collision/SVContactInfo.h"
#include "engine/joints/SVJoint.h"

namespace SV {

class SVContact : public SVJoint {
  HOST_COMPONENT(SVContact)

 public:
  static constexpr float CONTACT_ERP = 0.2f;
  static constexpr float CONTACT_CFM = 0.00001f;

 private:
  int m = 0;  // rows found by the last getInfo1

 public:
  // Run-time state
  SVContactGeom contactGeom;        // the contact point
  SVContactInfo contactInfo;        // its surface and first friction direction
  float oneOverNumContacts = 1.0f;  // 1 / points of the pair; shares out the force-limit friction bounds
  bool reverse = false;             // bodies swapped on attach; rows use the negated normal

  SVContact();

  // Links the contact to body0 (first body) and body1 (second, may be null).
  // With only body1 set the two are swapped and reverse is set.
  void AttachContact();
  // The same for the pair's bodies first and second: body0 and body1 are set
  // to them (a handle already naming its body is left as it is) and the
  // contact attached as AttachContact does.
  void AttachContact(SVRigidbody* first, SVRigidbody* second);
  void DetachContact();

  void getInfo1(Info1& info) override;
  void getInfo2(ConstraintRows J, const StepContext& step) override;

  // Rows found by the last getInfo1.
  int rowCount() const { return m; }

  // Contacts are set up by the world's pair handling, not by their own hooks.
  void OnCreate() override;
  void OnStart() override {}
  void OnEnable() override {}
  void OnDisable() override {}
  void OnDestroy() override {}
  void InitAfterResetScales() override {}

 private:
  SVSurfaceParameters& surface();
};

}  // namespace SV
