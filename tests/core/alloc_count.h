#pragma once

// Counts global allocations of the test binary, so that a steady-state path can be checked for
// none. Left out under the address sanitizer, whose own operator new must stay in place.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define BRENOX_COUNT_NEW 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRENOX_COUNT_NEW 0
#endif
#endif
#ifndef BRENOX_COUNT_NEW
#define BRENOX_COUNT_NEW 1
#endif

namespace brenox::test {

// Allocations so far (always 0 where they are not counted).
std::size_t newCalls();

}  // namespace brenox::test
