#pragma once
// Field tables: how a registered component's (or record's) public field is read
// from a scene file, written back, copied into a clone and shown in an inspector.
//
// The kind of a field follows the C++ type of the member through FieldTraits<M>:
//   bool, integers, float, double, std::string, Vec2, Vec3, Vec4, Quat, Color, Mat4,
//   enums and flag enums with declared names (HOST_ENUM / HOST_FLAGS),
//   Ref<SceneObject> and Ref<SomeComponent>,
//   records (structs with their own field list, HOST_RECORD), by value or held
//   by std::shared_ptr,
//   std::vector of any of these.
// Another layer adds a kind by specialising FieldTraits for its type (see the
// "Traits" section below for what a specialisation provides).
#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/math/Color.h"
#include "host/math/Mat4.h"
#include "host/scene/Ref.h"

namespace host {

// Keeps keys in insertion order, so written scene files read in declaration order.
using Json = nlohmann::ordered_json;

class Object;
class Component;
class ComponentType;
class SceneObject;
class Scene;

enum class FieldKind {
  Bool,
  Int,
  Float,
  Double,
  String,
  Vec2,
  Vec3,
  Vec4,
  Quat,
  Color,
  Mat4,
  Enum,
  Flags,
  ObjectRef,
  ComponentRef,
  Record,
  SharedRecord,  // a record held by std::shared_ptr; may be null
  List,
  Custom,        // a kind added by another layer
};
const char* FieldKindName(FieldKind kind);

// Declared names of an enum (or of the bits of a flags enum).
struct EnumInfo {
  std::string name;
  bool flags = false;
  std::vector<std::pair<std::string, std::int64_t>> values;  // in declaration order

  const std::string* NameOf(std::int64_t value) const;
  bool ValueOf(std::string_view valueName, std::int64_t& value) const;
  bool IsDeclared(std::int64_t value) const;
  std::int64_t AllBits() const;  // union of every declared value (flags)
};

class FieldInfo;

// Field list of a record type.
struct RecordInfo {
  std::string name;
  std::vector<FieldInfo> fields;
  const FieldInfo* FindField(std::string_view fieldName) const;
};

// What a field holds, for inspectors and error messages. Records, list elements
// and referenced types are looked up on use, so a type may refer to itself.
struct ValueType {
  FieldKind kind = FieldKind::Custom;
  std::string basicName;                               // plain kinds: "float", "Vec3", ...
  const EnumInfo* enumInfo = nullptr;                  // Enum, Flags
  const RecordInfo& (*recordInfo)() = nullptr;         // Record, SharedRecord
  const ValueType& (*elementType)() = nullptr;         // List
  const ComponentType& (*componentType)() = nullptr;   // ComponentRef to a registered type

  const RecordInfo* record() const { return recordInfo ? &recordInfo() : nullptr; }
  const ValueType* element() const { return elementType ? &elementType() : nullptr; }
  const ComponentType* referencedType() const { return componentType ? &componentType() : nullptr; }
  // "float", "Vec3", the enum or record name, the referenced component type
  // ("Component" for any), "SceneObject", "list of ...".
  std::string Name() const;
};

// Where inside a field a problem is ("autoDisable.idle_steps", "points[2]") and what it is.
struct FieldError {
  std::string where;
  std::string message;

  bool Fail(std::string text) {
    message = std::move(text);
    return false;
  }
  // Prepends an enclosing member: In("mass") turns "cog" into "mass.cog".
  void In(std::string_view member);
  void AtIndex(std::size_t index);
  std::string Describe() const;  // "where: message", or the message alone
};

// Values a numeric field (or every component of a vector field) may take.
// Values outside are refused when a scene is read and when an inspector or
// tool sets the field, with the range in the message: a damping of 10 or a
// step of 1e30 is a mistake, never something to simulate.
struct FieldRange {
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  bool minExclusive = false;  // (min, max] instead of [min, max]

