// Readable runtime type names for diagnostics: what was thrown, what a failure wrapped.
#pragma once

#include <QString>

#include <exception>
#include <typeinfo>

namespace qv {

// The demangled name with our own namespace dropped and "::" written as ".", so it passes the
// identifier filter of error reports ("std.runtime_error", "AppError").
QString runtimeTypeName(const std::type_info& type);

// The dynamic type of the object held by `error`, whatever it is (not only std::exception);
// "Null" for an empty pointer.
QString thrownTypeName(const std::exception_ptr& error);

}  // namespace qv
