/*
 * Tests how single component fields are described, read from JSON, written back and copied. Most
 * tests look up a field of Sink by name, call Set with parsed JSON and then inspect the member,
 * the written value or the error text. The fixture's small scene supplies targets for references,
 * including deliberately ambiguous ones. Further tests cover inherited fields, types that refer to
 * themselves and the text form of floats. A failed Set must name the exact spot in the value and
 * leave the field untouched.
 */
#include <gtest/gtest.h>

#include "TestTypes.h"
#include "host/scene/FieldInfo.h"
#include "host/scene/Scene.h"

using host::Json;
using namespace scenedata_test;

namespace {

// Offers one object for each way a reference can resolve: Plain has a single Target, Pair has two
// components that match Target, and two root objects share the path "Twin". Child is reached by
// the path "Holder/Child".
class FieldInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestTypes();
    holder = host::SceneObject::CreateIn(scene, "Holder");
    child = host::SceneObject::CreateIn(scene, "Child", &holder->transform());
    sink = holder->AddComponent<Sink>();
    plain = host::SceneObject::CreateIn(scene, "Plain")->AddComponent<Target>();
    pair = host::SceneObject::CreateIn(scene, "Pair");
    // The order of these two additions matters: tests address them as index 0 and index 1.
    pairFirst = pair->AddComponent<Target>();
    pairSecond = pair->AddComponent<SpecialTarget>();
    host::SceneObject::CreateIn(scene, "Twin");
    host::SceneObject::CreateIn(scene, "Twin");
  }

  // The name must be a registered field of Sink, since the result is dereferenced even after the
  // expectation has failed.
  const host::FieldInfo& Field(const std::string& name) {
    const host::FieldInfo* f = Sink::StaticType().FindField(name);
    EXPECT_NE(f, nullptr) << name;
    return *f;
  }

  host::Scene scene{"fields", 0};
  host::SceneObject* holder = nullptr;
  host::SceneObject* child = nullptr;
  host::SceneObject* pair = nullptr;
  Sink* sink = nullptr;
  Target* plain = nullptr;
  Target* pairFirst = nullptr;
  SpecialTarget* pairSecond = nullptr;
};

// Both texts are parsed as JSON before they are compared, so their spacing has no effect on the
// result.
struct GoodValue {
  const char* field;
  const char* input;
  const char* written;  // what the field writes back after reading input
};