  bool Contains(double v) const { return (minExclusive ? v > min : v >= min) && v <= max; }
  std::string Describe() const;  // "[0, 1]", "(0, 100000]"
  // "10 is outside [0, 1]"; false when v is outside. For a float value the
  // bounds are compared as floats hold them (0.0001 is in [0.0001, 1]).
  bool Check(double v, FieldError& error) const;
  bool CheckFloat(float v, FieldError& error) const;
};
// [min, max]
inline FieldRange InRange(double min, double max) { return FieldRange{min, max, false}; }
// (0, max]: sizes, scales, step lengths.
inline FieldRange PositiveUpTo(double max) { return FieldRange{0.0, max, true}; }
// At most max in magnitude: [-max, max].
inline FieldRange MagnitudeUpTo(double max) { return FieldRange{-max, max, false}; }

// Environment of a read, write or copy: how references are found, named and remapped.
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  // Reading: the object a reference path names, or null with `error` set.
  virtual SceneObject* FindObject(const std::string& path, std::string& error) const;
  // Writing: the path to store for a referenced object; false writes null.
  virtual bool PathOf(const SceneObject& target, std::string& path) const;
  // Copying: the object or component a copied reference should point at.
  virtual Object* Remap(Object* target) const { return target; }

  // Folder that {"asset": PATH} fields are relative to: the scene file's
  // folder; empty means the current directory (see AssetRef.h).
  std::string assetFolder;
};

// Resolves paths in one scene (duplicates are refused as ambiguous) and writes
// references to objects of that scene only.
class SceneFieldContext : public FieldContext {
 public:
  explicit SceneFieldContext(const Scene& scene);
  ~SceneFieldContext() override;
  SceneObject* FindObject(const std::string& path, std::string& error) const override;
  bool PathOf(const SceneObject& target, std::string& path) const override;

 private:
  struct Index;
  const Scene& scene_;
  std::unique_ptr<Index> index_;
};

// True when the component's class registered its own type, so that its type's
// factory makes the same class (a subclass without HOST_COMPONENT reports its
// base's type and can be neither saved nor cloned faithfully).
bool HasOwnRegistration(const Component& component);

// The full path of an object: the names of its ancestors and its own, joined by "/".
std::string ObjectPath(const SceneObject& object);

// Describes a JSON value in an error message ("a string", "an array").
std::string JsonTypeName(const Json& value);

// One field of a component type or of a record type.
class FieldInfo {
 public:
  std::string name;
  std::optional<FieldRange> range;  // numeric fields with bounds
  const ValueType& type() const { return *type_; }
  FieldKind kind() const { return type_->kind; }

  // On a component of the type that owns the field. Read leaves the field
  // unchanged when it fails.
  bool Read(Component& target, const Json& value, const FieldContext& context, FieldError& error) const;
  Json Write(const Component& source, const FieldContext& context) const;
  void Copy(const Component& from, Component& to, const FieldContext& context) const;

  // Inspector access: the value as JSON, and setting it from JSON (references
  // resolved in the component's scene). Set returns false with `error` on bad input.
  Json Get(const Component& source) const;
  bool Set(Component& target, const Json& value, std::string& error) const;

  // The same on the address of the owning struct (records).
  bool ReadAt(void* owner, const Json& value, const FieldContext& context, FieldError& error) const;
  Json WriteAt(const void* owner, const FieldContext& context) const;
  void CopyAt(const void* from, void* to, const FieldContext& context) const;

  // Set up by MakeField and RecordBuilder::Field.
  const ValueType* type_ = nullptr;
  void* (*ownerOf_)(Component*) = nullptr;  // component to owning struct; null for record fields
  std::function<bool(void*, const Json&, const FieldContext&, FieldError&)> read_;
  std::function<Json(const void*, const FieldContext&)> write_;
  std::function<void(const void*, void*, const FieldContext&)> copy_;
};

// ---- Traits -----------------------------------------------------------------
//
// FieldTraits<V> provides, for a value type V:
//   static const ValueType& Type();
//   static bool Read(const Json&, V&, const FieldContext&, FieldError&);
//   static Json Write(const V&, const FieldContext&);
//   static void Copy(const V& from, V& to, const FieldContext&);   // remaps references
// Read may assume `value` holds the field's current (or default) value. A kind
// of another layer usually reports FieldKind::Custom with
// field_detail::MakeBasicType(FieldKind::Custom, "MeshAsset") as its Type().

template <class V, class = void>
struct FieldTraits {
  static_assert(sizeof(V) == 0,
                "this member type has no field kind: declare its names (HOST_ENUM), its fields "
                "(HOST_RECORD) or specialise host::FieldTraits for it");
};

template <class V>
const ValueType& ValueTypeOf() {
  return FieldTraits<V>::Type();
}

