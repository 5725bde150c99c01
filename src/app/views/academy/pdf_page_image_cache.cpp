// LRU bookkeeping of the page images.
#include "views/academy/pdf_page_image_cache.h"

#include <algorithm>

namespace qv {

// The map holds the images, the list holds the order of use, and each entry keeps its list
// iterator. Splicing a found page to the front leaves that iterator valid.
QImage PdfPageImageCache::find(int page) {
  const auto it = m_entries.find(page);
  if (it == m_entries.end()) return {};
  m_uses.splice(m_uses.begin(), m_uses, it->second.use);
  return it->second.image;
}

void PdfPageImageCache::insert(int page, QImage image) {
  // Removed first, so a null or oversized image also ends the page's old one, and the size no
  // longer counts in the loop below.
  remove(page);
  const std::int64_t size = sizeOf(image);
  if (image.isNull() || size > m_budget) return;
  while (m_bytes + size > m_budget && !m_uses.empty()) remove(m_uses.back());
  m_uses.push_front(page);
  m_entries.emplace(page, Entry{std::move(image), m_uses.begin()});
  m_bytes += size;
  m_peak = std::max(m_peak, m_bytes);
}

void PdfPageImageCache::clear() {
  m_entries.clear();
  m_uses.clear();
  m_bytes = 0;
}

void PdfPageImageCache::remove(int page) {
  const auto it = m_entries.find(page);
  if (it == m_entries.end()) return;
  m_bytes -= sizeOf(it->second.image);
  m_uses.erase(it->second.use);
  m_entries.erase(it);
}

}  // namespace qv
