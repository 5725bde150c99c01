// Hosts outside the product's own web host that the client opens pages on. Settings of the build,
// written in lower case; links are compared with them exactly.
#pragma once

namespace qv {

// Where the Twitch sign-in sends the user to authorise the client.
inline constexpr const char* kTwitchAuthorizationHost = "id.twitch.tv";
// The App Store's web pages of apps.
inline constexpr const char* kAppStoreWebHost = "apps.apple.com";

}  // namespace qv
