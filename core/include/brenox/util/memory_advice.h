#pragma once

// Hints to the operating system about large buffers. Hints only: they never change contents and
// do nothing where the system has no such advice.

#include <cstddef>

namespace brenox::util {

// Asks for huge pages over the whole pages inside [data, data + bytes): a large array written
// front to back then takes a page fault per 2 MB instead of per 4 KB.
void adviseHugePages(void* data, std::size_t bytes);

}  // namespace brenox::util