// The cases run in order on the same Sink, and some build on earlier ones: the second "settings"
// case expects steps 3 because the first one set it. Reordering the table can therefore break it.
TEST_F(FieldInfoTest, ReadsEveryKindAndWritesItBack) {
  // Input may be looser than output. A color of three numbers gets alpha 1, and an enum given as 5
  // is written as "Slow". Flags given as 3 become Red and Green, while 7 is written as the single
  // name "All" that covers it, and an empty list comes back as "None".
  const GoodValue cases[] = {
      {"flag", "true", "true"},
      {"count", "-42", "-42"},
      {"small", "255", "255"},
      {"speed", "0.1", "0.1"},
      {"precise", "0.1", "0.1"},
      {"label", "\"h\\u00e9llo\"", "\"h\\u00e9llo\""},
      {"v2", "[1, 2]", "[1.0, 2.0]"},
      {"v3", "[1, -2, 3.5]", "[1.0, -2.0, 3.5]"},
      {"v4", "[1, 2, 3, 4]", "[1.0, 2.0, 3.0, 4.0]"},
      {"q", "[0, 0.7071068, 0, 0.7071068]", "[0.0, 0.7071068, 0.0, 0.7071068]"},
      {"color", "[1, 0.5, 0.25]", "[1.0, 0.5, 0.25, 1.0]"},
      {"color", "[0, 0, 0, 0.5]", "[0.0, 0.0, 0.0, 0.5]"},
      {"matrix", "[[1,2,3,4],[5,6,7,8],[9,10,11,12],[13,14,15,16]]",
       "[[1.0,2.0,3.0,4.0],[5.0,6.0,7.0,8.0],[9.0,10.0,11.0,12.0],[13.0,14.0,15.0,16.0]]"},
      {"mode", "\"Fast\"", "\"Fast\""},
      {"mode", "5", "\"Slow\""},
      {"bits", "[\"Red\", \"Blue\"]", "[\"Red\", \"Blue\"]"},
      {"bits", "3", "[\"Red\", \"Green\"]"},
      {"bits", "7", "[\"All\"]"},
      {"bits", "[]", "[\"None\"]"},
      {"settings", "{\"steps\": 3}",
       "{\"enabled\": true, \"steps\": 3, \"threshold\": 0.0001, \"samples\": 1, \"watch\": null}"},
      // Members not given keep the values read before.
      {"settings", "{\"watch\": {\"ref\": \"Holder/Child\"}, \"samples\": 4294967295}",
       "{\"enabled\": true, \"steps\": 3, \"threshold\": 0.0001, \"samples\": 4294967295, "
       "\"watch\": {\"ref\": \"Holder/Child\"}}"},
      {"shared", "null", "null"},
      {"shared", "{\"enabled\": false}",
       "{\"enabled\": false, \"steps\": 10, \"threshold\": 0.0001, \"samples\": 1, \"watch\": null}"},
      {"ints", "[1, 2, 3]", "[1, 2, 3]"},
      {"ints", "[]", "[]"},
      {"points", "[{\"at\": [1, 2, 3]}, {\"mode\": \"Fast\"}]",
       "[{\"at\": [1.0, 2.0, 3.0], \"mode\": \"Off\"}, {\"at\": [0.0, 0.0, 0.0], \"mode\": \"Fast\"}]"},
      {"modes", "[\"Fast\", 0]", "[\"Fast\", \"Off\"]"},
      // The largest floats as written read back (the text rounds to them, just above FLT_MAX as a double).
      {"speed", "-3.4028235e+38", "-3.4028235e+38"},
      {"speed", "3.4028235e+38", "3.4028235e+38"},
      {"object", "{\"ref\": \"Holder/Child\"}", "{\"ref\": \"Holder/Child\"}"},
      {"object", "null", "null"},
      {"target", "{\"ref\": \"Plain\"}", "{\"ref\": \"Plain\"}"},
      {"targets", "[{\"ref\": \"Plain\"}, null, {\"ref\": \"Pair\", \"component\": \"test.SpecialTarget\"}]",
       "[{\"ref\": \"Plain\"}, null, {\"ref\": \"Pair\", \"component\": \"test.SpecialTarget\"}]"},
  };
  // Writing needs this context to turn a pointer into a path within the scene. Set takes none, yet
  // its paths resolve among the objects of the component's own scene.
  host::SceneFieldContext context(scene);
  for (const GoodValue& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " <- " + c.input);
    std::string error;
    ASSERT_TRUE(Field(c.field).Set(*sink, Json::parse(c.input), error)) << error;
    EXPECT_EQ(Field(c.field).Write(*sink, context), Json::parse(c.written));
  }
}

// The error text need only occur somewhere in the message, so an entry can leave out parts that do
// not matter to it.
struct BadValue {
  const char* field;
  const char* input;
  const char* error;  // expected part of "where: message"
};

