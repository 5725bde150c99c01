// How screens show an instant: the locale's short date and the local hour and minute, in the
// machine's time zone.
#pragma once

#include "core/clock.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

class QWidget;

namespace qv {

// In the locale of `context`'s localisation scope and the machine's time zone, in 24-hour form
// when the platform asks for it.
QString formatQvLocalDateTime(const QWidget* context, Instant dateTime);

// The same with every surrounding given (tests, and callers that know better).
QString formatQvLocalDateTime(Instant dateTime, const QLocale& locale, const QTimeZone& zone, bool use24HourTime);

// The platform asks for 24-hour time when the system locale's short time carries no AM/PM.
bool platformUses24HourTime();

}  // namespace qv
