#include <gtest/gtest.h>

#include "TestTypes.h"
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

}  // namespace

HOST_DEFINE_COMPONENT(First, "test.Duplicate") { t.Method("Ping", &First::Ping); }
HOST_DEFINE_COMPONENT(Second, "test.Duplicate") {}
HOST_DEFINE_COMPONENT(Derived, "test.Derived") { t.Inherits<First>(); }

namespace {

TEST(TypeRegistry, KeepsTheFirstTypeOfANameAndReportsTheSecond) {
  std::vector<std::string> errors;
  host::ScopedLogSubscription listen([&](const std::string& message, const std::string&, host::LogType type) {
    if (type == host::LogType::Error) errors.push_back(message);
  });
  auto& registry = host::TypeRegistry::Instance();
  registry.Add<First>();
  registry.Add<First>();  // the same type again is fine
  EXPECT_TRUE(errors.empty());
  registry.Add<Second>();
  EXPECT_EQ(registry.Find("test.Duplicate"), &First::StaticType());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("\"test.Duplicate\" is already registered"), std::string::npos) << errors[0];
}

TEST(TypeRegistry, MethodsAndFieldsAreFoundThroughTheBase) {
  const host::ComponentType& derived = Derived::StaticType();
  const auto* ping = derived.FindMethod("Ping");
  ASSERT_NE(ping, nullptr);
  Derived d;
  ping->call(d);
  EXPECT_EQ(d.pings, 1);
  EXPECT_EQ(derived.FindMethod("Pong"), nullptr);
  EXPECT_EQ(SpecialTarget::StaticType().FindField("value"), Target::StaticType().FindField("value"));
  EXPECT_EQ(Target::StaticType().FindField("extra"), nullptr);
}

}  // namespace