namespace field_detail {

ValueType MakeBasicType(FieldKind kind, std::string name);
bool ReadBool(const Json& j, bool& out, FieldError& error);
bool ReadInteger(const Json& j, std::int64_t min, std::uint64_t max, std::int64_t& out, FieldError& error);
bool ReadUnsigned(const Json& j, std::uint64_t max, std::uint64_t& out, FieldError& error);
bool ReadDouble(const Json& j, double& out, FieldError& error);
bool ReadFloat(const Json& j, float& out, FieldError& error);
bool ReadString(const Json& j, std::string& out, FieldError& error);
bool ReadFloats(const Json& j, float* out, int count, FieldError& error);  // exact-length array
bool ReadColor(const Json& j, Color& out, FieldError& error);             // 3 or 4 numbers
bool ReadMat4(const Json& j, Mat4& out, FieldError& error);               // 4 rows of 4
Json WriteFloat(float f);  // shortest text that reads back as the same float
Json WriteFloats(const float* values, int count);
Json WriteMat4(const Mat4& m);

bool ReadEnum(const Json& j, const EnumInfo& info, std::int64_t& out, FieldError& error);
Json WriteEnum(std::int64_t value, const EnumInfo& info);

// References. A component reference picks, on the named object, the components
// accepted by `accepts` whose type is `typeName` or derives from it (any type
// when no "component" is given); "index" chooses among several.
bool ReadObjectRef(const Json& j, const FieldContext& context, Ref<SceneObject>& out, FieldError& error);
Json WriteObjectRef(const Ref<SceneObject>& ref, const FieldContext& context);
void CopyObjectRef(const Ref<SceneObject>& from, Ref<SceneObject>& to, const FieldContext& context);
bool ReadComponentRef(const Json& j, const FieldContext& context, bool (*accepts)(const Component&),
                      Component*& out, FieldError& error);
Json WriteComponentRef(const Component* target, const char* defaultTypeName, bool (*accepts)(const Component&),
                       const FieldContext& context);
Component* RemapComponent(Component* target, const FieldContext& context);

bool ReadRecord(const Json& j, const RecordInfo& info, void* record, const FieldContext& context, FieldError& error);
Json WriteRecord(const RecordInfo& info, const void* record, const FieldContext& context);
void CopyRecord(const RecordInfo& info, const void* from, void* to, const FieldContext& context);

template <class V>
void CopyPlain(const V& from, V& to, const FieldContext&) {
  to = from;
}

template <class T>
concept HasStaticType = requires { T::StaticType(); };

}  // namespace field_detail

// Plain value kinds.
#define HOST_BASIC_FIELD_TRAITS(CppType, Kind, TypeName, ReadExpr, WriteExpr)   \
  template <>                                                                   \
  struct FieldTraits<CppType> {                                                 \
    static const ValueType& Type() {                                            \
      static const ValueType t = field_detail::MakeBasicType(FieldKind::Kind, TypeName); \
      return t;                                                                 \
    }                                                                           \
    static bool Read(const Json& j, CppType& v, const FieldContext&, FieldError& e) { return ReadExpr; } \
    static Json Write(const CppType& v, const FieldContext&) { return WriteExpr; } \
    static void Copy(const CppType& from, CppType& to, const FieldContext&) { to = from; } \
  };

HOST_BASIC_FIELD_TRAITS(bool, Bool, "bool", field_detail::ReadBool(j, v, e), Json(v))
HOST_BASIC_FIELD_TRAITS(float, Float, "float", field_detail::ReadFloat(j, v, e), field_detail::WriteFloat(v))
HOST_BASIC_FIELD_TRAITS(double, Double, "double", field_detail::ReadDouble(j, v, e), Json(v))
HOST_BASIC_FIELD_TRAITS(std::string, String, "string", field_detail::ReadString(j, v, e), Json(v))
HOST_BASIC_FIELD_TRAITS(Vec2, Vec2, "Vec2", field_detail::ReadFloats(j, &v.x, 2, e), field_detail::WriteFloats(&v.x, 2))
HOST_BASIC_FIELD_TRAITS(Vec3, Vec3, "Vec3", field_detail::ReadFloats(j, &v.x, 3, e), field_detail::WriteFloats(&v.x, 3))
HOST_BASIC_FIELD_TRAITS(Vec4, Vec4, "Vec4", field_detail::ReadFloats(j, &v.x, 4, e), field_detail::WriteFloats(&v.x, 4))
HOST_BASIC_FIELD_TRAITS(Quat, Quat, "Quat", field_detail::ReadFloats(j, &v.x, 4, e), field_detail::WriteFloats(&v.x, 4))
HOST_BASIC_FIELD_TRAITS(Color, Color, "Color", field_detail::ReadColor(j, v, e), field_detail::WriteFloats(&v.r, 4))
HOST_BASIC_FIELD_TRAITS(Mat4, Mat4, "Mat4", field_detail::ReadMat4(j, v, e), field_detail::WriteMat4(v))
#undef HOST_BASIC_FIELD_TRAITS

