/*
 * Downloads a feed of promotion records, cuts it apart by plain text search, and shares the
 * records out over numbered slots that supply button targets and picture addresses. Setup runs the
 * chain in order: ParseFeed fills the lists in feed order, AssignSlots rewrites _pkgName and _gif
 * in place by slot, and only then do SlotPackage and SlotGif answer by slot for WireButtons and
 * the downloads. The panels form a separate path: a PromotionSlot enters a shared stack when
 * enabled, and the stack's last entry decides which slot is flagged as shown.
 */
#include "game/API_Manager.h"

#include <algorithm>
#include <array>
#include <vector>

#include "game/RunLog.h"
#include "game/packages/gif/GifImage.h"
#include "game/packages/store/StorePage.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/scene/Transform.h"
#include "host/services/WebRequest.h"
#include "host/ui/Button.h"
#include "host/ui/Image.h"

namespace game {

API_Manager* API_Manager::_instance = nullptr;
std::optional<std::string> API_Manager::urlOverride;

HOST_DEFINE_COMPONENT(API_Manager, "game.API_Manager") {
  t.Field("url", &API_Manager::url);
  t.Field("randomSelection", &API_Manager::randomSelection);
  t.Field("_button_4_gif", &API_Manager::_button_4_gif);
}

namespace {

// Index of the spare entry: it takes records whose name matches no button, and stands in where a
// slot's package equals the one in the store settings.
constexpr int FallbackSlot = 5;

// A key as it is searched in the feed: with its double quotes.
std::string Quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

// The match is exact, case included: "Pause" gives 3, while "pause" or an empty name gives 5.
int SlotOfName(const std::string& name) {
  static const std::array<const char*, 5> names = {"Quit", "Complete", "Fail", "Pause", "Main Menu"};
  for (int k = 0; k < 5; ++k) {
    if (name == names[static_cast<std::size_t>(k)]) return k;
  }
  return FallbackSlot;
}

// GIF addresses in feeds are often written with escaped slashes ("http:\/\/").
std::string WithoutBackslashes(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\\'), text.end());
  return text;
}

// Null when the parent is gone, has no child k, or the child has no GifImage; Setup ends its
// download chain on null.
gif::GifImage* SlotImage(const host::Ref<host::SceneObject>& parent, int k) {
  if (!parent) return nullptr;
  host::Transform& t = parent->transform();
  if (k < 0 || k >= t.childCount()) return nullptr;
  return t.GetChild(k)->sceneObject().GetComponent<gif::GifImage>();
}

}  // namespace

API_Manager* API_Manager::instance() {
  if (!_instance) {
    _instance = host::SceneObject::FindObjectOfType<API_Manager>();
    if (_instance) host::SceneObject::DontDestroyOnLoad(&_instance->transform().root()->sceneObject());
  }
  return _instance;
}

// Finds firstFind, skips firstAddExtra characters more and returns the text up to the next
// secondFind; a missing part gives an empty string. With "app_id": "7" the quoted key takes 8
// characters and the skip of 3 passes the colon, space and opening quote, so the value starts at
// 11 and ends before 12.
std::string API_Manager::split_data(const std::string& str, const std::string& firstFind, int firstAddExtra,
                                    const std::string& secondFind) {
  const std::size_t i = str.find(firstFind);
  if (i == std::string::npos || firstAddExtra < 0) return {};
  const std::size_t start = i + firstFind.size() + static_cast<std::size_t>(firstAddExtra);
  if (start > str.size()) return {};
  const std::size_t end = str.find(secondFind, start);
  if (end == std::string::npos) return {};
  return str.substr(start, end - start);
}

std::string API_Manager::At(const std::vector<std::string>& list, int index) {
  return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)] : std::string();
}

