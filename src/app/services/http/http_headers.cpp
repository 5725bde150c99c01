/*
 * Keeps fields in one list that every lookup scans from the front, so the first match wins and
 * duplicates stay in order. Writers return the object itself so that calls can be chained.
 */
#include "services/http/http_headers.h"

namespace qv {
namespace {

// The one place where names are compared; removal and lookup both depend on it.
bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

HttpHeaders::HttpHeaders(std::initializer_list<Field> fields) {
  for (const Field& field : fields) add(field.first, field.second);
}

HttpHeaders& HttpHeaders::set(const QString& name, const QString& value) {
  // Removing first also moves the field to the end: setting "accept" on Accept, Host leaves Host,
  // accept.
  remove(name);
  return add(name, value);
}

HttpHeaders& HttpHeaders::setIfAbsent(const QString& name, const QString& value) {
  // A field present with an empty value counts as present and is kept.
  if (!contains(name)) add(name, value);
  return *this;
}

HttpHeaders& HttpHeaders::add(const QString& name, const QString& value) {
  m_fields.append({name, value});
  return *this;
}

HttpHeaders& HttpHeaders::remove(const QString& name) {
  m_fields.removeIf([&](const Field& field) { return sameName(field.first, name); });
  return *this;
}

bool HttpHeaders::contains(const QString& name) const { return value(name).has_value(); }

std::optional<QString> HttpHeaders::value(const QString& name) const {
  for (const Field& field : m_fields) {
    if (sameName(field.first, name)) return field.second;
  }
  return std::nullopt;
}

QStringList HttpHeaders::values(const QString& name) const {
  QStringList found;
  for (const Field& field : m_fields) {
    if (sameName(field.first, name)) found << field.second;
  }
  return found;
}

}  // namespace qv
