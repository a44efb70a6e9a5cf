#pragma once
// Collision stamps by pair of collider ids: the tick in which the world last
// handled each pair. The world only ever asks whether a pair carries the stamp
// of the current tick, so a stamp of any other tick reads as empty; the table
// therefore holds just the pairs of the current tick, in an open-addressing
// hash table that grows with them, instead of a side x side array.
#include <cstdint>
#include <vector>

namespace SV {

class CollisionTable {
 public:
  // Empties the table; side bounds the collider ids it accepts.
  void Reset(int side);
  int side() const { return side_; }
  // The pair's stamp if it was written in the current tick, else 0.
  int Get(int id0, int id1) const;
  // Writes the stamp of both orders of the pair (the table is symmetric).
  void Set(int id0, int id1, int stamp);
  // Set, telling whether the pair was new to this stamp: false when it
  // already carried it. One probe; the pair claimed last is answered without.
  bool Claim(int id0, int id1, int stamp);
  // Slots held, for memory figures.
  std::size_t capacity() const { return slots_.size(); }

 private:
  struct Slot {
    std::uint64_t key = 0;
    int stamp = 0;
  };
  static std::uint64_t Key(int id0, int id1) {
    std::uint32_t lo = std::uint32_t(id0 < id1 ? id0 : id1), hi = std::uint32_t(id0 < id1 ? id1 : id0);
    return (std::uint64_t(hi) << 32) | lo;
  }
  std::size_t Home(std::uint64_t key) const {
    return std::size_t((key * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void Grow();

  int side_ = 0;
  std::vector<Slot> slots_;  // a power of two in length
  int shift_ = 64;
  int liveStamp_ = 0;        // stamp of the slots that count as occupied
  std::size_t live_ = 0;     // occupied slots
  // The pair of the last Claim (its two reports mostly come one after the
  // other); ids are below 2^31, so no pair has the key ~0.
  std::uint64_t lastKey_ = ~0ull;
};

}  // namespace SV