void API_Manager::ParseFeed(std::string text) {
  str = std::move(text);
  api.clear();
  _gif.clear();
  _id.clear();
  _name.clear();
  _pkgName.clear();
  const std::string quote = "\"";
  const std::string keyId = Quoted("app_id"), keyName = Quoted("app_name"), keyGif = Quoted("app_gif"),
                    keyPackage = Quoted("app_package"), keyOwner = Quoted("app_owner");
  // Every pass removes at least the record's owner key, so the loop ends on
  // any text; a record that cannot be completed ends the parse.
  for (std::size_t at = str.find(keyId); at != std::string::npos && at > 0; at = str.find(keyId)) {
    // Each search starts at the front of str, so a field is found in the right record only because
    // the previous records were erased. The owner has to come last in a record: the erase drops
    // everything up to the end of its value.
    id = split_data(str, keyId, 3, quote);
    name = split_data(str, keyName, 3, quote);
    gifLink = split_data(str, keyGif, 3, quote);
    packagename = split_data(str, keyPackage, 3, quote);
    const std::size_t ownerAt = str.find(keyOwner);
    const std::size_t valueAt = ownerAt == std::string::npos ? ownerAt : ownerAt + keyOwner.size() + 3;
    if (valueAt == std::string::npos || valueAt > str.size() || str.find(quote, valueAt) == std::string::npos) {
      break;  // the record cannot be completed: nothing after it can be read either
    }
    const std::string owner = split_data(str, keyOwner, 3, quote);
    // The key (11 characters), the colon, space and opening quote (3), the
    // value and its closing quote (1).
    const std::size_t consumed = std::min(str.size(), ownerAt + owner.size() + 15);
    // With the owner key at 100 and a value of 2 characters, 117 characters go.
    str.erase(0, consumed);
    api.push_back(API{id, name, gifLink, packagename});
    _id.push_back(id);
    _gif.push_back(gifLink);
    _name.push_back(name);
    _pkgName.push_back(packagename);
  }
}

void API_Manager::AssignSlots() {
  std::array<std::string, 6> packages, gifs;
  // A later record with the same slot replaces the earlier one, and unmatched names all compete
  // for slot 5.
  for (const API& record : api) {
    const int slot = SlotOfName(record.Name);
    packages[static_cast<std::size_t>(slot)] = record.Package;
    gifs[static_cast<std::size_t>(slot)] = record.Gif;
  }
  const std::size_t count = std::min<std::size_t>(api.size(), packages.size());
  for (std::size_t i = 0; i < count; ++i) {
    _pkgName[i] = packages[i];
    _gif[i] = gifs[i];
  }
  parsed_ = true;
}

std::string API_Manager::SlotPackage(int k) const {
  const std::string own = StorePage::settings().packageId;
  const std::string package = At(_pkgName, k);
  return package == own ? At(_pkgName, FallbackSlot) : package;
}

std::string API_Manager::SlotGif(int k) const {
  const std::string own = StorePage::settings().packageId;
  return WithoutBackslashes(At(_pkgName, k) == own ? At(_gif, FallbackSlot) : At(_gif, k));
}

void API_Manager::URL_call_Func(const std::string& package) { StorePage::Open(package); }

void API_Manager::WireButtons() {
  if (!_button_4_gif) return;
  host::Transform& parent = _button_4_gif->transform();
  for (int k = 0; k < 5 && k < parent.childCount(); ++k) {
    auto* button = parent.GetChild(k)->sceneObject().GetComponent<host::Button>();
    if (!button) continue;
    // Cleared before the empty check below, so a button without a package loses its old listeners
    // too.
    button->RemoveAllListeners();
    const std::string package = SlotPackage(k);
    if (package.empty()) continue;  // a slot the feed never filled opens nothing
    button->AddListener([this, package] { URL_call_Func(package); });
  }
}

host::Routine API_Manager::Setup() {
  if (_instance && _instance != this) {
    host::SceneObject::Destroy(&sceneObject());
    co_return;
  }
  _instance = this;
  host::SceneObject::DontDestroyOnLoad(&transform().root()->sceneObject());

  api.clear();
  // A set override wins even when it is empty, which ends the routine before any request.
  const std::string address = urlOverride ? *urlOverride : url;
  if (address.empty()) co_return;
  host::WebRequestLimits limits;
  limits.maxBytes = 256u << 10;  // a feed of six records is a few hundred bytes
  auto request = host::WebRequest::Get(address, limits);
  co_await *request;
  if (!request->ok() || request->body().empty()) co_return;  // silent: no buttons, no pictures

  ParseFeed(request->body());
  AssignSlots();
  WireButtons();

  // Strictly one after another: the main menu's first, the quit prompt's last.
  for (int k = 4; k >= 0; --k) {
    gif::GifImage* image = SlotImage(_button_4_gif, k);
    if (!image) co_return;
    image->StartRoutine(image->Download(SlotGif(k)));
    if (k == 0) break;
    const auto slot = static_cast<std::size_t>(k);
    // Holds back the next picture until this slot's flag is set; while it stays false, the lower
    // slots are not started.
    co_await host::WaitUntil([slot] { return gif::GifSlots::downloaded[slot]; });
  }
}

