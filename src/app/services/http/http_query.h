// Query parameters of a request, in the order given. A list value is sent as its key repeated
// once per value ("tag=a&tag=b"); names and values are percent-encoded on the way out.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

namespace qv {

class HttpQuery {
 public:
  struct Parameter {
    QString name;
    QStringList values;
    bool operator==(const Parameter&) const = default;
  };

  HttpQuery() = default;
  // HttpQuery{{"page", {"2"}}, {"tag", {"a", "b"}}}
  HttpQuery(std::initializer_list<Parameter> parameters);

  // Appends a value under `name`, keeping earlier values of that name.
  HttpQuery& add(const QString& name, const QString& value);
  // Appends `value` when there is one; an absent value sends nothing.
  HttpQuery& addIfPresent(const QString& name, const std::optional<QString>& value);
  // Replaces every value of `name`; an empty list sends nothing for it.
  HttpQuery& set(const QString& name, const QStringList& values);

  const QList<Parameter>& parameters() const { return m_parameters; }
  // The values of `name`, in order.
  QStringList values(const QString& name) const;
  bool isEmpty() const;

  // "page=2&tag=a&tag=b": every byte outside the unreserved set is percent-encoded, so a value
  // can never add a parameter ("&", "=") or turn into a blank ("+" is sent as %2B).
  QByteArray encoded() const;

  bool operator==(const HttpQuery&) const = default;

 private:
  QList<Parameter> m_parameters;
};

}  // namespace qv
