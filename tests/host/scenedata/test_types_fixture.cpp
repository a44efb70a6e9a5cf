/*
 * Binds members of the test records and components to the text names the host finds them by, and
 * puts the three component types into the shared type registry. A string here and the member
 * beside it must be changed together, since scene text and lookups use the string. The Sink
 * counters are static, so their values carry over from one test to the next.
 */
#include "TestTypes.h"

namespace scenedata_test {

HOST_DEFINE_RECORD(Settings) {
  r.Field("enabled", &Settings::enabled);
  r.Field("steps", &Settings::steps);
  r.Field("threshold", &Settings::threshold);
  r.Field("samples", &Settings::samples);
  r.Field("watch", &Settings::watch);
}

HOST_DEFINE_RECORD(Point) {
  r.Field("at", &Point::at);
  r.Field("mode", &Point::mode);
}

HOST_DEFINE_COMPONENT(Target, "test.Target") { t.Field("value", &Target::value); }

HOST_DEFINE_COMPONENT(SpecialTarget, "test.SpecialTarget") {
  // Lookups on SpecialTarget fall through to Target's fields, so "value" is not listed again here.
  t.Inherits<Target>();
  t.Field("extra", &SpecialTarget::extra);
}

int Sink::createdCount = 0;
int Sink::destroyedCount = 0;

void Sink::OnCreate() {
  ++createdCount;
  // Keeps the value count had at this call, which tells whether the field was filled before or
  // after creation.
  countSeenOnCreate = count;
}

HOST_DEFINE_COMPONENT(Sink, "test.Sink") {
  t.Field("flag", &Sink::flag);
  t.Field("count", &Sink::count);
  t.Field("small", &Sink::small);
  t.Field("speed", &Sink::speed);
  t.Field("precise", &Sink::precise);
  t.Field("label", &Sink::label);
  t.Field("v2", &Sink::v2);
  t.Field("v3", &Sink::v3);
  t.Field("v4", &Sink::v4);
  t.Field("q", &Sink::q);
  t.Field("color", &Sink::color);
  t.Field("matrix", &Sink::matrix);
  t.Field("mode", &Sink::mode);
  t.Field("bits", &Sink::bits);
  t.Field("object", &Sink::object);
  t.Field("target", &Sink::target);
  t.Field("anyComponent", &Sink::anyComponent);
  t.Field("settings", &Sink::settings);
  t.Field("shared", &Sink::shared);
  t.Field("ints", &Sink::ints);
  t.Field("points", &Sink::points);
  t.Field("targets", &Sink::targets);
  t.Field("modes", &Sink::modes);
}

void RegisterTestTypes() {
  auto& registry = host::TypeRegistry::Instance();
  registry.Add<Target>();
  registry.Add<SpecialTarget>();
  registry.Add<Sink>();
}

}  // namespace scenedata_test
