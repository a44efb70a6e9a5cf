#pragma once
// The drift counters the car-controller package keeps for the game: one set
// per process, shared by every scene. The skid marks reset the two scores
// when they start with a scene; the multiplier and its candidate start at 1
// once per process.
#include "host/scene/Component.h"

namespace vehicle {

// Told when a wheel that was drifting stops (the game banks the drift).
class DriftListener {
 public:
  virtual ~DriftListener() = default;
  virtual void AddScoresIfStopDrifting() = 0;
};

struct DriftCounters {
  static inline int currentScore = 0;         // score of the drift in progress
  static inline int totalScore = 0;           // sum of the banked drifts of this drive
  static inline int multiplier = 1;           // applied to the current drift when it is banked
  static inline int multiplierCandidate = 1;  // current drift score / 300
  static inline bool drifting = false;        // some wheel of the car is drifting

  // The game's component that banks drifts (a DriftListener), while it lives.
  static inline host::Ref<host::Component> listener;
  static DriftListener* Listener() { return dynamic_cast<DriftListener*>(listener.get()); }

  // Back to the state of a fresh process (tests).
  static void ResetAll() {
    currentScore = totalScore = 0;
    multiplier = multiplierCandidate = 1;
    drifting = false;
  }
};

}  // namespace vehicle
