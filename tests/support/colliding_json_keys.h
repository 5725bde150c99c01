// Object keys a hostile client would send to a reader that indexes keys with the standard library's
// unseeded string hash, and ordinary keys of the same length to compare them with. Shared by the
// JSON reader's tests and its benchmark.
//
// The library hash (64-bit) mixes each 8-byte block b into the state h as h = (h ^ mix(b)) * m,
// and mix is invertible. For a 16-byte key the second block can therefore be solved for from any
// first block so that the state after both, and so the hash, is one chosen value; about one
// solution in 256 is plain ASCII, which is all a JSON key needs.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qv::test {

namespace colliding_keys_detail {

inline constexpr std::uint64_t kMul = (std::uint64_t{0xc6a4a793} << 32) + 0x5bd1e995;
inline constexpr std::uint64_t kSeed = 0xc70f6907;

constexpr std::uint64_t inverseOf(std::uint64_t odd) {
  std::uint64_t inverse = odd;  // Newton's iteration doubles the correct low bits each step
  for (int i = 0; i < 6; ++i) inverse *= 2 - odd * inverse;
  return inverse;
}
inline constexpr std::uint64_t kMulInverse = inverseOf(kMul);

constexpr std::uint64_t shiftMix(std::uint64_t v) { return v ^ (v >> 47); }  // its own inverse
constexpr std::uint64_t mixBlock(std::uint64_t block) { return shiftMix(block * kMul) * kMul; }
constexpr std::uint64_t unmixBlock(std::uint64_t mixed) { return shiftMix(mixed * kMulInverse) * kMulInverse; }

inline bool plainAscii(std::uint64_t block) { return (block & 0x8080808080808080ULL) == 0; }

inline std::string keyOfBlocks(std::uint64_t first, std::uint64_t second) {
  std::string key(16, '\0');
  std::memcpy(key.data(), &first, 8);
  std::memcpy(key.data() + 8, &second, 8);
  return key;
}

}  // namespace colliding_keys_detail

// `count` distinct 16-byte ASCII keys that all have one std::hash<std::string> value where that is
// the 64-bit library hash of libstdc++ on a little-endian machine. Deterministic; the search takes
// about 256 tries a key.
inline std::vector<std::string> keysSharingOneStdHash(std::size_t count) {
  using namespace colliding_keys_detail;
  const std::uint64_t start = kSeed ^ (16 * kMul);
  const std::uint64_t target = 0x5151515151515151ULL;  // the state after the second block
  std::vector<std::string> keys;
  keys.reserve(count);
  for (std::uint64_t n = 0; keys.size() < count; ++n) {
    // The first block: eight letters spelling n.
    std::uint64_t first = 0;
    for (int i = 0; i < 8; ++i) first |= std::uint64_t('a' + ((n >> (4 * i)) & 15)) << (8 * i);
    const std::uint64_t afterFirst = (start ^ mixBlock(first)) * kMul;
    const std::uint64_t second = unmixBlock(afterFirst ^ (target * kMulInverse));
    if (plainAscii(second)) keys.push_back(keyOfBlocks(first, second));
  }
  return keys;
}

// `count` distinct 16-byte keys as a program would name its fields, in no sorted order (sorted
// keys would flatter a reader that keeps members in a tree).
inline std::vector<std::string> ordinaryKeys(std::size_t count) {
  std::vector<std::string> keys;
  keys.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    std::string number = std::to_string(i * 2654435761u % 10000000000u);  // a bijection on 10 digits
    keys.push_back("field_" + std::string(10 - number.size(), '0') + number);
  }
  return keys;
}

// A JSON object with the keys in order, `rounds` times over; each member's value is its round
// (1, 2, …), so a reader keeping the last value of a repeated key reads `rounds` for every key.
// Control characters, quotes and backslashes in keys are escaped.
inline QByteArray jsonObjectOfKeys(const std::vector<std::string>& keys, int rounds = 1) {
  QByteArray text = "{";
  text.reserve(static_cast<qsizetype>(keys.size() * 40 * static_cast<std::size_t>(rounds)));
  for (int round = 1; round <= rounds; ++round) {
    for (const std::string& key : keys) {
      if (text.size() > 1) text += ',';
      text += '"';
      for (const char c : key) {
        if (c == '"' || c == '\\') {
          text += '\\';
          text += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
          static const char hex[] = "0123456789abcdef";
          text += "\\u00";
          text += hex[(c >> 4) & 15];
          text += hex[c & 15];
        } else {
          text += c;
        }
      }
      text += "\":" + QByteArray::number(round);
    }
  }
  text += '}';
  return text;
}

}  // namespace qv::test
