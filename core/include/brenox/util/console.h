#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace brenox::util {

// The application writes plain console lines, no levels and no log file. Core code that must tell
// the user something (a damaged file set aside, say) goes through this sink so that the boundary
// (application, tool, tests) decides where the line ends up. Default: standard error.
using ConsoleSink = std::function<void(std::string_view)>;

void consoleLine(std::string_view line);

// Replaces the sink and returns the previous one; an empty sink restores the default.
ConsoleSink setConsoleSink(ConsoleSink sink);

}  // namespace brenox::util
