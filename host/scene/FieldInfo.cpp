/*
 * Converts component and record fields to and from JSON and copies them between instances. A call
 * on a component goes through ownerOf_ to the owning struct, then to the stored read_, write_ or
 * copy_ function, which for the built-in kinds ends in the field_detail helpers; a record calls
 * back into FieldInfo for its members. The FieldContext is handed down to find, name or remap
 * references, while a FieldError comes back up and gathers its location from the innermost member
 * outward. The field_detail readers assign their output only on success, except ReadRecord, which
 * fills the record in place.
 */
#include "host/scene/FieldInfo.h"

#include <charconv>
#include <cstdio>
#include <typeinfo>
#include <cstdlib>
#include <unordered_map>

#include "host/scene/ComponentType.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"

namespace host {

const char* FieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::Bool: return "bool";
    case FieldKind::Int: return "int";
    case FieldKind::Float: return "float";
    case FieldKind::Double: return "double";
    case FieldKind::String: return "string";
    case FieldKind::Vec2: return "Vec2";
    case FieldKind::Vec3: return "Vec3";
    case FieldKind::Vec4: return "Vec4";
    case FieldKind::Quat: return "Quat";
    case FieldKind::Color: return "Color";
    case FieldKind::Mat4: return "Mat4";
    case FieldKind::Enum: return "enum";
    case FieldKind::Flags: return "flags";
    case FieldKind::ObjectRef: return "object reference";
    case FieldKind::ComponentRef: return "component reference";
    case FieldKind::Record: return "record";
    case FieldKind::SharedRecord: return "shared record";
    case FieldKind::List: return "list";
    case FieldKind::Custom: return "custom";
  }
  // Reached only by a value that is no enumerator. The switch has no default, so a compiler can
  // warn when a new kind lacks a name here.
  return "unknown";
}

// Falls back to basicName when the lookup pointer for the kind is null. Lists recurse into their
// element type, so a vector of float vectors is named "list of list of float".
std::string ValueType::Name() const {
  switch (kind) {
    case FieldKind::Enum:
    case FieldKind::Flags: return enumInfo ? enumInfo->name : basicName;
    case FieldKind::Record:
    case FieldKind::SharedRecord: return recordInfo ? recordInfo().name : basicName;
    case FieldKind::ObjectRef: return "SceneObject";
    case FieldKind::ComponentRef: return componentType ? componentType().name : "Component";
    case FieldKind::List: return "list of " + (elementType ? elementType().Name() : basicName);
    default: return basicName;
  }
}

// ---- EnumInfo -------------------------------------------------------------------

const std::string* EnumInfo::NameOf(std::int64_t value) const {
  // The first declared name wins when two names share a value. The returned pointer refers into
  // `values` and is valid only while that vector is unchanged.
  for (auto& [n, v] : values)
    if (v == value) return &n;
  return nullptr;
}

// `value` is left untouched when the name is not declared.
bool EnumInfo::ValueOf(std::string_view valueName, std::int64_t& value) const {
  for (auto& [n, v] : values)
    if (n == valueName) {
      value = v;
      return true;
    }
  return false;
}

bool EnumInfo::IsDeclared(std::int64_t value) const { return NameOf(value) != nullptr; }

// Bits declared as 1, 2 and 4 give 7; ReadEnum uses this mask to refuse integers with undeclared
// bits.
std::int64_t EnumInfo::AllBits() const {
  std::int64_t bits = 0;
  for (auto& [n, v] : values) bits |= v;
  return bits;
}

const FieldInfo* RecordInfo::FindField(std::string_view fieldName) const {
  for (const FieldInfo& f : fields)
    if (f.name == fieldName) return &f;
  return nullptr;
}

// ---- FieldError -------------------------------------------------------------------

void FieldError::In(std::string_view member) {
  // Errors unwind from the inside out, so each enclosing level prepends its part. An index follows
  // a member without a dot: "[2]" inside "points" becomes "points[2]".
  if (where.empty())
    where = std::string(member);
  else if (where.front() == '[')
    where = std::string(member) + where;
  else
    where = std::string(member) + "." + where;
}

