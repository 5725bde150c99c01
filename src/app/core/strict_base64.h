// Strict reading of standard base64 for keys and signatures: text a release process wrote, where
// anything unusual means the value is not what it claims to be.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace qv {

// The bytes of standard base64 padded to whole groups of four; none for any other character
// (spaces and the URL-safe alphabet included), missing or misplaced padding, or empty text.
std::optional<QByteArray> decodeStrictBase64(const QString& text);

}  // namespace qv
