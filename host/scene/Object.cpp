#include "host/scene/Object.h"

#include <atomic>

namespace host {

namespace {
std::atomic<InstanceId> nextInstanceId{1};
}

Object::Object() : id_(nextInstanceId.fetch_add(1)), token_(std::make_shared<const Object*>(this)) {}

Object::~Object() = default;

}  // namespace host
