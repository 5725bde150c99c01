// The credential store's own failure: one of three kinds, so callers never see platform codes.
#pragma once

#include <QString>

#include <exception>
#include <string>

namespace qv {

enum class SecureCredentialFailure { accessDenied, corrupted, unavailable };

// "accessDenied", "corrupted", "unavailable".
QString valueName(SecureCredentialFailure failure);

class SecureCredentialStoreException : public std::exception {
 public:
  explicit SecureCredentialStoreException(SecureCredentialFailure failure);

  SecureCredentialFailure failure() const { return m_failure; }
  // "SecureCredentialStoreException(corrupted)".
  QString toString() const;
  const char* what() const noexcept override { return m_text.c_str(); }

 private:
  SecureCredentialFailure m_failure;
  std::string m_text;
};

}  // namespace qv
