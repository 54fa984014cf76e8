#pragma once

#include <ctime>

namespace brenox::util {

// The calendar fields of a moment in UTC or in the local time zone. Safe from any thread, on
// every system (the C library's shared buffer is not used).
std::tm utcCalendar(std::time_t t);
std::tm localCalendar(std::time_t t);

}  // namespace brenox::util
