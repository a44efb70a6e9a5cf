/*
 * Builds a diagonal row of cloned spheres, joins neighbours with ball joints and drives the last
 * one with a swinging force. OnStart creates the bodies first and stores them in rigidBodies,
 * because each joint is parented to one body and names two. OnFixedStep reads that list and
 * returns while it is empty.
 */
#include "demos/demo_chain.h"

#include <cmath>
#include <string>

#include "demos/DemoHelp.h"
#include "engine/bodies/SVResetScale.h"
#include "engine/bodies/SVRigidbody.h"
#include "engine/joints/SVBall.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/time/Time.h"

namespace SV {

HOST_DEFINE_COMPONENT(demo_chain, "SV.demo_chain") {
  t.Field("sphere", &demo_chain::sphere);
  t.Field("numSpheres", &demo_chain::numSpheres, host::InRange(0, 1000));
}

void demo_chain::OnStart() {
  host::SceneObject* original = sphere.get();
  if (!original) return;
  rigidBodies.assign(std::size_t(std::max(numSpheres, 0)), nullptr);
  SVMass m;
  m.SetBoxTotal(MASS, Vec3{SIDE, SIDE, SIDE});
  // The scale is 0.1732 / 0.5, about 0.346. The diameter is then 0.346 too, the length of a (0.2,
  // 0.2, 0.2) step, so neighbouring spheres just touch.
  const float scale = RADIUS / 0.5f;  // the template is a sphere of radius 0.5
  for (int i = 0; i < numSpheres; ++i) {
    host::SceneObject* link = CloneTemplate(*original, Vec3{SIDE * i, SIDE * i + 0.4f, SIDE * i}, Quat::identity(),
                                            Vec3{scale, scale, scale}, &transform());
    link->name = "Sphere " + std::to_string(i);
    SVRigidbody* body = link->GetComponent<SVRigidbody>();
    body->mass = m;
    // With this flag on, SVRigidbody::SetMass would replace the mass set above with one taken from
    // the colliders.
    body->massFromAttachedMassBehaviours = false;
    link->SetActive(true);
    rigidBodies[i] = body;
  }
  for (int i = 0; i + 1 < numSpheres; ++i) {
    host::SceneObject* j = host::SceneObject::Create("ballJoint " + std::to_string(i), &rigidBodies[i]->transform());
    j->SetActive(false);
    const float h = (i + 0.5f) * SIDE;
    j->transform().SetPosition(Vec3{h, h + 0.4f, h});
    auto* ball = j->AddComponent<SVBall>();
    j->AddComponent<SVResetScale>();
    ball->body0 = rigidBodies[i];
    ball->body1 = rigidBodies[i + 1];
    j->SetActive(true);
  }
}

// With 10 spheres the force swings between -0.5 and 2.5, so its mean points upward.
float demo_chain::ShakeForce(float at) const { return float(numSpheres) * 0.15f * std::sin(at) + 1.0f; }

void demo_chain::OnFixedStep() {
  if (rigidBodies.empty()) return;
  if (SVRigidbody* last = rigidBodies.back().get()) last->AddForce(Vec3{0.0f, ShakeForce(angle), 0.0f});
  angle += host::Time::fixedDeltaTime();
}

}  // namespace SV
