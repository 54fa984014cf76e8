/*
 * Splits a time into UTC or local calendar fields, using calls that fill the caller's own struct
 * rather than a shared one.
 */
#include "brenox/util/calendar.h"

namespace brenox::util {

std::tm utcCalendar(std::time_t t) {
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &t);
#else
    gmtime_r(&t, &tm);
#endif
    return tm;
}

std::tm localCalendar(std::time_t t) {
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    return tm;
}

}  // namespace brenox::util
