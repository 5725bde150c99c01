// Correlation ids and idempotency keys: random UUIDs of version 4 in lower-case canonical form.
#pragma once

#include <QRandomGenerator>
#include <QString>

namespace qv {

// "9f1c2e4a-7b3d-4c8e-a1f0-3d5b7c9e1f20": 16 bytes drawn from `random`, version and variant bits
// set, written as 8-4-4-4-12 lower-case hexadecimal digits.
QString randomUuidV4(QRandomGenerator& random);

}  // namespace qv
