// Interface scenes written as files: widgets, their layout and their click
// actions load from JSON, and a click on the loaded button reaches the
// handler named in the file.
#include "UiFixture.h"
#include "host/scene/ComponentType.h"
#include "host/ui/Button.h"
#include "host/ui/Image.h"
#include "host/ui/Slider.h"
#include "host/ui/Text.h"

namespace host::test {

// Keeps the argument of each click action that reaches it, so the test can see that the target,
// method and argument written in the file were all joined up.
class FileMenu : public Component {
  HOST_COMPONENT(FileMenu)
 public:
  std::vector<std::string> pressed;
  void BtnArgs(const std::string& name) { pressed.push_back(name); }
};
// The string is the type name the scene file uses, and the method name is what its click action
// asks for. Changing either means changing the JSON too.
HOST_DEFINE_COMPONENT(FileMenu, "test.FileMenu") { t.Method("BtnArgs", &FileMenu::BtnArgs); }

namespace {

// The click action finds its target by object name, and enum fields are written as names. Play is
// anchored to the middle of the canvas and its label stretches over the whole button, so the
// test's click at its centre also lies on the label.
const char* kMenu = R"({"objects": [
  {"name": "Menu", "components": [{"type": "test.FileMenu"}]},
  {"name": "Canvas", "components": [{"type": "host.Canvas", "fields": {"referenceResolution": [1280, 720]}}],
   "children": [
     {"name": "Play", "components": [
        {"type": "host.UiRect", "fields": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
                                           "sizeDelta": [300, 100], "anchoredPosition": [0, -100]}},
        {"type": "host.Image", "fields": {"color": [0.2, 0.6, 1, 1], "type": "Filled", "fillAmount": 0.5}},
        {"type": "host.Button", "fields": {"onClick": [
           {"target": {"ref": "Menu"}, "method": "BtnArgs", "argument": "Play"}]}}],
      "children": [
        {"name": "Label", "components": [
           {"type": "host.UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
           {"type": "host.Text", "fields": {"text": "PLAY", "fontSize": 32, "alignment": "MiddleCenter"}}]}]},
     {"name": "Music", "components": [
        {"type": "host.UiRect", "fields": {"sizeDelta": [400, 40], "anchoredPosition": [0, 100]}},
        {"type": "host.Slider", "fields": {"value": 0.75, "direction": "LeftToRight"}}]}]}]})";

TEST_F(UiTest, MenuSceneLoadsAndItsButtonsWork) {
  // The file names this component type, so it is added to the registry before the load.
  TypeRegistry::Instance().Add<FileMenu>();
  std::string error;
  ASSERT_NE(host.LoadJson(kMenu, &error), nullptr) << error;
  auto* menu = SceneObject::Find("Menu")->GetComponent<FileMenu>();
  ASSERT_NE(menu, nullptr);
  SceneObject* play = SceneObject::Find("Play");
  ASSERT_NE(play, nullptr);
  EXPECT_FLOAT_EQ(play->GetComponent<Image>()->fillAmount, 0.5f);
  // The label is reached as the first child, so its place under Play in the file matters. This
  // also checks that the alignment name became the right enum value.
  EXPECT_EQ(play->transform().GetChild(0)->sceneObject().GetComponent<Text>()->alignment, TextAnchor::MiddleCenter);
  EXPECT_FLOAT_EQ(SceneObject::Find("Music")->GetComponent<Slider>()->value, 0.75f);

  // The button is 300 x 100 centred 100 below the middle of 1280 x 720.
  Click({640, 260});
  // The button's centre is at y = 360 - 100 = 260 and it is 100 high, so it ends at 310, well
  // below this point.
  Click({640, 400});  // above it: nothing
  // Exactly one entry: the click on the button ran its action once, through the label, and the one
  // above it added nothing.
  EXPECT_EQ(menu->pressed, std::vector<std::string>{"Play"});
}

TEST_F(UiTest, BadWidgetFieldsRefuseTheScene) {
  // Three kinds of mistake: an image type name that is not accepted, a size with one number where
  // two are needed, and a click target that names no object in the scene.
  const char* bad[] = {
      R"({"objects": [{"name": "I", "components": [{"type": "host.Image", "fields": {"type": "Sliced"}}]}]})",
      R"({"objects": [{"name": "U", "components": [{"type": "host.UiRect", "fields": {"sizeDelta": [1]}}]}]})",
      R"({"objects": [{"name": "B", "components": [{"type": "host.Button", "fields": {"onClick": [
          {"target": {"ref": "Nowhere"}, "method": "BtnArgs"}]}}]}]})",
  };
  for (const char* json : bad) {
    // A new string for each case, so a message left by an earlier one cannot satisfy the check
    // below.
    std::string error;
    // A refused load has to return null and also say why.
    EXPECT_EQ(host.LoadJson(json, &error), nullptr) << json;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace host::test
