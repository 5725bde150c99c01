// The one normal form of an e-mail address and of the owner key made from it (per-user
// preferences, cache rows, state-holder scopes, session checks): trimmed and lower-cased, so two
// spellings of one address always reach the same data.
#pragma once

#include <QString>

namespace qv {

inline QString normalizedEmail(const QString& emailOrOwner) { return emailOrOwner.trimmed().toLower(); }

}  // namespace qv
