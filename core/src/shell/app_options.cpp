/*
 * Turns the command line into an AppOptions and holds the usage text. The arguments are read once
 * from left to right; the first bad one ends the pass with a message, and an empty string means
 * success. Fields set before the error keep their new values.
 */
#include "brenox/shell/app_options.h"

#include <charconv>
#include <stdexcept>

namespace brenox::shell {

std::string parseAppOptions(const std::vector<std::string>& args, AppOptions& out) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // What it looks like does not matter: --settings --help gives a path named --help.
        auto value = [&](std::string& v) -> bool {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            out.headless = true;
        } else if (a == "--help" || a == "-h") {
            out.help = true;
        } else if (a == "--version" || a == "-v") {
            out.version = true;
        } else if (a == "--settings") {
            if (!value(v) || v.empty()) return "--settings needs a file path";
            out.settingsPath = v;
        } else if (a == "--port") {
            int port = 0;
            if (!value(v)) return "--port needs a number";
            // The end check rejects trailing characters such as 80x, and the range check rejects 0
            // and 65536.
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), port);
            if (ec != std::errc() || end != v.data() + v.size() || port < 1 || port > 65535)
                return "--port: 1..65535, not " + v;
            out.boxPort = port;
        } else if (a == "--seconds") {
            if (!value(v)) return "--seconds needs a number";
            try {
                std::size_t used = 0;
                double s = std::stod(v, &used);
                // Written as !(s > 0) so that NaN fails too; s <= 0 would let it pass. Text such
                // as 5s fails the length check, and stod itself throws for abc.
                if (used != v.size() || !(s > 0)) throw std::invalid_argument(v);
                out.seconds = s;
            } catch (const std::exception&) {
                return "--seconds: a positive number, not " + v;
            }
        } else if (a == "--screenshot") {
            if (!value(v) || v.empty()) return "--screenshot needs a file path";
            out.screenshotPath = v;
        } else {
            return "unknown option " + a;
        }
    }
    return "";
}

std::string usageText() {
    return "usage: brenox [options]\n"
           "  --headless        no window: connect to the box and print one status line a second\n"
           "  --settings FILE   use this settings file instead of the default one\n"
           "  --port N          TCP port of the box (10000)\n"
           "  --seconds S       headless: stop after S seconds\n"
           "  --screenshot PNG  save a picture of the window once the home page is shown\n"
           "  --version         print the version and exit\n"
           "  --help            print this text and exit\n";
}

}  // namespace brenox::shell
