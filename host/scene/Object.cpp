/*
 * Gives each Object its id from one atomic counter starting at 1.
 */
#include "host/scene/Object.h"

#include <atomic>

namespace host {

namespace {
std::atomic<InstanceId> nextInstanceId{1};
}

Object::Object() : id_(nextInstanceId.fetch_add(1)) {}

Object::~Object() = default;

}  // namespace host
