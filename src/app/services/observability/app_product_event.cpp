// Wire names of product events, in declaration order.
#include "services/observability/app_product_event.h"

#include <array>

namespace qv {
namespace {

// Maps each product event to its wire name by using the enumerator's value as an index into a
// fixed table, and tells which events stay on the machine. The table must follow the enum's order
// exactly.
constexpr std::array<const char*, 22> kWireNames{
    "session_restored",
    "login_succeeded",
    "logout_succeeded",
    "account_registered",
    "demo_entered",
    "demo_app_selected",
    "demo_tab_viewed",
    "demo_feature_interacted",
    "mode_switch_clicked",
    "update_detected",
    "update_prompt_shown",
    "update_download_started",
    "update_download_completed",
    "update_verification_failed",
    "update_install_started",
    "update_install_completed",
    "update_install_failed",
    "beta_update_skipped",
    "public_guide_opened",
    "onboarding_started",
    "onboarding_step_viewed",
    "onboarding_completed",
};
// Compares counts only: onboardingCompleted is 21, plus 1 makes the 22 names. It has to remain the
// last enumerator, and a swapped pair of names would still compile.
static_assert(kWireNames.size() == static_cast<std::size_t>(AppProductEvent::onboardingCompleted) + 1);

}  // namespace

QString wireName(AppProductEvent event) { return QString::fromLatin1(kWireNames[static_cast<std::size_t>(event)]); }

bool isRecordedLocallyOnly(AppProductEvent event) {
  return event == AppProductEvent::onboardingStarted || event == AppProductEvent::onboardingStepViewed ||
         event == AppProductEvent::onboardingCompleted;
}

}  // namespace qv