void FieldError::AtIndex(std::size_t index) {
  // Appended piece by piece: GCC 12 misreads "[" + std::string at -O3 (-Wrestrict).
  std::string part(1, '[');
  part += std::to_string(index);
  part += ']';
  // A further index joins directly and a member needs a dot: AtIndex(0) turns "[1]" into "[0][1]"
  // and "mass" into "[0].mass".
  if (where.empty() || where.front() == '[')
    where = part + where;
  else
    where = part + "." + where;
}

std::string FieldError::Describe() const { return where.empty() ? message : where + ": " + message; }

std::string JsonTypeName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "an unsupported value";
  }
}

bool HasOwnRegistration(const Component& component) {
  const ComponentType& type = component.Type();
  // typeid on a reference gives the dynamic class, so a subclass that reports its base's type
  // compares unequal here. A type without a factory yields false.
  if (type.cppType != typeid(void)) return type.create && type.cppType == typeid(component);
  // A type described by hand: one throwaway instance tells which class its factory makes.
  static std::unordered_map<const ComponentType*, const std::type_info*> made;
  // The answer is kept per type, including null when there is no factory or it makes nothing, so
  // the factory is not run again for later calls. The type_info pointer outlives the probe because
  // type_info objects last for the whole program.
  auto it = made.find(&type);
  if (it == made.end()) {
    const std::type_info* info = nullptr;
    if (type.create)
      if (std::unique_ptr<Component> probe = type.create()) info = &typeid(*probe);
    it = made.emplace(&type, info).first;
  }
  return it->second && *it->second == typeid(component);
}

// ---- Paths and contexts --------------------------------------------------------------

std::string ObjectPath(const SceneObject& object) {
  std::vector<const SceneObject*> chain;
  // The parent chain runs from the object up to the root, so the names are joined in reverse
  // below.
  for (const Transform* t = &object.transform(); t; t = t->parent()) chain.push_back(&t->sceneObject());
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += (*it)->name;
  }
  return path;
}

// The base context knows no scene, so reading any non-null reference through it fails; contexts
// that read references override this.
SceneObject* FieldContext::FindObject(const std::string& path, std::string& error) const {
  error = "references cannot be resolved here (\"" + path + "\")";
  return nullptr;
}

// Accepts an object of any scene, which suits writing a value for display.
bool FieldContext::PathOf(const SceneObject& target, std::string& path) const {
  path = ObjectPath(target);
  return true;
}

// Keeps every object that shares a path, so that FindObject can tell a missing object from an
// ambiguous one.
struct SceneFieldContext::Index {
  std::unordered_map<std::string, std::vector<SceneObject*>> byPath;
};

// Takes a snapshot of the whole scene. Objects added, renamed or moved afterwards are not
// reflected, and the index holds raw pointers, so a context should be used briefly and not across
// the deletion of objects.
SceneFieldContext::SceneFieldContext(const Scene& scene) : scene_(scene), index_(std::make_unique<Index>()) {
  scene.ForEachObject([this](SceneObject& o) {
    if (!o.IsDestroying()) index_->byPath[ObjectPath(o)].push_back(&o);
  });
}

// Defined here because Index is incomplete in the header and unique_ptr needs the full type to
// delete it.
SceneFieldContext::~SceneFieldContext() = default;

SceneObject* SceneFieldContext::FindObject(const std::string& path, std::string& error) const {
  auto it = index_->byPath.find(path);
  if (it == index_->byPath.end() || it->second.empty()) {
    error = "reference to \"" + path + "\": no such object";
    return nullptr;
  }
  if (it->second.size() > 1) {
    error = "reference to \"" + path + "\" is ambiguous: " + std::to_string(it->second.size()) +
            " objects have that path";
    return nullptr;
  }
  return it->second.front();
}

