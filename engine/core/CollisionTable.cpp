#include "engine/core/CollisionTable.h"

#include <algorithm>

namespace SV {

namespace {
constexpr std::size_t kMinFilterWords = 64;  // 512 bytes
constexpr std::size_t kMinSlots = 256;
// Filter bits per pair of the last tick: with three bits in one word, about
// one pair in a thousand of a tick like the last is let through.
constexpr std::size_t kFilterBitsPerPair = 16;
}  // namespace

void CollisionTable::SizeFilter(std::size_t pairs) {
  std::size_t words = kMinFilterWords;
  while (words * 64 < pairs * kFilterBitsPerPair) words *= 2;
  int log2 = 0;
  while ((std::size_t(1) << log2) < words) ++log2;
  filter_.assign(words, 0);
  filterShift_ = 64 - log2;
}

void CollisionTable::Reset(int side) {
  side_ = side;
  claimed_.clear();  // so the filter shrinks to its least size
  BeginTick(0);
}

void CollisionTable::BeginTick(int stamp) {
  // Any other stamp begins a new tick (a stamp going backwards too: the tick
  // counter set by hand): everything held reads as empty from here on.
  if (filter_.empty() || (claimed_.size() * kFilterBitsPerPair > filter_.size() * 64) ||
      (filter_.size() > kMinFilterWords && claimed_.size() * kFilterBitsPerPair * 4 <= filter_.size() * 64))
    SizeFilter(claimed_.size());
  else
    std::fill(filter_.begin(), filter_.end(), 0);
  if (indexed_ > 0) std::fill(slots_.begin(), slots_.end(), EMPTY);
  claimed_.clear();
  indexed_ = 0;
  indexing_ = false;
  scans_ = 0;
  liveStamp_ = stamp;
  lastKey_ = EMPTY;
}

bool CollisionTable::Holds(std::uint64_t key) const {
  if (!indexing_ && scans_ < SCANS_BEFORE_INDEX) {
    ++scans_;
    return std::find(claimed_.begin(), claimed_.end(), key) != claimed_.end();
  }
  indexing_ = true;
  // Bring the table up to the pairs claimed since the last look-up, at most
  // half full; a table that would pass that is made again, twice the size.
  if (slots_.size() < kMinSlots || claimed_.size() * 2 > slots_.size()) {
    std::size_t size = std::max(kMinSlots, slots_.size());
    while (claimed_.size() * 2 > size) size *= 2;
    slots_.assign(size, EMPTY);
    indexed_ = 0;
  }
  const std::size_t mask = slots_.size() - 1;
  const int shift = __builtin_ctzll(slots_.size());
  auto home = [&](std::uint64_t k) { return std::size_t(Hash(k) >> (64 - shift)); };
  for (; indexed_ < claimed_.size(); ++indexed_) {
    const std::uint64_t k = claimed_[indexed_];
    std::size_t i = home(k);
    while (slots_[i] != EMPTY) i = (i + 1) & mask;
    slots_[i] = k;
  }
  for (std::size_t i = home(key);; i = (i + 1) & mask) {
    if (slots_[i] == key) return true;
    if (slots_[i] == EMPTY) return false;
  }
}

int CollisionTable::Get(int id0, int id1) const {
  if (liveStamp_ == 0) return 0;
  const std::uint64_t key = Key(id0, id1);
  if (key == lastKey_) return liveStamp_;  // claimed (or found claimed) in the live tick
  return MayHold(Hash(key)) && Holds(key) ? liveStamp_ : 0;
}

void CollisionTable::Set(int id0, int id1, int stamp) { Claim(id0, id1, stamp); }

bool CollisionTable::Claim(int id0, int id1, int stamp) {
  const std::uint64_t key = Key(id0, id1);
  if (stamp != liveStamp_ || filter_.empty()) BeginTick(stamp);
  if (key == lastKey_) return false;
  lastKey_ = key;
  const std::uint64_t h = Hash(key);
  if (MayHold(h) && Holds(key)) return false;
  filter_[FilterWord(h)] |= FilterBits(h);
  claimed_.push_back(key);
  return true;
}

}  // namespace SV