TEST_F(FieldInfoTest, RefusesWrongValuesSayingWhereAndWhy) {
  // The float limit is tested from both sides. 3.4028235e+38 lies slightly above the largest float
  // but rounds down to it, so the table of good values accepts it; 3.4028236e+38 is past the
  // rounding point and is refused here. In the same way 255 fits "small" and 256 does not. Nested
  // errors add member names with dots and list positions with brackets, as in "points[0].at[1]".
  const BadValue cases[] = {
      {"flag", "1", "flag: expected true or false, got an integer"},
      {"count", "1.5", "count: expected an integer, got a number"},
      {"count", "3000000000", "count: integer 3000000000 is outside [-2147483648, 2147483647]"},
      {"small", "-1", "small: integer -1 is outside [0, 255]"},
      {"small", "256", "small: integer 256 is outside [0, 255]"},
      {"speed", "\"fast\"", "speed: expected a number, got a string"},
      {"speed", "1e39", "speed: number 1e+39 is too large for a float"},
      {"speed", "3.4028236e+38", "speed: number 3.4028236e+38 is too large for a float"},
      {"label", "3", "label: expected a string, got an integer"},
      {"v3", "[1, 2]", "v3: expected an array of 3 numbers, got an array of 2"},
      {"v3", "{\"x\": 1}", "v3: expected an array of 3 numbers, got an object"},
      {"v3", "[1, \"2\", 3]", "v3[1]: expected a number, got a string"},
      {"color", "[1, 2]", "color: expected an array of 3 or 4 numbers"},
      {"matrix", "[[1, 2, 3, 4]]", "matrix: expected 4 rows of 4 numbers"},
      {"matrix", "[[1,2,3,4],[5,6,7,8],[9,10,11,12],[13,14,15]]", "matrix[3]: expected an array of 4 numbers"},
      {"mode", "\"Medium\"", "mode: \"Medium\" is not a value of Mode (Off, Slow, Fast)"},
      {"mode", "1", "mode: 1 is not a value of Mode"},
      {"mode", "true", "mode: expected a name of Mode or an integer, got a boolean"},
      {"bits", "[\"Red\", \"Purple\"]", "bits[1]: \"Purple\" is not a name of Bits"},
      {"bits", "8", "bits: 8 is not a value of Bits (unknown bits)"},
      {"bits", "-1", "bits: -1 is not a value of Bits"},
      {"bits", "\"Red\"", "bits: expected a list of Bits names or an integer, got a string"},
      {"settings", "{\"steps\": \"x\"}", "settings.steps: expected an integer, got a string"},
      {"settings", "{\"stepz\": 1}", "settings.stepz: unknown field of Settings"},
      {"settings", "[]", "settings: expected an object (Settings), got an array"},
      {"settings", "{\"watch\": {\"ref\": \"Nobody\"}}", "settings.watch: reference to \"Nobody\": no such object"},
      {"shared", "{\"samples\": -1}", "shared.samples: integer -1 is outside [0, 4294967295]"},
      {"ints", "[1, 2, \"3\"]", "ints[2]: expected an integer, got a string"},
      {"ints", "{}", "ints: expected an array, got an object"},
      {"points", "[{\"at\": [0, 0, 0]}, {\"mode\": \"Nope\"}]", "points[1].mode: \"Nope\" is not a value of Mode"},
      {"points", "[{\"at\": [0, \"x\", 0]}]", "points[0].at[1]: expected a number"},
      {"object", "\"Holder\"", "object: expected null or {\"ref\": \"path\"}, got a string"},
      {"object", "{\"ref\": 3}", "object: \"ref\" must be a path string, got an integer"},
      {"object", "{\"path\": \"Holder\"}", "object: unknown key \"path\" in a reference"},
      {"object", "{}", "object: reference without \"ref\""},
      {"object", "{\"ref\": \"Holder\", \"component\": \"test.Sink\"}", "object: unknown key \"component\""},
      {"object", "{\"ref\": \"Nobody\"}", "object: reference to \"Nobody\": no such object"},
      {"object", "{\"ref\": \"Twin\"}", "object: reference to \"Twin\" is ambiguous: 2 objects have that path"},
      {"target", "{\"ref\": \"Holder\"}", "target: reference to \"Holder\": the object has no component of the field's type"},
      {"target", "{\"ref\": \"Plain\", \"component\": \"test.Nope\"}", "unknown component type \"test.Nope\""},
      {"target", "{\"ref\": \"Holder\", \"component\": \"test.Sink\"}", "the object has no component \"test.Sink\""},
      {"target", "{\"ref\": \"Pair\"}", "target: reference to \"Pair\" is ambiguous: the object has 2 matching components"},
      {"target", "{\"ref\": \"Pair\", \"component\": \"test.Target\"}", "is ambiguous"},
      {"target", "{\"ref\": \"Pair\", \"index\": 2}", "index 2 is out of range, the object has 2 matching"},
      {"target", "{\"ref\": \"Pair\", \"index\": -1}", "index -1 is out of range"},
      {"target", "{\"ref\": \"Pair\", \"index\": \"0\"}", "\"index\" must be an integer"},
      {"targets", "[null, {\"ref\": \"Nobody\"}]", "targets[1]: reference to \"Nobody\": no such object"},
  };
  for (const BadValue& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " <- " + c.input);
    std::string error;
    EXPECT_FALSE(Field(c.field).Set(*sink, Json::parse(c.input), error));
    EXPECT_NE(error.find(c.error), std::string::npos) << "got: " << error;
  }
}