bool SceneFieldContext::PathOf(const SceneObject& target, std::string& path) const {
  // The index covers one scene and leaves out objects being destroyed, so a path to any other
  // object would not resolve on reading. Returning false makes the reference be written as null.
  if (&target.scene() != &scene_ || target.IsDestroying()) return false;
  path = ObjectPath(target);
  return true;
}

// ---- FieldInfo -------------------------------------------------------------------

namespace {
// Bounds read as written: six digits ("0.0001", "1e+07").
std::string RangeNumber(double v) {
  // The C library may print either "inf" or "infinity"; this fixes the spelling.
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// The shortest text that reads back as the same float.
std::string FloatNumber(float v) {
  char buf[32];
  // Nine significant digits always identify a float, so the loop ends with a faithful text. 0.1f
  // already matches at six digits as "0.1", while 16777216 needs eight.
  for (int precision = 6; precision <= 9; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, double(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
  return buf;
}
}  // namespace

std::string FieldRange::Describe() const {
  // Only the lower bound can be exclusive, so the closing bracket is fixed.
  return std::string(minExclusive ? "(" : "[") + RangeNumber(min) + ", " + RangeNumber(max) + "]";
}

bool FieldRange::Check(double v, FieldError& error) const {
  // NaN fails every comparison in Contains and is therefore refused, even by an unbounded range.
  if (Contains(v)) return true;
  return error.Fail(RangeNumber(v) + " is outside " + Describe());
}

// Rounds the bounds to float before comparing. 0.1f is about 0.1000000015 as a double, so a
// maximum of 0.1 would refuse it without this step. The message still shows the bounds as
// declared.
bool FieldRange::CheckFloat(float v, FieldError& error) const {
  FieldRange asFloat = *this;
  if (std::isfinite(min)) asFloat.min = double(float(min));
  if (std::isfinite(max)) asFloat.max = double(float(max));
  if (asFloat.Contains(double(v))) return true;
  return error.Fail(FloatNumber(v) + " is outside " + Describe());
}

// `owner` must be the address of the struct that declares the field: the stored function casts it
// back without a check.
bool FieldInfo::ReadAt(void* owner, const Json& value, const FieldContext& context, FieldError& error) const {
  return read_(owner, value, context, error);
}

Json FieldInfo::WriteAt(const void* owner, const FieldContext& context) const { return write_(owner, context); }

void FieldInfo::CopyAt(const void* from, void* to, const FieldContext& context) const { copy_(from, to, context); }

// ownerOf_ turns the Component pointer into the address of the declaring class, which can differ
// under multiple inheritance. It is null for record fields, so Read, Write and Copy work on
// component fields only and records use the At versions.
bool FieldInfo::Read(Component& target, const Json& value, const FieldContext& context, FieldError& error) const {
  return ReadAt(ownerOf_(&target), value, context, error);
}

Json FieldInfo::Write(const Component& source, const FieldContext& context) const {
  // ownerOf_ takes a mutable pointer; the cast is harmless because WriteAt receives the result as
  // const.
  return WriteAt(ownerOf_(const_cast<Component*>(&source)), context);
}

void FieldInfo::Copy(const Component& from, Component& to, const FieldContext& context) const {
  CopyAt(ownerOf_(const_cast<Component*>(&from)), ownerOf_(&to), context);
}

// The plain context names targets in any scene, whereas Set resolves paths in the component's own
// scene, so a reference across scenes can be shown here without being accepted back by Set.
Json FieldInfo::Get(const Component& source) const {
  FieldContext plain;  // references written with their full paths
  return Write(source, plain);
}

// Indexes the component's whole scene on each call, which costs more than a plain assignment.
// `error` is written only on failure and starts with the field name, as in "speed: 10 is outside
// [0, 1]".
bool FieldInfo::Set(Component& target, const Json& value, std::string& error) const {
  SceneFieldContext context(target.sceneObject().scene());
  FieldError e;
  if (Read(target, value, context, e)) return true;
  e.In(name);
  error = e.Describe();
  return false;
}

// ---- Basic values -------------------------------------------------------------------

namespace field_detail {

ValueType MakeBasicType(FieldKind kind, std::string name) {
  ValueType t;
  t.kind = kind;
  t.basicName = std::move(name);
  return t;
}

// Numbers are not converted: 0 and 1 are refused.
bool ReadBool(const Json& j, bool& out, FieldError& error) {
  if (!j.is_boolean()) return error.Fail("expected true or false, got " + JsonTypeName(j));
  out = j.get<bool>();
  return true;
}

// Expects min to be at most 0 and max to fit in int64, as the limits of a signed type do; the
// unsigned branch relies on both, since it skips the min test and casts to int64. For an int8
// field, 200 fails against 127 and -129 fails against -128.
bool ReadInteger(const Json& j, std::int64_t min, std::uint64_t max, std::int64_t& out, FieldError& error) {
  std::string range = "[" + std::to_string(min) + ", " + std::to_string(max) + "]";
  // Must come before the is_number_integer test, which is also true for unsigned values; reading a
  // huge one as int64 would wrap.
  if (j.is_number_unsigned()) {
    std::uint64_t u = j.get<std::uint64_t>();
    if (u > max) return error.Fail("integer " + std::to_string(u) + " is outside " + range);
    out = std::int64_t(u);
    return true;
  }
  if (j.is_number_integer()) {
    std::int64_t v = j.get<std::int64_t>();
    // The v >= 0 test guards the cast: -1 as uint64 would exceed any max. The upper bound still
    // matters here because a Json built in code from a signed integer stays signed even when
    // positive.
    if (v < min || (v >= 0 && std::uint64_t(v) > max))
      return error.Fail("integer " + std::to_string(v) + " is outside " + range);
    out = v;
    return true;
  }
  return error.Fail("expected an integer, got " + JsonTypeName(j));
}

// Separate from ReadInteger because a uint64 field can hold values above the int64 maximum.
bool ReadUnsigned(const Json& j, std::uint64_t max, std::uint64_t& out, FieldError& error) {
  std::string range = "[0, " + std::to_string(max) + "]";
  if (j.is_number_unsigned()) {
    std::uint64_t u = j.get<std::uint64_t>();
    if (u > max) return error.Fail("integer " + std::to_string(u) + " is outside " + range);
    out = u;
    return true;
  }
  if (j.is_number_integer())  // negative (non-negative integers parse as unsigned)
    return error.Fail("integer " + std::to_string(j.get<std::int64_t>()) + " is outside " + range);
  return error.Fail("expected an integer, got " + JsonTypeName(j));
}

bool ReadDouble(const Json& j, double& out, FieldError& error) {
  // Integers count as numbers, so 1 is accepted for 1.0.
  if (!j.is_number()) return error.Fail("expected a number, got " + JsonTypeName(j));
  double d = j.get<double>();
  // JSON text cannot spell infinity or NaN, but a Json value built in code can hold them.
  if (!std::isfinite(d)) return error.Fail("number is not finite");
  out = d;
  return true;
}

bool ReadFloat(const Json& j, float& out, FieldError& error) {
  double d = 0;
  if (!ReadDouble(j, d, error)) return false;
  // The largest float's shortest text (3.4028235e38) lies just above it as a
  // double: accept every value that rounds to a finite float, so that
  // written fields (unbounded stops) read back.
  constexpr double kRoundsToInfinity = 3.4028235677973366e38;  // largest float + half its spacing
  // The limit itself is refused because a tie rounds to the even neighbour, which is infinity.
  // 3.4028235e38 passes and becomes the largest float; 3.5e38 fails.
  if (std::fabs(d) >= kRoundsToInfinity) return error.Fail("number " + j.dump() + " is too large for a float");
  out = float(d);
  return true;
}

bool ReadString(const Json& j, std::string& out, FieldError& error) {
  if (!j.is_string()) return error.Fail("expected a string, got " + JsonTypeName(j));
  out = j.get<std::string>();
  return true;
}

// `out` must point at `count` floats lying one after another, as with &v.x of a vector, and
// `count` may not exceed the 16 slots of tmp.
bool ReadFloats(const Json& j, float* out, int count, FieldError& error) {
  if (!j.is_array() || j.size() != std::size_t(count))
    return error.Fail("expected an array of " + std::to_string(count) + " numbers, got " +
                      (j.is_array() ? "an array of " + std::to_string(j.size()) : JsonTypeName(j)));
  // Values are collected here first, so a bad third number does not leave the first two already
  // stored in `out`.
  float tmp[16];
  for (int i = 0; i < count; ++i) {
    if (!ReadFloat(j[std::size_t(i)], tmp[i], error)) {
      error.AtIndex(std::size_t(i));
      return false;
    }
  }
  for (int i = 0; i < count; ++i) out[i] = tmp[i];
  return true;
}

// Three numbers set alpha to 1 whatever it was before. Anything that is not an array falls through
// to ReadFloats, whose message then asks for 4 numbers.
bool ReadColor(const Json& j, Color& out, FieldError& error) {
  if (j.is_array() && j.size() == 3) {
    Color c;
    if (!ReadFloats(j, &c.r, 3, error)) return false;
    c.a = 1.0f;
    out = c;
    return true;
  }
  if (j.is_array() && j.size() != 4)
    return error.Fail("expected an array of 3 or 4 numbers, got an array of " + std::to_string(j.size()));
  return ReadFloats(j, &out.r, 4, error);
}

bool ReadMat4(const Json& j, Mat4& out, FieldError& error) {
  if (!j.is_array() || j.size() != 4)
    return error.Fail("expected 4 rows of 4 numbers, got " +
                      (j.is_array() ? "an array of " + std::to_string(j.size()) : JsonTypeName(j)));
  Mat4 m;
  for (int r = 0; r < 4; ++r) {
    // ReadFloats has already noted the column, if one was at fault, and the row is put before it:
    // a bad number in row 2, column 1 is reported at "[2][1]". A row of the wrong length is
    // reported at "[2]" alone.
    if (!ReadFloats(j[std::size_t(r)], m.m[r], 4, error)) {
      error.AtIndex(std::size_t(r));
      return false;
    }
  }
  out = m;
  return true;
}

// Widening 0.1f directly would write 0.10000000149011612; going through its shortest text "0.1"
// writes 0.1, which still reads back as the same float.
Json WriteFloat(float f) {
  // The shortest decimal form of the float, as a double that reads back as the
  // same float (falling back to the exact value should double rounding differ).
  char buf[32];
  // to_chars adds no terminator, so one is stored at res.ptr before strtod reads the buffer. A
  // float's shortest form is far below 32 characters.
  auto res = std::to_chars(buf, buf + sizeof buf, f);
  *res.ptr = '\0';
  double d = std::strtod(buf, nullptr);
  if (float(d) != f) d = double(f);
  return Json(d);
}

Json WriteFloats(const float* values, int count) {
  Json out = Json::array();
  for (int i = 0; i < count; ++i) out.push_back(WriteFloat(values[i]));
  return out;
}

Json WriteMat4(const Mat4& m) {
  Json out = Json::array();
  for (int r = 0; r < 4; ++r) out.push_back(WriteFloats(m.m[r], 4));
  return out;
}

// ---- Enums -------------------------------------------------------------------

static std::string EnumNameList(const EnumInfo& info) {
  std::string names;
  for (auto& [n, v] : info.values) names += (names.empty() ? "" : ", ") + n;
  return names;
}

// Both sorts of enum accept an integer. Otherwise a plain enum takes one name and a flags enum
// takes an array of names; a lone string is refused for flags, and an empty array means 0.
bool ReadEnum(const Json& j, const EnumInfo& info, std::int64_t& out, FieldError& error) {
  if (j.is_number_integer()) {
    // An unsigned value above the int64 maximum would wrap to a negative one, so it is marked as
    // refused and v gets a placeholder.
    bool huge = j.is_number_unsigned() && j.get<std::uint64_t>() > std::uint64_t(INT64_MAX);
    std::int64_t v = huge ? 0 : j.get<std::int64_t>();
    // With flags 1, 2 and 4 the mask is 7: 5 passes and 8 has an unknown bit. Zero passes for
    // flags even without a name, while a plain enum needs an exact declared value.
    bool ok = !huge && (info.flags ? (v >= 0 && (v & ~info.AllBits()) == 0) : info.IsDeclared(v));
    if (!ok) return error.Fail(j.dump() + " is not a value of " + info.name + (info.flags ? " (unknown bits)" : ""));
    out = v;
    return true;
  }
  if (!info.flags) {
    if (!j.is_string()) return error.Fail("expected a name of " + info.name + " or an integer, got " + JsonTypeName(j));
    std::int64_t v = 0;
    if (!info.ValueOf(j.get<std::string>(), v))
      return error.Fail("\"" + j.get<std::string>() + "\" is not a value of " + info.name + " (" +
                        EnumNameList(info) + ")");
    out = v;
    return true;
  }
  if (!j.is_array())
    return error.Fail("expected a list of " + info.name + " names or an integer, got " + JsonTypeName(j));
  std::int64_t bits = 0;
  for (std::size_t i = 0; i < j.size(); ++i) {
    std::int64_t v = 0;
    if (!j[i].is_string() || !info.ValueOf(j[i].get<std::string>(), v)) {
      error.AtIndex(i);
      return error.Fail((j[i].is_string() ? "\"" + j[i].get<std::string>() + "\"" : JsonTypeName(j[i])) +
                        " is not a name of " + info.name + " (" + EnumNameList(info) + ")");
    }
    // Repeated names do no harm, and a name declared for several bits adds them all.
    bits |= v;
  }
  out = bits;
  return true;
}

Json WriteEnum(std::int64_t value, const EnumInfo& info) {
  if (!info.flags) {
    // A value without a name is written as its number, so that it is not lost from the output.
    const std::string* n = info.NameOf(value);
    return n ? Json(*n) : Json(value);
  }
  // An exact match comes first, so a named combination, or a named zero, is written as that one
  // name instead of being split.
  if (const std::string* n = info.NameOf(value)) return Json::array({*n});
  // Decompose into single-bit names; bits without a name make it an integer.
  Json names = Json::array();
  std::int64_t covered = 0;
  for (auto& [n, v] : info.values) {
    // v & (v - 1) is zero only for a single bit, and the `covered` test skips a second name for
    // the same bit. With A=1, B=2 and C=4, the value 5 gives ["A", "C"].
    if (v != 0 && (v & (v - 1)) == 0 && (value & v) == v && (covered & v) == 0) {
      names.push_back(n);
      covered |= v;
    }
  }
  // With the same names, 13 covers only 5, so the integer 13 is written and bit 8 survives. An
  // unnamed 0 covers everything and gives an empty array.
  if (covered != value) return Json(value);
  return names;
}

// ---- References -------------------------------------------------------------------

static bool ParseRefObject(const Json& j, bool component, std::string& path, const Json*& type, const Json*& index,
                           FieldError& error) {
  // On success `type` and `index` point into `j`, or are null when the key is absent, so `j` must
  // outlive their use. Unknown keys are refused so that a misspelled one is not silently ignored;
  // for object references "component" and "index" count as unknown too.
  if (!j.is_object())
    return error.Fail(std::string("expected null or {\"ref\": \"path\"") + (component ? ", \"component\": \"TYPE\"" : "") +
                      "}, got " + JsonTypeName(j));
  type = nullptr;
  index = nullptr;
  const Json* ref = nullptr;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() == "ref")
      ref = &it.value();
    else if (component && it.key() == "component")
      type = &it.value();
    else if (component && it.key() == "index")
      index = &it.value();
    else
      return error.Fail("unknown key \"" + it.key() + "\" in a reference");
  }
  if (!ref) return error.Fail("reference without \"ref\"");
  if (!ref->is_string()) return error.Fail("\"ref\" must be a path string, got " + JsonTypeName(*ref));
  if (type && !type->is_string()) return error.Fail("\"component\" must be a type name, got " + JsonTypeName(*type));
  // Only the JSON type is checked here; ReadComponentRef checks the range once it knows how many
  // components match.
  if (index && !index->is_number_integer())
    return error.Fail("\"index\" must be an integer, got " + JsonTypeName(*index));
  path = ref->get<std::string>();
  return true;
}

bool ReadObjectRef(const Json& j, const FieldContext& context, Ref<SceneObject>& out, FieldError& error) {
  // Null clears the reference and succeeds, whereas a path that cannot be resolved is an error and
  // leaves `out` as it was.
  if (j.is_null()) {
    out.reset();
    return true;
  }
  std::string path;
  const Json* type;
  const Json* index;
  if (!ParseRefObject(j, false, path, type, index, error)) return false;
  std::string why;
  SceneObject* target = context.FindObject(path, why);
  if (!target) return error.Fail(why);
  out.reset(target);
  return true;
}

Json WriteObjectRef(const Ref<SceneObject>& ref, const FieldContext& context) {
  std::string path;
  // A target the context declines to name, such as one in another scene under SceneFieldContext,
  // becomes null and not an error.
  if (!ref || !context.PathOf(*ref.get(), path)) return Json(nullptr);
  Json out = Json::object();
  out["ref"] = path;
  return out;
}

void CopyObjectRef(const Ref<SceneObject>& from, Ref<SceneObject>& to, const FieldContext& context) {
  SceneObject* p = from.get();
  // Remap lets a copy point at the clone of its target; the base context returns the same target.
  // The cast yields null when the result is null or not a SceneObject.
  to.reset(p ? dynamic_cast<SceneObject*>(context.Remap(p)) : nullptr);
}

// Follows the registered `base` links, not C++ inheritance, so a base class counts only if the
// type was registered as inheriting from it.
static bool IsOfType(const Component& c, std::string_view typeName) {
  for (const ComponentType* t = &c.Type(); t; t = t->base)
    if (t->name == typeName) return true;
  return false;
}

// Components of `object` a reference with this type name (or none) can mean, in order.
static std::vector<Component*> Candidates(const SceneObject& object, const std::string* typeName,
                                          bool (*accepts)(const Component&)) {
  // Results keep the order of the object's component list. Reading and writing both count "index"
  // in this list, so changing the filter or the order changes what saved indexes mean.
  std::vector<Component*> out;
  for (auto& c : object.components())
    if (!c->IsDestroying() && accepts(*c) && (!typeName || IsOfType(*c, *typeName))) out.push_back(c.get());
  return out;
}

// Finds the object first, then narrows its components by the field's C++ type and the optional
// type name, and finally picks by index or requires a single match.
bool ReadComponentRef(const Json& j, const FieldContext& context, bool (*accepts)(const Component&), Component*& out,
                      FieldError& error) {
  if (j.is_null()) {
    out = nullptr;
    return true;
  }
  std::string path;
  const Json* type;
  const Json* index;
  if (!ParseRefObject(j, true, path, type, index, error)) return false;
  std::string why;
  SceneObject* target = context.FindObject(path, why);
  if (!target) return error.Fail(why);
  std::string typeName = type ? type->get<std::string>() : std::string();
  // Checked before the search so that a misspelled type name is reported as unknown and not as
  // missing from the object.
  if (type && !TypeRegistry::Instance().Find(typeName))
    return error.Fail("reference to \"" + path + "\": unknown component type \"" + typeName + "\"");
  std::vector<Component*> found = Candidates(*target, type ? &typeName : nullptr, accepts);
  std::string what = type ? "component \"" + typeName + "\"" : "component of the field's type";
  if (found.empty()) return error.Fail("reference to \"" + path + "\": the object has no " + what);
  if (index) {
    // An index too large for int64 is mapped to -1, so the range test below refuses it instead of
    // seeing a wrapped number.
    std::int64_t i = index->is_number_unsigned() && index->get<std::uint64_t>() > std::uint64_t(INT64_MAX)
                         ? -1
                         : index->get<std::int64_t>();
    if (i < 0 || std::uint64_t(i) >= found.size())
      return error.Fail("reference to \"" + path + "\": index " + index->dump() + " is out of range, the object has " +
                        std::to_string(found.size()) + " matching component(s)");
    out = found[std::size_t(i)];
    return true;
  }
  if (found.size() > 1)
    return error.Fail("reference to \"" + path + "\" is ambiguous: the object has " + std::to_string(found.size()) +
                      " matching components; add \"index\"");
  out = found.front();
  return true;
}

Json WriteComponentRef(const Component* target, const char* defaultTypeName, bool (*accepts)(const Component&),
                       const FieldContext& context) {
  std::string path;
  if (!target || target->IsDestroying() || !context.PathOf(target->sceneObject(), path)) return Json(nullptr);
  Json out = Json::object();
  out["ref"] = path;
  const std::string& typeName = target->Type().name;
  // The type name is left out when the target's type is exactly the field's own; a subclass is
  // named.
  bool named = !defaultTypeName || typeName != defaultTypeName;
  if (named) out["component"] = typeName;
  // Filters just as ReadComponentRef will for this output, so the index counts in the same list.
  // If a field of type Base sees one Base and one Derived registered as inheriting from it, the
  // Derived target is named and unique, while the Base target is unnamed and needs an index.
  std::vector<Component*> found = Candidates(target->sceneObject(), named ? &typeName : nullptr, accepts);
  if (found.size() > 1) {
    for (std::size_t i = 0; i < found.size(); ++i)
      if (found[i] == target) out["index"] = i;
  }
  return out;
}

Component* RemapComponent(Component* target, const FieldContext& context) {
  // Gives null when the remapped object is null or not a component; the caller then clears the
  // copied reference.
  return dynamic_cast<Component*>(context.Remap(target));
}

// ---- Records -------------------------------------------------------------------

bool ReadRecord(const Json& j, const RecordInfo& info, void* record, const FieldContext& context, FieldError& error) {
  if (!j.is_object()) return error.Fail("expected an object (" + info.name + "), got " + JsonTypeName(j));
  // Goes through the keys present in the JSON, so members that are absent keep their values.
  // Members read before a failure stay changed, which is why callers that must keep the old record
  // pass a copy.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const FieldInfo* f = info.FindField(it.key());
    if (!f) {
      // Starts the location afresh at the unknown key; enclosing levels then prepend their own
      // names, giving for example "autoDisable.speed".
      error.where.clear();
      error.In(it.key());
      return error.Fail("unknown field of " + info.name);
    }
    if (!f->ReadAt(record, it.value(), context, error)) {
      error.In(f->name);
      return false;
    }
  }
  return true;
}

Json WriteRecord(const RecordInfo& info, const void* record, const FieldContext& context) {
  Json out = Json::object();
  // Every field is written, including those that still hold their defaults.
  for (const FieldInfo& f : info.fields) out[f.name] = f.WriteAt(record, context);
  return out;
}

void CopyRecord(const RecordInfo& info, const void* from, void* to, const FieldContext& context) {
  // Copies member by member so that nested references pass through the context's Remap; assigning
  // the whole struct would leave them pointing at the original targets.
  for (const FieldInfo& f : info.fields) f.CopyAt(from, to, context);
}

}  // namespace field_detail
}  // namespace host
