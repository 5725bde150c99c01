/*
 * Formats sixteen bytes from the caller's generator as a UUID, so an equally seeded generator
 * repeats the same ids.
 */
#include "services/http/interceptors/random_uuid.h"

#include <array>

namespace qv {

QString randomUuidV4(QRandomGenerator& random) {
  std::array<quint8, 16> bytes{};
  for (auto& byte : bytes) byte = static_cast<quint8>(random.bounded(256));
  bytes[6] = (bytes[6] & 0x0F) | 0x40;
  // The top two bits become 10, so this digit is 8 to b: 0xF1 gives 0xB1.
  bytes[8] = (bytes[8] & 0x3F) | 0x80;

  static constexpr char kDigits[] = "0123456789abcdef";
  QString text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.append(QLatin1Char('-'));
    text.append(QLatin1Char(kDigits[bytes[i] >> 4]));
    text.append(QLatin1Char(kDigits[bytes[i] & 0x0F]));
  }
  return text;
}

}  // namespace qv
