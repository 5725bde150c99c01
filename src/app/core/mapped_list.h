// Maps every element of a list in order, for mappers that turn lists of wire objects into lists
// of business objects.
#pragma once

#include <QList>

#include <functional>
#include <type_traits>

namespace qv {

template <typename From, typename Map>
auto mappedList(const QList<From>& list, Map map) {
  QList<std::decay_t<std::invoke_result_t<Map&, const From&>>> result;
  result.reserve(list.size());
  for (const From& element : list) result.append(std::invoke(map, element));
  return result;
}

}  // namespace qv