// Checks which component a reference selects when an object has several. "index" counts among the
// matching components, and a derived type matches its base: "test.Target" with index 1 on Pair
// gives the SpecialTarget. Naming "test.SpecialTarget" leaves one match, so no index is needed
// there.
TEST_F(FieldInfoTest, ComponentReferencesPickTheRightComponent) {
  struct Case {
    const char* field;
    const char* input;
    host::Component* expected;
  };
  const Case cases[] = {
      {"target", "{\"ref\": \"Plain\"}", plain},
      {"target", "{\"ref\": \"Pair\", \"index\": 0}", pairFirst},
      {"target", "{\"ref\": \"Pair\", \"index\": 1}", pairSecond},
      {"target", "{\"ref\": \"Pair\", \"component\": \"test.SpecialTarget\"}", pairSecond},
      {"target", "{\"ref\": \"Pair\", \"component\": \"test.Target\", \"index\": 1}", pairSecond},
      {"anyComponent", "{\"ref\": \"Holder\", \"component\": \"test.Sink\"}", sink},
      {"anyComponent", "{\"ref\": \"Plain\"}", plain},
  };
  host::SceneFieldContext context(scene);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " <- " + c.input);
    std::string error;
    ASSERT_TRUE(Field(c.field).Set(*sink, Json::parse(c.input), error)) << error;
    // The two fields have different reference types, so the Target pointer is cast up to Component
    // to give both branches one type.
    host::Component* got = std::string(c.field) == "target" ? static_cast<host::Component*>(sink->target.get())
                                                           : sink->anyComponent.get();
    EXPECT_EQ(got, c.expected);
    // What is written reads back to the same component.
    Json written = Field(c.field).Write(*sink, context);
    // Both references are cleared so that the second read has to set them. Otherwise a Set that
    // did nothing would still pass on the value left from the first.
    sink->target = nullptr;
    sink->anyComponent = nullptr;
    ASSERT_TRUE(Field(c.field).Set(*sink, written, error)) << written.dump() << ": " << error;
    got = std::string(c.field) == "target" ? static_cast<host::Component*>(sink->target.get())
                                           : sink->anyComponent.get();
    EXPECT_EQ(got, c.expected) << written.dump();
  }
}

TEST_F(FieldInfoTest, FailedReadLeavesTheFieldAsItWas) {
  sink->points = {Point{{1, 1, 1}, Mode::Fast}};
  sink->settings.steps = 7;
  std::string error;
  // The first element is valid and the second is not. Reading straight into the list would already
  // have replaced (1, 1, 1) with (2, 2, 2) by the time the error is found.
  EXPECT_FALSE(Field("points").Set(*sink, Json::parse(R"([{"at": [2, 2, 2]}, {"mode": "Nope"}])"), error));
  ASSERT_EQ(sink->points.size(), 1u);
  EXPECT_EQ(sink->points[0].at, host::Vec3(1, 1, 1));
  // "steps" is fine but "enabled" is an integer where a bool is required. The valid member must
  // not be stored either, so steps stays at 7.
  EXPECT_FALSE(Field("settings").Set(*sink, Json::parse(R"({"steps": 1, "enabled": 0})"), error));
  EXPECT_EQ(sink->settings.steps, 7);
  EXPECT_TRUE(sink->settings.enabled);
}

TEST_F(FieldInfoTest, ReadingASharedRecordNeverChangesItsOtherHolders) {
  Sink* other = child->AddComponent<Sink>();
  // Both components now hold the very same record, as shared_ptr assignment copies the pointer and
  // not the Settings.
  other->shared = sink->shared;
  std::string error;
  ASSERT_TRUE(Field("shared").Set(*sink, Json::parse(R"({"steps": 99})"), error)) << error;
  EXPECT_EQ(sink->shared->steps, 99);
  // 10 is the default of Settings. Reading gives the first holder a new record instead of writing
  // 99 into the one both shared.
  EXPECT_EQ(other->shared->steps, 10);
  EXPECT_NE(sink->shared, other->shared);
}

// Copies a Sink field by field, with a context that replaces one object by another. It exercises
// the remapping that cloning relies on, but without cloning anything.
TEST_F(FieldInfoTest, CopyRemapsReferencesAndDeepCopiesRecords) {
  Sink* copy = child->AddComponent<Sink>();
  sink->object = child;
  sink->target = plain;
  sink->settings.watch = child;
  sink->shared->steps = 42;
  sink->points = {Point{{1, 2, 3}, Mode::Fast}};
  sink->targets = {plain, pairFirst};

  // Remap gets each referenced object and returns the one the copy should refer to. Returning the
  // argument unchanged keeps the reference, which is what happens for anything other than "from".
  // Both pointers have no initial value and must be set before the first Copy.
  struct OneSwap : host::FieldContext {
    host::Object* Remap(host::Object* target) const override { return target == from ? to : target; }
    host::Object* from;
    host::Object* to;
  } remap;
  remap.from = child;
  remap.to = pair;
  for (const host::FieldInfo& f : Sink::StaticType().fields) f.Copy(*sink, *copy, remap);

  EXPECT_EQ(copy->object.get(), pair);
  // The reference sits inside a record, so Copy has to pass the context down into the record's
  // members.
  EXPECT_EQ(copy->settings.watch.get(), pair);
  EXPECT_EQ(copy->target.get(), plain);  // not remapped: kept
  ASSERT_EQ(copy->targets.size(), 2u);
  EXPECT_EQ(copy->targets[1].get(), pairFirst);
  ASSERT_TRUE(copy->shared);
  // The copy gets a record of its own with equal contents, so later changes on one side stay
  // there.
  EXPECT_NE(copy->shared, sink->shared);
  EXPECT_EQ(copy->shared->steps, 42);
  ASSERT_EQ(copy->points.size(), 1u);
  EXPECT_EQ(copy->points[0].mode, Mode::Fast);
}

