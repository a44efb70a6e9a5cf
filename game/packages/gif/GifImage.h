#pragma once
// An animated picture on a UI image: downloads a GIF, decodes all its frames
// and plays them on the image of its own object (auto-play), on real time so
// it keeps moving while the game is paused.
//
// The promotion strip has five slots (0 quit prompt, 1 result, 2 fail,
// 3 pause, 4 main menu). Each slot has a downloaded flag, set once its GIF
// plays, and a show flag; every frame the slot's button (the image and
// button of this object) is enabled when its show flag is set and its GIF
// plays, so an empty slot never shows a blank button.
#include <array>
#include <memory>
#include <string>

#include "game/packages/gif/GifDecoder.h"
#include "host/scene/Component.h"
#include "host/time/Routine.h"

namespace host {
class Texture;
class WebRequest;
}  // namespace host

namespace gif {

inline constexpr int SlotCount = 5;

// The per-slot flags of the promotion strip, shared by every scene.
struct GifSlots {
  static std::array<bool, SlotCount> show;
  static std::array<bool, SlotCount> downloaded;
  static void Reset();  // all false (tests, and a new run)

  static bool& exit() { return show[0]; }
  static bool& exitDownloaded() { return downloaded[0]; }
  static bool& complete() { return show[1]; }
  static bool& completeDownloaded() { return downloaded[1]; }
  static bool& fail() { return show[2]; }
  static bool& failDownloaded() { return downloaded[2]; }
  static bool& pause() { return show[3]; }
  static bool& pauseDownloaded() { return downloaded[3]; }
  static bool& menu() { return show[4]; }
  static bool& menuDownloaded() { return downloaded[4]; }
};

class GifImage : public host::Component {
  HOST_COMPONENT(GifImage)
 public:
  // Settings.
  int slot = -1;          // 0 ... 4; -1 plays without slot flags
  bool autoPlay = true;   // start playing as soon as the frames are decoded

  // Run-time state.
  // Downloads url and plays it; ends when it plays or failed (then the slot stays empty).
  host::Routine Download(std::string url);
  // Plays already decoded frames (from a download or from tests).
  void Play(GifAnimation animation);
  bool playing() const { return playing_; }
  int frameIndex() const { return frame_; }
  int frameCount() const { return static_cast<int>(animation_.frames.size()); }
  const std::string& lastError() const { return error_; }
  const std::string& address() const { return address_; }

  void OnFrame() override;
  void OnDestroy() override;

 private:
  void ShowFrame(int index);
  void ApplyVisibility();

  GifAnimation animation_;
  std::shared_ptr<host::Texture> texture_;
  std::shared_ptr<host::WebRequest> request_;
  std::string error_;
  std::string address_;
  float frameTime_ = 0.0f;
  int frame_ = 0;
  bool playing_ = false;
};

}  // namespace gif