// Integers of any width, range-checked.
template <class I>
struct FieldTraits<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
  static const ValueType& Type() {
    static const ValueType t = field_detail::MakeBasicType(
        FieldKind::Int, std::string(std::is_signed_v<I> ? "int" : "uint") + std::to_string(8 * sizeof(I)));
    return t;
  }
  static bool Read(const Json& j, I& v, const FieldContext&, FieldError& e) {
    if constexpr (std::is_signed_v<I>) {
      std::int64_t x = 0;
      if (!field_detail::ReadInteger(j, std::numeric_limits<I>::min(), std::uint64_t(std::numeric_limits<I>::max()),
                                     x, e))
        return false;
      v = I(x);
    } else {
      std::uint64_t x = 0;
      if (!field_detail::ReadUnsigned(j, std::numeric_limits<I>::max(), x, e)) return false;
      v = I(x);
    }
    return true;
  }
  static Json Write(const I& v, const FieldContext&) { return Json(v); }
  static void Copy(const I& from, I& to, const FieldContext&) { to = from; }
};

// ---- Enums --------------------------------------------------------------------
//
// Names of an enum are declared next to it, at namespace scope (found by
// argument-dependent lookup, so any namespace works):
//   enum class ComputeMode { ValueIsDensity, ValueIsFinalMass, DoNotCompute };
//   HOST_ENUM(ComputeMode, ValueIsDensity, ValueIsFinalMass, DoNotCompute)
// A flags enum (JSON: list of names, or an integer) uses HOST_FLAGS the same way.
// For names that differ from the enumerators, define the lookup function yourself:
//   inline const host::EnumInfo& HostEnumInfo(MyEnum*) {
//     static const host::EnumInfo info = host::MakeEnumInfo<MyEnum>("MyEnum", false, {{"A b", MyEnum::A}});
//     return info; }

template <class E>
EnumInfo MakeEnumInfo(std::string name, bool flags, std::initializer_list<std::pair<const char*, E>> values) {
  EnumInfo info;
  info.name = std::move(name);
  info.flags = flags;
  for (auto& [n, v] : values) info.values.emplace_back(n, std::int64_t(v));
  return info;
}

namespace field_detail {
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E* p) {
  { HostEnumInfo(p) } -> std::same_as<const EnumInfo&>;
};
}  // namespace field_detail

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  static_assert(field_detail::NamedEnum<E>, "declare this enum's names with HOST_ENUM or HOST_FLAGS");
  static const EnumInfo& Info() { return HostEnumInfo(static_cast<E*>(nullptr)); }
  static const ValueType& Type() {
    static const ValueType t = [] {
      ValueType v;
      v.kind = Info().flags ? FieldKind::Flags : FieldKind::Enum;
      v.enumInfo = &Info();
      return v;
    }();
    return t;
  }
  static bool Read(const Json& j, E& v, const FieldContext&, FieldError& e) {
    std::int64_t x = 0;
    if (!field_detail::ReadEnum(j, Info(), x, e)) return false;
    v = E(x);
    return true;
  }
  static Json Write(const E& v, const FieldContext&) { return field_detail::WriteEnum(std::int64_t(v), Info()); }
  static void Copy(const E& from, E& to, const FieldContext&) { to = from; }
};

