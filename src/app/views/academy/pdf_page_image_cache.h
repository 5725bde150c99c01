// Rendered page images under a byte budget: the least recently used image goes first, so
// scrolling through a long document at a large zoom keeps memory bounded.
#pragma once

#include <QImage>

#include <cstdint>
#include <list>
#include <unordered_map>

namespace qv {

class PdfPageImageCache {
 public:
  static constexpr std::int64_t kDefaultBudget = 104'857'600;  // 100 MiB

  explicit PdfPageImageCache(std::int64_t budgetBytes = kDefaultBudget) : m_budget(budgetBytes) {}

  // The page's image (its latest render, at whatever size), marked as just used; null if none.
  QImage find(int page);
  // Replaces the page's image and drops the least recently used ones until the total fits; an
  // image larger than the whole budget is not kept.
  void insert(int page, QImage image);
  void clear();

  bool contains(int page) const { return m_entries.count(page) > 0; }
  std::int64_t bytes() const { return m_bytes; }
  std::int64_t budget() const { return m_budget; }
  // The most the cache has held at once since it was made.
  std::int64_t peakBytes() const { return m_peak; }

  static std::int64_t sizeOf(const QImage& image) { return image.sizeInBytes(); }

 private:
  struct Entry {
    QImage image;
    std::list<int>::iterator use;
  };
  void remove(int page);

  std::int64_t m_budget;
  std::int64_t m_bytes = 0;
  std::int64_t m_peak = 0;
  std::list<int> m_uses;  // most recent first
  std::unordered_map<int, Entry> m_entries;
};

}  // namespace qv
