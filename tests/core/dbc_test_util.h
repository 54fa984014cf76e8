#pragma once

#include <map>
#include <memory>
#include <string>

#include "brenox/db/dbc_parser.h"

namespace brenox::test {

struct DbcRun {
    std::unique_ptr<db::DbcFileParser> parser = std::make_unique<db::DbcFileParser>();
    nlohmann::json result;

    bool failed() const { return result.size() == 1 && result.begin().value() == -1; }
    std::string error() const { return failed() ? result.begin().key() : std::string(); }
};

// Parses DBC text (not a file) as the parse worker would, without writing a database file.
inline DbcRun parseDbcText(const std::string& text, brenox::db::NodeSelection selection = {},
                           const std::string& channel = "channel0") {
    DbcRun run;
    run.result =
        run.parser->parseFile("/nowhere/Demo.json", text, false, channel, std::move(selection), "");
    return run;
}

}  // namespace brenox::test