host::Routine API_Manager::load_image(std::string address, host::Ref<host::SceneObject> img, std::string pkgName) {
  if (!img) co_return;
  auto* image = img->GetComponent<gif::GifImage>();
  if (!image) image = img->AddComponent<gif::GifImage>();
  co_await image->Download(WithoutBackslashes(std::move(address)));
  // The object may have gone during the download, so the reference is tested again before it is
  // used.
  if (!img) co_return;
  if (auto* button = img->GetComponent<host::Button>()) {
    button->AddListener([this, pkgName] { URL_call_Func(pkgName); });
  }
}

void API_Manager::showExitApi(bool show) { gif::GifSlots::exit() = show; }
void API_Manager::showCompleteApi(bool show) { gif::GifSlots::complete() = show; }
void API_Manager::showFailApi(bool show) { gif::GifSlots::fail() = show; }
void API_Manager::showPauseApi(bool show) { gif::GifSlots::pause() = show; }
void API_Manager::showMenuApi(bool show) { gif::GifSlots::menu() = show; }

void API_Manager::OnStart() {
  if (!_instance || _instance == this) {
    PrintFields::Add("promotion", [] {
      Json slots = Json::array();
      // Read at call time, not captured, so the field reports on whichever manager is registered
      // then, or gives an empty list before the feed is parsed.
      API_Manager* self = _instance;
      if (!self || !self->parsed()) return slots;
      for (int k = 0; k < 5; ++k) {
        const auto s = static_cast<std::size_t>(k);
        const bool downloaded = gif::GifSlots::downloaded[s];
        slots.push_back(Json{{"slot", k},
                             {"package", self->SlotPackage(k)},
                             {"gif", self->SlotGif(k)},
                             {"downloaded", downloaded},
                             {"shown", downloaded && gif::GifSlots::show[s]}});
      }
      return slots;
    });
  }
  StartRoutine(Setup());
}

void API_Manager::OnDestroy() {
  // A duplicate destroyed by Setup must not clear the surviving manager's pointer or its print
  // field.
  if (_instance == this) {
    _instance = nullptr;
    PrintFields::Remove("promotion");
  }
}

HOST_DEFINE_COMPONENT(PromotionSlot, "game.PromotionSlot") { t.Field("slot", &PromotionSlot::slot); }

namespace {

// The panels holding a slot, in the order they came on screen. Overlays open
// above the panel they cover (the quit prompt over the main menu), so only the
// last one's slot shows: a covered panel's button would sit over the shade and
// take clicks meant for the overlay.
std::vector<PromotionSlot*>& OpenPanels() {
  static std::vector<PromotionSlot*> open;
  return open;
}

void SetShow(int slot, bool show) {
  if (slot >= 0 && slot < gif::SlotCount) gif::GifSlots::show[static_cast<std::size_t>(slot)] = show;
}

void ShowTopmost() {
  // All flags of open panels go off before one goes on: two panels may hold the same slot, and the
  // opposite order could switch the top one off.
  for (PromotionSlot* p : OpenPanels()) SetShow(p->slot, false);
  if (!OpenPanels().empty()) SetShow(OpenPanels().back()->slot, true);
}

}  // namespace

void PromotionSlot::OnEnable() {
  OpenPanels().push_back(this);
  ShowTopmost();
}

// The panel leaves the list first, so ShowTopmost cannot pick it, and its own flag must be cleared
// here because that loop no longer reaches it. Closing a quit panel with slot 0 over a menu with
// slot 4 clears flag 0 and sets flag 4 again.
void PromotionSlot::OnDisable() {
  std::erase(OpenPanels(), this);
  SetShow(slot, false);
  ShowTopmost();
}

}  // namespace game
