// Whether the sign-in page shows the sign-in form or the registration form.
#pragma once

namespace qv {

enum class AuthMode { login, register_ };

}  // namespace qv