// Checks the descriptions that generic code can use to show or edit a field without knowing its
// C++ type.
TEST_F(FieldInfoTest, DescribesKindsForAnInspector) {
  struct Case {
    const char* field;
    host::FieldKind kind;
    const char* typeName;
  };
  // Component references are described by the registered name, such as "test.Target", while enums
  // and records use their plain type name. A list is described through its element, as in "list of
  // Point".
  const Case cases[] = {
      {"flag", host::FieldKind::Bool, "bool"},          {"count", host::FieldKind::Int, "int32"},
      {"small", host::FieldKind::Int, "uint8"},         {"speed", host::FieldKind::Float, "float"},
      {"precise", host::FieldKind::Double, "double"},   {"label", host::FieldKind::String, "string"},
      {"v2", host::FieldKind::Vec2, "Vec2"},            {"v3", host::FieldKind::Vec3, "Vec3"},
      {"v4", host::FieldKind::Vec4, "Vec4"},            {"q", host::FieldKind::Quat, "Quat"},
      {"color", host::FieldKind::Color, "Color"},       {"matrix", host::FieldKind::Mat4, "Mat4"},
      {"mode", host::FieldKind::Enum, "Mode"},          {"bits", host::FieldKind::Flags, "Bits"},
      {"object", host::FieldKind::ObjectRef, "SceneObject"},
      {"target", host::FieldKind::ComponentRef, "test.Target"},
      {"anyComponent", host::FieldKind::ComponentRef, "Component"},
      {"settings", host::FieldKind::Record, "Settings"}, {"shared", host::FieldKind::SharedRecord, "Settings"},
      {"ints", host::FieldKind::List, "list of int32"}, {"points", host::FieldKind::List, "list of Point"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(Field(c.field).kind(), c.kind);
    EXPECT_EQ(Field(c.field).type().Name(), c.typeName);
  }
  EXPECT_EQ(Field("target").type().referencedType(), &Target::StaticType());
  // A reference to the Component base accepts any component, so there is no particular registered
  // type to report.
  EXPECT_EQ(Field("anyComponent").type().referencedType(), nullptr);
  const host::ValueType& mode = Field("mode").type();
  ASSERT_NE(mode.enumInfo, nullptr);
  ASSERT_EQ(mode.enumInfo->values.size(), 3u);
  // The values keep their declared order, so position 1 is Slow with the number 5, not the
  // enumerator whose value is 1.
  EXPECT_EQ(mode.enumInfo->values[1], (std::pair<std::string, std::int64_t>{"Slow", 5}));
  const host::RecordInfo* settings = Field("settings").type().record();
  ASSERT_NE(settings, nullptr);
  ASSERT_EQ(settings->fields.size(), 5u);
  // Fields are listed in the order of the struct: enabled, steps, threshold, samples, watch. Index
  // 3 is therefore samples.
  EXPECT_EQ(settings->fields[3].name, "samples");
  const host::ValueType* element = Field("points").type().element();
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->kind, host::FieldKind::Record);
  EXPECT_EQ(element->record()->fields[1].kind(), host::FieldKind::Enum);
}

// "value" belongs to Target and "extra" to SpecialTarget; a lookup on the derived type must find
// both. The inherited field then has to read and write correctly on a SpecialTarget object.
TEST_F(FieldInfoTest, InheritedFieldsAreFoundThroughTheBase) {
  const host::ComponentType& special = SpecialTarget::StaticType();
  ASSERT_NE(special.FindField("value"), nullptr);
  ASSERT_NE(special.FindField("extra"), nullptr);
  std::string error;
  ASSERT_TRUE(special.FindField("value")->Set(*pairSecond, Json(12), error)) << error;
  EXPECT_EQ(pairSecond->value, 12);
  EXPECT_EQ(special.FindField("value")->Get(*pairSecond), Json(12));
}

