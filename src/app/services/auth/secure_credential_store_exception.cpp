// Names and text form of credential-store failures.
#include "services/auth/secure_credential_store_exception.h"

namespace qv {

// Failure kinds become names, and the exception builds its text from them once, so what() returns
// a stored pointer.
QString valueName(SecureCredentialFailure failure) {
  switch (failure) {
    case SecureCredentialFailure::accessDenied: return QStringLiteral("accessDenied");
    case SecureCredentialFailure::corrupted: return QStringLiteral("corrupted");
    case SecureCredentialFailure::unavailable: return QStringLiteral("unavailable");
  }
  // Only a value outside the enumerators gets here; toString() then shows empty parentheses.
  return {};
}

// toString() reads m_failure while m_text is being initialised, so m_failure must stay declared
// first.
SecureCredentialStoreException::SecureCredentialStoreException(SecureCredentialFailure failure)
    : m_failure(failure), m_text(toString().toStdString()) {}

QString SecureCredentialStoreException::toString() const {
  return QStringLiteral("SecureCredentialStoreException(%1)").arg(valueName(m_failure));
}

}  // namespace qv
