#pragma once
// Collision stamps by pair of collider ids: the tick in which the world last
// handled each pair. The world only ever asks whether a pair carries the stamp
// of the current tick, so a stamp of any other tick reads as empty; the table
// therefore holds just the pairs of the current tick.
//
// Every report of the overlap pass asks, and nearly every answer is "not yet"
// (the host reports each pair twice, one report right after the other), so
// the answer must not cost a cache miss: the pairs of the tick are kept in the
// order claimed, behind a small bit filter (a few kilobytes, sized from the
// last tick's pairs) that tells most new pairs at once. Only a pair the filter
// cannot rule out is looked up: by a scan of the claimed pairs the first few
// times in a tick, then in an open-addressing hash table of them, made on
// demand and kept up to date from then on.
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
  // already carried it. The pair claimed last is answered at once.
  bool Claim(int id0, int id1, int stamp);
  // Entries held (claimed pairs, hash slots, filter words), for memory figures.
  std::size_t capacity() const { return claimed_.capacity() + slots_.capacity() + filter_.capacity(); }

 private:
  // Looked-up pairs the filter let through, answered by a scan, before the
  // hash table is made for the rest of the tick.
  static constexpr int SCANS_BEFORE_INDEX = 8;
  static constexpr std::uint64_t EMPTY = ~0ull;  // ids are below 2^31: no pair has this key

  static std::uint64_t Key(int id0, int id1) {
    std::uint32_t lo = std::uint32_t(id0 < id1 ? id0 : id1), hi = std::uint32_t(id0 < id1 ? id1 : id0);
    return (std::uint64_t(hi) << 32) | lo;
  }
  static std::uint64_t Hash(std::uint64_t key) { return key * 0x9E3779B97F4A7C15ull; }
  // The filter's word for a hash (its top bits) and three bits in it (from
  // the bits below, which like the top ones depend on both ids).
  std::size_t FilterWord(std::uint64_t h) const { return std::size_t(h >> filterShift_); }
  static std::uint64_t FilterBits(std::uint64_t h) {
    return (1ull << ((h >> 32) & 63)) | (1ull << ((h >> 38) & 63)) | (1ull << ((h >> 44) & 63));
  }
  bool MayHold(std::uint64_t h) const {
    const std::uint64_t bits = FilterBits(h);
    return (filter_[FilterWord(h)] & bits) == bits;
  }
  // The exact answer for a pair the filter let through.
  bool Holds(std::uint64_t key) const;
  void BeginTick(int stamp);
  void SizeFilter(std::size_t pairs);

  int side_ = 0;
  int liveStamp_ = 0;                   // stamp of the pairs held
  std::vector<std::uint64_t> claimed_;  // keys of the live tick, in the order claimed
  std::vector<std::uint64_t> filter_;   // a power of two of words
  int filterShift_ = 64;
  // The hash table over claimed_[0 .. indexed_), made at the first look-up
  // past the scans; slots of EMPTY are free, a power of two of them.
  mutable std::vector<std::uint64_t> slots_;
  mutable std::size_t indexed_ = 0;
  mutable bool indexing_ = false;  // the table serves this tick's look-ups
  mutable int scans_ = 0;          // look-ups by scanning in this tick
  // The pair of the last Claim (its two reports mostly come one after the other).
  std::uint64_t lastKey_ = EMPTY;
};

}  // namespace SV
