#include "QelvTypes.h"

#include <cmath>

namespace {
const QDate DateBase(1899, 12, 30);
constexpr double MsPerDay = 86400000.0;
constexpr double MaxTDateTimeDays = 2958466.0;   // 1 January 10000
}

double ToTDateTime(const QDateTime &value)
{
    const double days = double(DateBase.daysTo(value.date()));
    const double fraction = value.time().msecsSinceStartOfDay() / MsPerDay;
    // Before the base the fraction still counts forward from midnight, as TDateTime keeps it.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime FromTDateTime(double value)
{
    // Not a number, or beyond year 9999 either way: no date, rather than a cast out of range.
    if (!(std::fabs(value) <= MaxTDateTimeDays))
        return QDateTime();
    double whole = 0;
    const double fraction = std::fabs(std::modf(value, &whole));
    const QDate date = DateOfTDateTime(value);
    const int ms = int(std::llround(fraction * MsPerDay));
    return QDateTime(date, QTime(0, 0).addMSecs(qMin(ms, int(MsPerDay) - 1)));
}

double DateToTDateTime(const QDate &date)
{
    return double(DateBase.daysTo(date));
}

QDate DateOfTDateTime(double value)
{
    if (!(std::fabs(value) <= MaxTDateTimeDays))
        return QDate();
    return DateBase.addDays(qint64(std::trunc(value)));
}
