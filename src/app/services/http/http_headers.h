// Header fields of one HTTP message, kept in the order they were given; names match without
// regard to case. Shared by the HTTP client and the loopback server.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <utility>

namespace qv {

class HttpHeaders {
 public:
  using Field = std::pair<QString, QString>;

  HttpHeaders() = default;
  HttpHeaders(std::initializer_list<Field> fields);

  // Replaces every field of that name by one.
  HttpHeaders& set(const QString& name, const QString& value);
  // Sets the field only when none of that name is present.
  HttpHeaders& setIfAbsent(const QString& name, const QString& value);
  // Appends a field, keeping those of the same name.
  HttpHeaders& add(const QString& name, const QString& value);
  HttpHeaders& remove(const QString& name);

  bool contains(const QString& name) const;
  // The first value of that name.
  std::optional<QString> value(const QString& name) const;
  QStringList values(const QString& name) const;

  const QList<Field>& fields() const { return m_fields; }
  bool isEmpty() const { return m_fields.isEmpty(); }

  bool operator==(const HttpHeaders&) const = default;

 private:
  QList<Field> m_fields;
};

}  // namespace qv
