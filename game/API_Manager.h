#pragma once
// The cross-promotion strip: downloads a text feed describing other apps,
// gives each app one of five slot buttons (quit prompt, result, fail, pause,
// main menu), wires each button to that app's store page, and lets each
// slot's GIF download and play, one slot after another. One instance lives
// for the whole run; a copy brought by reloading the menu destroys itself.
//
// Feed records hold "app_id", "app_name", "app_gif", "app_package" and
// "app_owner" in that order, each as "key": "value". The parser stops at the
// first record it cannot complete, so any text ends it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/scene/Component.h"
#include "host/time/Routine.h"

namespace game {

struct API {
  std::string ID;
  std::string Name;
  std::string Gif;
  std::string Package;
};

class API_Manager : public host::Component {
  HOST_COMPONENT(API_Manager)
 public:
  static API_Manager* _instance;

  // Settings.
  std::string url;                               // the feed address; empty: nothing is downloaded
  int randomSelection = 0;                       // not used
  host::Ref<host::SceneObject> _button_4_gif;    // child k is the button of slot k

  // Run-time state: the record being parsed, the text still to parse, the records.
  std::string id, name, gifLink, packagename;
  std::string str;
  std::vector<API> api;
  std::vector<std::string> _gif, _id, _name, _pkgName;  // after slot assignment, _gif and _pkgName by slot

  // The single live instance; when none is set, the first one in the scene
  // becomes it and its object survives scene loads.
  static API_Manager* instance();
  // A feed address that replaces every instance's `url` for this run (the
  // game's --feed-url option); nullopt keeps the scene's.
  static std::optional<std::string> urlOverride;

  // Position of `firstFind` in `str`, skip it and `firstAddExtra` more
  // characters, return what comes before the next `secondFind`. Empty when
  // either is missing.
  static std::string split_data(const std::string& str, const std::string& firstFind, int firstAddExtra,
                                const std::string& secondFind);

  // Opens the store details page of a package (refused unless it matches the store's identifier pattern).
  void URL_call_Func(const std::string& package);
  // Downloads a picture and shows it on an image whose button then opens pkgName's page.
  host::Routine load_image(std::string url, host::Ref<host::SceneObject> img, std::string pkgName);

  static void showExitApi(bool show);
  static void showCompleteApi(bool show);
  static void showFailApi(bool show);
  static void showPauseApi(bool show);
  static void showMenuApi(bool show);

  // Parses a feed text into api, _id, _gif, _name and _pkgName (steps shared by the setup and the tests).
  void ParseFeed(std::string text);
  // Gives each record its slot; afterwards _pkgName[k] and _gif[k] belong to slot k.
  void AssignSlots();
  // What slot k's button opens and which GIF it plays: this app's own slot
  // falls back to slot 5. Empty when the slot was never filled.
  std::string SlotPackage(int k) const;
  std::string SlotGif(int k) const;
  bool parsed() const { return parsed_; }

  void OnStart() override;
  void OnDestroy() override;

 private:
  host::Routine Setup();
  void WireButtons();
  static std::string At(const std::vector<std::string>& list, int index);

  bool parsed_ = false;
};

// Sets one promotion slot's show flag while its object is active: place it on
// the panel a slot belongs to (0 quit prompt, 1 result, 2 fail, 3 pause, 4 main menu).
// When two such panels are on screen, the one that opened last covers the
// other, and only its slot shows.
class PromotionSlot : public host::Component {
  HOST_COMPONENT(PromotionSlot)
 public:
  int slot = 0;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace game
