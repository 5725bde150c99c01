/*
 * Turns a type_info, or the exception held by an exception_ptr, into a short printable name.
 * thrownTypeName rethrows the exception to reach its dynamic type, then leaves the formatting to
 * runtimeTypeName.
 */
#include "core/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace qv {

QString runtimeTypeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, so free must release it; when demangling
  // fails, the raw name is used.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : type.name());
  name.remove(QLatin1String("(anonymous namespace)::"));
  if (name.startsWith(QLatin1String("qv::"))) name.remove(0, 4);
  name.replace(QLatin1String("::"), QLatin1String("."));
  return name;
}

QString thrownTypeName(const std::exception_ptr& error) {
  if (!error) return QStringLiteral("Null");
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return runtimeTypeName(typeid(e));
  } catch (...) {
    // Objects of any type can be thrown; the ABI still knows their type.
    if (const std::type_info* type = abi::__cxa_current_exception_type()) return runtimeTypeName(*type);
    return QStringLiteral("unknown");
  }
}

}  // namespace qv
