/*
 * Groups values by parameter name and writes them out as a query string. Names match with regard
 * to case, and a repeated name joins its first position. No entry is ever stored without values,
 * so isEmpty() agrees with an empty encoded().
 */
#include "services/http/http_query.h"

#include <QUrl>

namespace qv {

HttpQuery::HttpQuery(std::initializer_list<Parameter> parameters) {
  for (const Parameter& parameter : parameters) {
    // A parameter listed with no values adds nothing.
    for (const QString& value : parameter.values) add(parameter.name, value);
  }
}

HttpQuery& HttpQuery::add(const QString& name, const QString& value) {
  for (Parameter& parameter : m_parameters) {
    if (parameter.name == name) {
      parameter.values << value;
      return *this;
    }
  }
  m_parameters.append({name, {value}});
  return *this;
}

HttpQuery& HttpQuery::addIfPresent(const QString& name, const std::optional<QString>& value) {
  // A present but empty string is still sent, as "name=".
  if (value) add(name, *value);
  return *this;
}

HttpQuery& HttpQuery::set(const QString& name, const QStringList& values) {
  // The name loses its old position: setting "a" on a, b puts it after b.
  m_parameters.removeIf([&](const Parameter& parameter) { return parameter.name == name; });
  if (!values.isEmpty()) m_parameters.append({name, values});
  return *this;
}

QStringList HttpQuery::values(const QString& name) const {
  for (const Parameter& parameter : m_parameters) {
    if (parameter.name == name) return parameter.values;
  }
  return {};
}

bool HttpQuery::isEmpty() const { return m_parameters.isEmpty(); }

QByteArray HttpQuery::encoded() const {
  QByteArray text;
  for (const Parameter& parameter : m_parameters) {
    const QByteArray name = QUrl::toPercentEncoding(parameter.name);
    for (const QString& value : parameter.values) {
      // Tests the text so far rather than an index, so the separator is right across both loops.
      if (!text.isEmpty()) text += '&';
      text += name + '=' + QUrl::toPercentEncoding(value);
    }
  }
  return text;
}

}  // namespace qv
