// The profile the backend gives for an access token; of it the client keeps only the e-mail.
#pragma once

#include <QString>

namespace qv {

struct SessionProfileBo {
  QString email{};

  // A session built from a sign-in answer carries this until the profile is fetched.
  static SessionProfileBo empty() { return {}; }

  bool operator==(const SessionProfileBo&) const = default;
};

}  // namespace qv
