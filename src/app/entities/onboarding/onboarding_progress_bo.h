// How far the first-run guide got, and whether the installation was used before the guide.
#pragma once

namespace qv {

struct OnboardingProgressBo {
  int step = 0;  // 0 to 3
  bool completed = false;
  bool hasStoredProgress = false;  // one of the two onboarding keys exists
  bool hasPriorUsage = false;      // a key written by earlier use of the installation exists

  bool operator==(const OnboardingProgressBo&) const = default;
};

}  // namespace qv
