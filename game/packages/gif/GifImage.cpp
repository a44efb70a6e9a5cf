/*
 * Turns a downloaded GIF into frames that OnFrame steps through on a single texture. Download
 * passes its decoded result to Play, which flips the rows, builds the texture and sprite, marks
 * the slot as downloaded and shows frame 0; after that ShowFrame overwrites the same texture. The
 * slot flags are static and shared by every GifImage, so ApplyVisibility combines them with this
 * object's own playing_ before it switches the image and button.
 */
#include "game/packages/gif/GifImage.h"

#include <algorithm>

#include "host/media/Texture.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"
#include "host/services/WebRequest.h"
#include "host/time/Time.h"
#include "host/ui/Button.h"
#include "host/ui/Image.h"

namespace gif {

std::array<bool, SlotCount> GifSlots::show{};
std::array<bool, SlotCount> GifSlots::downloaded{};

void GifSlots::Reset() {
  show.fill(false);
  downloaded.fill(false);
}

HOST_DEFINE_COMPONENT(GifImage, "gif.GifImage") {
  t.Field("slot", &GifImage::slot);
  t.Field("autoPlay", &GifImage::autoPlay);
}

namespace {
// A GIF of the promotion strip is small; anything larger is refused before decoding.
constexpr std::size_t MaxGifBytes = 4u << 20;
}  // namespace

host::Routine GifImage::Download(std::string url) {
  address_ = url;
  host::WebRequestLimits limits;
  limits.maxBytes = MaxGifBytes;
  request_ = host::WebRequest::Get(url, limits);
  // The local pointer keeps this request alive across the wait, even if another Download replaces
  // request_ meanwhile.
  std::shared_ptr<host::WebRequest> request = request_;
  co_await *request;
  if (!request->ok()) {
    error_ = url + ": " + request->error();
    co_return;
  }
  GifAnimation animation;
  const std::string& body = request->body();
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
  if (!DecodeGif(bytes, animation, error_)) {
    error_ = url + ": " + error_;
    co_return;
  }
  // Once the body is decoded the request is dropped, so OnDestroy has nothing left to cancel.
  request_.reset();
  if (autoPlay) Play(std::move(animation));
  else animation_ = std::move(animation);
}

void GifImage::Play(GifAnimation animation) {
  animation_ = std::move(animation);
  if (animation_.frames.empty()) return;
  // Frames are kept in the texture's row order (bottom row first) so that
  // showing one is a plain copy.
  const auto w = static_cast<std::ptrdiff_t>(animation_.width);
  for (GifFrame& frame : animation_.frames) {
    // Swaps rows from the outside in: with height 5, rows 0 and 4 then 1 and 3 change places and
    // row 2 stays.
    for (std::ptrdiff_t top = 0, bottom = animation_.height - 1; top < bottom; ++top, --bottom) {
      std::swap_ranges(frame.pixels.begin() + top * w, frame.pixels.begin() + (top + 1) * w,
                       frame.pixels.begin() + bottom * w);
    }
  }
  texture_ = std::make_shared<host::Texture>(animation_.width, animation_.height);
  texture_->name = "gif";
  if (auto* image = sceneObject().GetComponent<host::Image>()) {
    image->sprite = host::Sprite::Create(texture_, host::TextureRect{0.0f, 0.0f, float(animation_.width),
                                                                     float(animation_.height)},
                                         host::Vec2{0.0f, 0.0f});
  }
  playing_ = true;
  frameTime_ = 0.0f;
  ShowFrame(0);
  // Set before ApplyVisibility so that the slot can appear in this same call; slot -1 has no flag
  // to set.
  if (slot >= 0 && slot < SlotCount) GifSlots::downloaded[static_cast<std::size_t>(slot)] = true;
  ApplyVisibility();
}

void GifImage::ShowFrame(int index) {
  frame_ = index;
  texture_->SetPixels32(animation_.frames[static_cast<std::size_t>(index)].pixels);
  texture_->Apply();
}

void GifImage::ApplyVisibility() {
  if (slot < 0 || slot >= SlotCount) return;
  const auto s = static_cast<std::size_t>(slot);
  // The downloaded flag may come from another object with the same slot, so playing_ is needed to
  // keep this one hidden until it has its own picture.
  const bool on = GifSlots::show[s] && GifSlots::downloaded[s] && playing_;
  if (auto* image = sceneObject().GetComponent<host::Image>(); image && image->enabled() != on) image->SetEnabled(on);
  if (auto* button = sceneObject().GetComponent<host::Button>(); button && button->enabled() != on) button->SetEnabled(on);
}

void GifImage::OnFrame() {
  // Runs ahead of the early return because a show flag can change while the picture is still or
  // absent.
  ApplyVisibility();
  if (!playing_ || animation_.frames.size() < 2) return;
  frameTime_ += host::Time::unscaledDeltaTime();
  int next = frame_;
  // Skip frames whose time has passed (a long frame after a stall), at most one loop.
  for (std::size_t guard = 0; guard < animation_.frames.size(); ++guard) {
    const float seconds = animation_.frames[static_cast<std::size_t>(next)].seconds;
    if (frameTime_ < seconds) break;
    // The remainder carries over: at 0.25 s with 0.1 s frames, two are passed and about 0.05 s
    // counts towards the third.
    frameTime_ -= seconds;
    next = (next + 1) % static_cast<int>(animation_.frames.size());
  }
  if (next != frame_) ShowFrame(next);
}

void GifImage::OnDestroy() {
  if (request_) request_->Cancel();
}

}  // namespace gif
