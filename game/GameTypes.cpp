/*
 * Fills the host's type registry in one pass, so that scenes can refer to components by their
 * registered names. The host's and engine's own types go in first, then the game's, then the
 * vehicle and camera packages, and the car models last.
 */
#include "game/GameTypes.h"

#include "engine/EngineTypes.h"
#include "game/packages/gif/GifImage.h"
#include "game/API_Manager.h"
#include "game/CarModels.h"
#include "game/GameSounds.h"
#include "game/GamePlayScript.h"
#include "game/GameSprite.h"
#include "game/MainMenuScript.h"
#include "game/MenuParts.h"
#include "game/SceneFlow.h"
#include "game/SpeedLabel.h"
#include "game/packages/followcam/FollowCamera.h"
#include "game/packages/vehicle/VehicleTypes.h"
#include "game/DriftCar.h"
#include "game/DriveClock.h"
#include "game/tracks/TrackBuilder.h"
#include "host/app/HostTypes.h"
#include "host/scene/ComponentType.h"

namespace game {

void RegisterGameTypes() {
  // A static flag makes repeated calls harmless: the second and later ones return before touching
  // the registry. It is set before the work starts, so a call made from within a registration
  // returns too.
  static bool done = false;
  if (done) return;
  done = true;
  host::RegisterHostTypes();
  SV::RegisterEngineTypes();
  host::TypeRegistry& r = host::TypeRegistry::Instance();
  r.Add<MainMenuScript>();
  r.Add<GoingToSplash>();
  r.Add<AdInitialization>();
  r.Add<Loading>();
  r.Add<SCS>();
  r.Add<newDataController>();
  r.Add<GameSound>();
  r.Add<Turntable>();
  r.Add<VolumeControl>();
  r.Add<CarNameLabel>();
  r.Add<CoinMirror>();
  r.Add<CanvasFit>();
  r.Add<ButtonFeel>();
  r.Add<GameSprite>();
  r.Add<API_Manager>();
  r.Add<PromotionSlot>();
  r.Add<gif::GifImage>();
  r.Add<GamePlayScript>();
  r.Add<CollisionDetection>();
  r.Add<TrackBuilder>();
  r.Add<DriftCar>();
  r.Add<DriveClock>();
  r.Add<SpeedLabel>();
  vehicle::RegisterVehicleTypes();
  followcam::RegisterFollowCameraTypes();
  RegisterCarModels();
}

}  // namespace game
