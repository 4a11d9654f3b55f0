// A moment relative to now in Dutch with abbreviated units ("5 min. geleden"), as the start screen shows it.
#pragma once

#include <QDateTime>
#include <QString>

namespace DutchRelativeDate {
// In Dutch in every interface language.
QString format(const QDateTime &moment, const QDateTime &now);
// The short date and time of the Dutch locale in local time: "13-12-2026 09:40".
QString shortDateTime(const QDateTime &moment);
} // namespace DutchRelativeDate