#define HOST_ENUM_PARENS ()
#define HOST_ENUM_EXPAND(...) HOST_ENUM_EXPAND3(HOST_ENUM_EXPAND3(HOST_ENUM_EXPAND3(HOST_ENUM_EXPAND3(__VA_ARGS__))))
#define HOST_ENUM_EXPAND3(...) HOST_ENUM_EXPAND2(HOST_ENUM_EXPAND2(HOST_ENUM_EXPAND2(HOST_ENUM_EXPAND2(__VA_ARGS__))))
#define HOST_ENUM_EXPAND2(...) HOST_ENUM_EXPAND1(HOST_ENUM_EXPAND1(HOST_ENUM_EXPAND1(HOST_ENUM_EXPAND1(__VA_ARGS__))))
#define HOST_ENUM_EXPAND1(...) __VA_ARGS__
#define HOST_ENUM_FOR_EACH(E, ...) __VA_OPT__(HOST_ENUM_EXPAND(HOST_ENUM_FOR_EACH_STEP(E, __VA_ARGS__)))
#define HOST_ENUM_FOR_EACH_STEP(E, a, ...) {#a, E::a}, __VA_OPT__(HOST_ENUM_FOR_EACH_AGAIN HOST_ENUM_PARENS(E, __VA_ARGS__))
#define HOST_ENUM_FOR_EACH_AGAIN() HOST_ENUM_FOR_EACH_STEP

