#pragma once

// Command line of the brenox program.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenox::shell {

inline constexpr std::string_view kApplicationVersion = "1.4.1";

struct AppOptions {
    bool headless = false;
    bool help = false;
    bool version = false;
    std::string settingsPath;       // empty: the platform's default settings file
    std::optional<int> boxPort;     // TCP port of the box (simulators listen elsewhere)
    std::optional<double> seconds;  // headless: stop after this long
    std::string screenshotPath;     // save a picture of the window once the home page shows
};

// Parses the arguments after the program name. Returns an error text, or "" when fine.
std::string parseAppOptions(const std::vector<std::string>& args, AppOptions& out);

std::string usageText();

}  // namespace brenox::shell