// Types that refer to themselves: a record holding a list of itself and a
// component referring to its own type.
struct TreeNode {
  std::string label;
  std::vector<TreeNode> kids;
};
HOST_RECORD(TreeNode);
// The element type of "kids" is the record being described, so following the description leads
// back to its own start. Code that walks such descriptions must not try to expand them completely.
HOST_DEFINE_RECORD(TreeNode) {
  r.Field("label", &TreeNode::label);
  r.Field("kids", &TreeNode::kids);
}

class Link : public host::Component {
  HOST_COMPONENT(Link)
 public:
  // Refers to the component's own type, so describing this field needs the type that is itself
  // still being defined.
  host::Ref<Link> next;
  TreeNode tree;
};

}  // namespace

// Placed at global scope, which is why the unnamed namespace is closed before it and opened again
// afterwards. The quoted name is the one reported for references to this type.
HOST_DEFINE_COMPONENT(Link, "test.Link") {
  t.Field("next", &Link::next);
  t.Field("tree", &Link::tree);
}

namespace {

TEST(SelfReferringTypes, DescribeReadAndWrite) {
  const host::ComponentType& type = Link::StaticType();
  ASSERT_EQ(type.fields.size(), 2u);
  EXPECT_EQ(type.fields[0].type().Name(), "test.Link");
  // Two steps into the description: field 1 of Link is the record "tree", and field 1 of that
  // record is its list of further nodes.
  EXPECT_EQ(type.fields[1].type().record()->fields[1].type().Name(), "list of TreeNode");

  host::Scene scene("links", 0);
  Link* a = host::SceneObject::CreateIn(scene, "A")->AddComponent<Link>();
  Link* b = host::SceneObject::CreateIn(scene, "B")->AddComponent<Link>();
  std::string error;
  ASSERT_TRUE(type.fields[0].Set(*a, Json::parse(R"({"ref": "B"})"), error)) << error;
  EXPECT_EQ(a->next.get(), b);
  // Each node spells out both members, even an empty "kids" list, because writing puts out every
  // member and the result is compared with this text.
  const char* tree = R"({"label": "root", "kids": [{"label": "x", "kids": [{"label": "y", "kids": []}]}]})";
  ASSERT_TRUE(type.fields[1].Set(*a, Json::parse(tree), error)) << error;
  ASSERT_EQ(a->tree.kids.size(), 1u);
  EXPECT_EQ(a->tree.kids[0].kids[0].label, "y");
  EXPECT_EQ(type.fields[1].Get(*a), Json::parse(tree));
  // The wrong label is two levels down, so the error has to carry the whole route:
  // tree.kids[0].kids[0].label.
  EXPECT_FALSE(type.fields[1].Set(*a, Json::parse(R"({"kids": [{"kids": [{"label": 1}]}]})"), error));
  EXPECT_NE(error.find("tree.kids[0].kids[0].label: expected a string"), std::string::npos) << error;
}

TEST(FloatText, FloatsAreWrittenInTheirShortestExactForm) {
  // Covers both ends of the range, the largest finite floats and the smallest positive one,
  // together with values such as 1/3 that have no exact decimal form.
  for (float f : {0.1f, 1e-4f, 3.4028235e38f, -3.4028235e38f, -0.7071068f, 1.0f / 3.0f, 1e-45f}) {
    Json j = host::field_detail::WriteFloat(f);
    // Goes through text on purpose: what matters is that the printed digits lead back to the same
    // float, not that the value in memory does.
    Json back = Json::parse(j.dump());
    EXPECT_EQ(back.get<float>(), f) << j.dump();
    // ... and the field reader takes the written text back, the largest float included.
    float read = 0;
    host::FieldError error;
    EXPECT_TRUE(host::field_detail::ReadFloat(back, read, error)) << j.dump() << ": " << error.message;
    EXPECT_EQ(read, f);
  }
  // Widened to double, 0.1f is about 0.10000000149. Printing that double in full would show digits
  // nobody entered, so the shortest text that still gives the same float is expected.
  EXPECT_EQ(host::field_detail::WriteFloat(0.1f).dump(), "0.1");
  EXPECT_EQ(host::field_detail::WriteFloat(1e-4f).dump(), "0.0001");
}

}  // namespace