#define HOST_ENUM_INFO_(E, isFlags, ...)                                               \
  [[maybe_unused]] inline const ::host::EnumInfo& HostEnumInfo(E*) {                   \
    static const ::host::EnumInfo info =                                               \
        ::host::MakeEnumInfo<E>(#E, isFlags, {HOST_ENUM_FOR_EACH(E, __VA_ARGS__)});     \
    return info;                                                                       \
  }

#define HOST_ENUM(E, ...) HOST_ENUM_INFO_(E, false, __VA_ARGS__)
#define HOST_FLAGS(E, ...) HOST_ENUM_INFO_(E, true, __VA_ARGS__)

// ---- References ---------------------------------------------------------------
//
// JSON: null, or {"ref": "Root/Child"} for an object, with "component": "TYPE"
// (defaults to any component of the field's type) and "index" (which one of
// several matching components, from 0) for a component.

template <class T>
struct FieldTraits<Ref<T>> {
  static constexpr bool isObject = std::is_same_v<T, SceneObject>;
  static const ValueType& Type() {
    static const ValueType t = [] {
      ValueType v;
      if constexpr (isObject) {
        v.kind = FieldKind::ObjectRef;
      } else {
        v.kind = FieldKind::ComponentRef;
        if constexpr (field_detail::HasStaticType<T>) v.componentType = &T::StaticType;
      }
      return v;
    }();
    return t;
  }
  static const char* DefaultTypeName() {
    if constexpr (!isObject && field_detail::HasStaticType<T>) {
      return T::StaticType().name.c_str();
    } else {
      return nullptr;
    }
  }
  static bool Accepts(const Component& c) {
    if constexpr (isObject) {
      return false;
    } else if constexpr (std::is_same_v<T, Component>) {
      return true;
    } else {
      return dynamic_cast<const T*>(&c) != nullptr;
    }
  }
  static bool Read(const Json& j, Ref<T>& v, const FieldContext& ctx, FieldError& e) {
    if constexpr (isObject) {
      return field_detail::ReadObjectRef(j, ctx, v, e);
    } else {
      Component* c = nullptr;
      if (!field_detail::ReadComponentRef(j, ctx, &Accepts, c, e)) return false;
      v.reset(c ? dynamic_cast<T*>(c) : nullptr);
      return true;
    }
  }
  static Json Write(const Ref<T>& v, const FieldContext& ctx) {
    if constexpr (isObject) {
      return field_detail::WriteObjectRef(v, ctx);
    } else {
      return field_detail::WriteComponentRef(v.get(), DefaultTypeName(), &Accepts, ctx);
    }
  }
  static void Copy(const Ref<T>& from, Ref<T>& to, const FieldContext& ctx) {
    if constexpr (isObject) {
      field_detail::CopyObjectRef(from, to, ctx);
    } else {
      T* p = from.get();
      Component* c = p ? field_detail::RemapComponent(p, ctx) : nullptr;
      to.reset(c ? dynamic_cast<T*>(c) : nullptr);
    }
  }
};

// ---- Records ------------------------------------------------------------------
//
// A record is a struct whose fields are listed like a component's. Declare it
// next to the struct (namespace scope of the struct):
//   struct AutoDisable { bool enabled = true; int idle_steps = 10; };
//   HOST_RECORD(AutoDisable);
// and list its fields in a source file (same namespace):
//   HOST_DEFINE_RECORD(AutoDisable) { r.Field("enabled", &AutoDisable::enabled); ... }
// Scene files write a record as a nested object; a missing member keeps its
// default. Records held by std::shared_ptr may also be null; a clone gets its
// own copy, as each component owns its records.

template <class R>
class RecordBuilder {
 public:
  explicit RecordBuilder(RecordInfo& info) : info_(info) {}
  template <class M>
  RecordBuilder& Field(std::string name, M R::*member, std::optional<FieldRange> range = std::nullopt);
  RecordBuilder& Name(std::string name) {
    info_.name = std::move(name);
    return *this;
  }

 private:
  RecordInfo& info_;
};

#define HOST_RECORD(R) void HostDescribeRecord(::host::RecordBuilder<R>& r)
#define HOST_DEFINE_RECORD(R)                                                   \
  static void HostRecordFields(::host::RecordBuilder<R>& r);                    \
  void HostDescribeRecord(::host::RecordBuilder<R>& r) {                        \
    r.Name(#R);                                                                 \
    HostRecordFields(r);                                                        \
  }                                                                             \
  static void HostRecordFields([[maybe_unused]] ::host::RecordBuilder<R>& r)

namespace field_detail {
template <class R>
concept DescribedRecord = std::is_class_v<R> && requires(RecordBuilder<R>& b) { HostDescribeRecord(b); };
}  // namespace field_detail

template <class R>
const RecordInfo& RecordInfoOf() {
  static const RecordInfo info = [] {
    RecordInfo i;
    RecordBuilder<R> b(i);
    HostDescribeRecord(b);
    return i;
  }();
  return info;
}

template <class R>
struct FieldTraits<R, std::enable_if_t<field_detail::DescribedRecord<R>>> {
  static const ValueType& Type() {
    static const ValueType t = [] {
      ValueType v;
      v.kind = FieldKind::Record;
      v.recordInfo = &RecordInfoOf<R>;
      return v;
    }();
    return t;
  }
  static bool Read(const Json& j, R& v, const FieldContext& ctx, FieldError& e) {
    return field_detail::ReadRecord(j, RecordInfoOf<R>(), &v, ctx, e);
  }
  static Json Write(const R& v, const FieldContext& ctx) { return field_detail::WriteRecord(RecordInfoOf<R>(), &v, ctx); }
  static void Copy(const R& from, R& to, const FieldContext& ctx) {
    field_detail::CopyRecord(RecordInfoOf<R>(), &from, &to, ctx);
  }
};

template <class R>
struct FieldTraits<std::shared_ptr<R>, std::enable_if_t<field_detail::DescribedRecord<R>>> {
  static const ValueType& Type() {
    static const ValueType t = [] {
      ValueType v;
      v.kind = FieldKind::SharedRecord;
      v.recordInfo = &RecordInfoOf<R>;
      return v;
    }();
    return t;
  }
  static bool Read(const Json& j, std::shared_ptr<R>& v, const FieldContext& ctx, FieldError& e) {
    if (j.is_null()) {
      v.reset();
      return true;
    }
    // A fresh record (starting from the current values) so that a record shared
    // with someone else is never changed behind its back.
    auto fresh = v ? std::make_shared<R>(*v) : std::make_shared<R>();
    if (!field_detail::ReadRecord(j, RecordInfoOf<R>(), fresh.get(), ctx, e)) return false;
    v = std::move(fresh);
    return true;
  }
  static Json Write(const std::shared_ptr<R>& v, const FieldContext& ctx) {
    return v ? field_detail::WriteRecord(RecordInfoOf<R>(), v.get(), ctx) : Json(nullptr);
  }
  static void Copy(const std::shared_ptr<R>& from, std::shared_ptr<R>& to, const FieldContext& ctx) {
    if (!from) {
      to.reset();
      return;
    }
    auto fresh = std::make_shared<R>(*from);
    field_detail::CopyRecord(RecordInfoOf<R>(), from.get(), fresh.get(), ctx);
    to = std::move(fresh);
  }
};

// ---- Lists --------------------------------------------------------------------

template <class E, class A>
struct FieldTraits<std::vector<E, A>> {
  static const ValueType& Type() {
    static const ValueType t = [] {
      ValueType v;
      v.kind = FieldKind::List;
      v.elementType = &ValueTypeOf<E>;
      return v;
    }();
    return t;
  }
  static bool Read(const Json& j, std::vector<E, A>& v, const FieldContext& ctx, FieldError& e) {
    if (!j.is_array()) return e.Fail("expected an array, got " + JsonTypeName(j));
    std::vector<E, A> out;
    out.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      E element{};
      if (!FieldTraits<E>::Read(j[i], element, ctx, e)) {
        e.AtIndex(i);
        return false;
      }
      out.push_back(std::move(element));
    }
    v = std::move(out);
    return true;
  }
  static Json Write(const std::vector<E, A>& v, const FieldContext& ctx) {
    Json out = Json::array();
    for (const auto& element : v) out.push_back(FieldTraits<E>::Write(element, ctx));
    return out;
  }
  static void Copy(const std::vector<E, A>& from, std::vector<E, A>& to, const FieldContext& ctx) {
    std::vector<E, A> out;
    out.reserve(from.size());
    for (const auto& element : from) {
      E copy{};
      FieldTraits<E>::Copy(element, copy, ctx);
      out.push_back(std::move(copy));
    }
    to = std::move(out);
  }
};

// ---- Building field entries ---------------------------------------------------

namespace field_detail {
// A range applies to numbers and to every component of a vector.
template <class M>
inline constexpr bool kRangeApplies = (std::is_arithmetic_v<M> && !std::is_same_v<M, bool>) ||
                                      std::is_same_v<M, Vec2> || std::is_same_v<M, Vec3> || std::is_same_v<M, Vec4>;

template <class M>
bool CheckRange(const M& v, const FieldRange& range, FieldError& e) {
  if constexpr (std::is_same_v<M, float>) {
    return range.CheckFloat(v, e);
  } else if constexpr (std::is_arithmetic_v<M> && !std::is_same_v<M, bool>) {
    return range.Check(double(v), e);
  } else if constexpr (std::is_same_v<M, Vec2> || std::is_same_v<M, Vec3> || std::is_same_v<M, Vec4>) {
    constexpr int n = sizeof(M) / sizeof(float);
    const float* f = &v.x;
    for (int i = 0; i < n; ++i)
      if (!range.CheckFloat(f[i], e)) {
        e.AtIndex(std::size_t(i));
        return false;
      }
    return true;
  } else {
    static_assert(sizeof(M) == 0, "a range applies to numbers and vectors only");
    return true;
  }
}

template <class Owner, class M>
void SetAccessors(FieldInfo& f, M Owner::*member, std::optional<FieldRange> range = std::nullopt) {
  f.type_ = &ValueTypeOf<M>();
  f.range = range;
  f.read_ = [member, range](void* owner, const Json& j, const FieldContext& ctx, FieldError& e) {
    Owner& o = *static_cast<Owner*>(owner);
    M value = o.*member;  // the field keeps its value when reading fails
    if (!FieldTraits<M>::Read(j, value, ctx, e)) return false;
    if constexpr (kRangeApplies<M>) {
      if (range && !CheckRange(value, *range, e)) return false;
    }
    o.*member = std::move(value);
    return true;
  };
  f.write_ = [member](const void* owner, const FieldContext& ctx) {
    return FieldTraits<M>::Write(static_cast<const Owner*>(owner)->*member, ctx);
  };
  f.copy_ = [member](const void* from, void* to, const FieldContext& ctx) {
    FieldTraits<M>::Copy(static_cast<const Owner*>(from)->*member, static_cast<Owner*>(to)->*member, ctx);
  };
}
}  // namespace field_detail

// A field of component type T (used by TypeBuilder::Field).
template <class T, class M>
FieldInfo MakeField(std::string name, M T::*member, std::optional<FieldRange> range = std::nullopt) {
  static_assert(std::is_base_of_v<Component, T>, "MakeField is for component types; records use RecordBuilder");
  FieldInfo f;
  f.name = std::move(name);
  field_detail::SetAccessors<T, M>(f, member, range);
  f.ownerOf_ = [](Component* c) -> void* { return static_cast<T*>(c); };
  return f;
}

template <class R>
template <class M>
RecordBuilder<R>& RecordBuilder<R>::Field(std::string name, M R::*member, std::optional<FieldRange> range) {
  FieldInfo f;
  f.name = std::move(name);
  field_detail::SetAccessors<R, M>(f, member, range);
  info_.fields.push_back(std::move(f));
  return *this;
}

}  // namespace host
