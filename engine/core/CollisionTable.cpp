#include "engine/core/CollisionTable.h"

#include <algorithm>

namespace SV {

namespace {
constexpr std::size_t kInitialSlots = 256;
}

void CollisionTable::Reset(int side) {
  side_ = side;
  if (slots_.empty()) {
    slots_.resize(kInitialSlots);
    shift_ = 64 - 8;
  }
  std::fill(slots_.begin(), slots_.end(), Slot{});
  liveStamp_ = 0;
  live_ = 0;
  lastKey_ = ~0ull;
}

int CollisionTable::Get(int id0, int id1) const {
  if (slots_.empty() || liveStamp_ == 0) return 0;
  const std::uint64_t key = Key(id0, id1);
  if (key == lastKey_) return liveStamp_;  // claimed (or found claimed) in the live tick
  const std::size_t mask = slots_.size() - 1;
  // Occupied slots form unbroken probe runs: every live entry was placed by
  // probing past live entries only.
  for (std::size_t i = Home(key);; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.stamp != liveStamp_) return 0;
    if (s.key == key) return s.stamp;
  }
}

void CollisionTable::Set(int id0, int id1, int stamp) { Claim(id0, id1, stamp); }

bool CollisionTable::Claim(int id0, int id1, int stamp) {
  const std::uint64_t key = Key(id0, id1);
  if (key == lastKey_ && stamp == liveStamp_) return false;
  if (slots_.empty()) Reset(side_);
  if (stamp != liveStamp_) {
    // A new tick: every earlier stamp now reads as empty. A stamp going
    // backwards (the tick counter set by hand) could revive old slots whose
    // runs are broken, so those are wiped.
    if (stamp < liveStamp_) std::fill(slots_.begin(), slots_.end(), Slot{});
    liveStamp_ = stamp;
    live_ = 0;
  }
  lastKey_ = key;
  std::size_t i = Home(key);
  for (const std::size_t mask = slots_.size() - 1; slots_[i].stamp == liveStamp_; i = (i + 1) & mask)
    if (slots_[i].key == key) return false;
  if ((live_ + 1) * 2 > slots_.size()) {
    Grow();
    const std::size_t mask = slots_.size() - 1;
    for (i = Home(key); slots_[i].stamp == liveStamp_; i = (i + 1) & mask) {
    }
  }
  slots_[i] = Slot{key, stamp};
  live_ += 1;
  return true;
}

void CollisionTable::Grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(old.size() * 2, Slot{});
  shift_ -= 1;
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.stamp != liveStamp_) continue;
    std::size_t i = Home(s.key);
    while (slots_[i].stamp == liveStamp_) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

}  // namespace SV
