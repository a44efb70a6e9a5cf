/*
 * Checks how component classes are registered by name, how members are found through a base class,
 * and how a class with its own registration is told from a subclass that merely inherits one. The
 * types defined here reach the process-wide registry through Add, and the last test then follows a
 * scene from objects to JSON and back. What one test adds stays registered for those that run
 * later.
 */
#include <gtest/gtest.h>

#include "TestTypes.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneFile.h"
#include "host/services/Log.h"

using namespace scenedata_test;

namespace {

class First : public host::Component {
  HOST_COMPONENT(First)
 public:
  void Ping() { ++pings; }
  int pings = 0;
};
class Second : public host::Component {
  HOST_COMPONENT(Second)
};
class Derived : public First {
  HOST_COMPONENT(Derived)
};

// Counts constructions, to show that telling classes apart makes no instance.
class Counted : public host::Component {
  HOST_COMPONENT(Counted)
 public:
  Counted() { ++made; }
  static int made;
};
int Counted::made = 0;
// Type() is inherited from Counted, so an instance reports "test.Counted" although its C++ class
// is another one.
class CountedSubclass : public Counted {};  // no registration of its own

}  // namespace

HOST_DEFINE_COMPONENT(First, "test.Duplicate") { t.Method("Ping", &First::Ping); }
HOST_DEFINE_COMPONENT(Second, "test.Duplicate") {}
HOST_DEFINE_COMPONENT(Derived, "test.Derived") { t.Inherits<First>(); }
HOST_DEFINE_COMPONENT(Counted, "test.Counted") {}

namespace {

TEST(TypeRegistry, KeepsTheFirstTypeOfANameAndReportsTheSecond) {
  std::vector<std::string> errors;
  // Declared after errors, which it captures by reference, so it stops listening before the vector
  // is destroyed.
  host::ScopedLogSubscription listen([&](const std::string& message, const std::string&, host::LogType type) {
    if (type == host::LogType::Error) errors.push_back(message);
  });
  auto& registry = host::TypeRegistry::Instance();
  registry.Add<First>();
  registry.Add<First>();  // the same type again is fine
  EXPECT_TRUE(errors.empty());
  registry.Add<Second>();
  // Compares addresses, which proves that the name still leads to First's own description and was
  // not overwritten by Second.
  EXPECT_EQ(registry.Find("test.Duplicate"), &First::StaticType());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("\"test.Duplicate\" is already registered"), std::string::npos) << errors[0];
}

TEST(TypeRegistry, MethodsAndFieldsAreFoundThroughTheBase) {
  const host::ComponentType& derived = Derived::StaticType();
  const auto* ping = derived.FindMethod("Ping");
  ASSERT_NE(ping, nullptr);
  Derived d;
  // Ping was registered on First, yet the entry is called with a Derived; pings going from 0 to 1
  // shows it ran on this object.
  ping->call(d);
  EXPECT_EQ(d.pings, 1);
  EXPECT_EQ(derived.FindMethod("Pong"), nullptr);
  EXPECT_EQ(SpecialTarget::StaticType().FindField("value"), Target::StaticType().FindField("value"));
  // Inheritance works one way: a base does not see the fields of its subclass.
  EXPECT_EQ(Target::StaticType().FindField("extra"), nullptr);
}

TEST(TypeRegistry, RegisteredClassIsKnownWithoutMakingAnInstance) {
  EXPECT_EQ(Counted::StaticType().cppType, std::type_index(typeid(Counted)));
  EXPECT_EQ(Derived::StaticType().cppType, std::type_index(typeid(Derived)));
  EXPECT_EQ(host::Component().Type().cppType, std::type_index(typeid(void))) << "described by hand";

  host::TypeRegistry::Instance().Add<Counted>();
  host::Scene scene("counted", 0);
  host::SceneObject* o = host::SceneObject::CreateIn(scene, "O");
  auto* own = o->AddComponent<Counted>();
  auto* sub = o->AddComponent<CountedSubclass>();
  EXPECT_EQ(&sub->Type(), &Counted::StaticType()) << "the subclass reports its base's type";
  // Both components above ran the Counted constructor, so the count restarts here. A check or save
  // that built an instance would push the final count past 1.
  Counted::made = 0;
  EXPECT_TRUE(host::HasOwnRegistration(*own));
  EXPECT_FALSE(host::HasOwnRegistration(*sub));
  // Saving keeps the registered class and drops the subclass.
  std::string error;
  std::string text = host::WriteSceneJson(scene, error);
  EXPECT_TRUE(error.empty()) << error;
  auto loaded = host::ReadSceneJson(text, "counted.scene.json", "counted", 0, error);
  ASSERT_TRUE(loaded) << error;
  // Two components went in and one comes out, because CountedSubclass could not be restored as its
  // real class from the name it reports.
  EXPECT_EQ(loaded->GetRootObjects()[0]->GetComponents<Counted>().size(), 1u);
  EXPECT_EQ(Counted::made, 1) << "only the loaded copy was constructed";

  // Types built by hand still work out their class from their factory.
  host::ComponentType manual;
  manual.name = "test.Manual";
  manual.create = [] { return std::unique_ptr<host::Component>(new Counted()); };
  // Its real class is Reporting while manual's factory builds a Counted, so the two differ and the
  // answer must be false.
  struct Reporting : Counted {
    const host::ComponentType* type;
    const host::ComponentType& Type() const override { return *type; }
  } reporting;
  // Type() dereferences this pointer, so it has to be set before the check below.
  reporting.type = &manual;
  EXPECT_FALSE(host::HasOwnRegistration(reporting));
}

}  // namespace
