#pragma once

#include <memory>
#include <string>

#include "brenox/db/ldf_parser.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "test_util.h"

namespace brenox::test {

// One parse run with its own settings store in a temporary folder.
struct LdfRun {
    TempDir dir;
    std::unique_ptr<settings::SettingsStore> store;
    std::unique_ptr<db::LdfParserClass> parser;
    db::LdfParseResult result;
    std::vector<std::string> nodes;
};

// Parses `text`; `simulated` lists the nodes the box simulates (all of them when empty).
inline std::unique_ptr<LdfRun> runLdf(const std::string& text,
                                      const std::vector<std::string>& simulated = {},
                                      const std::string& ldfPath = "/data/test.ldf") {
    auto run = std::make_unique<LdfRun>();
    run->store = std::make_unique<settings::SettingsStore>(run->dir / "settings.json");
    run->store->init();
    run->store->setString(settings::keys::kApplLocalPath, (run->dir / "db").string());
    run->store->setString(settings::keys::kLdfFilePath, ldfPath);
    auto lines = db::LdfParserClass::prepareLines(text);
    run->nodes = db::LdfParserClass::getLinNodes(lines);
    db::LinNodeSelection selection;
    for (const auto& n : run->nodes) {
        bool sim = simulated.empty();
        for (const auto& s : simulated) sim = sim || s == n;
        selection.emplace_back(n, sim);
    }
    run->parser = std::make_unique<db::LdfParserClass>(*run->store);
    run->result = run->parser->getSignals(lines, run->nodes.size() > 1 ? run->nodes[1] : "",
                                          run->nodes.empty() ? "" : run->nodes[0], selection);
    return run;
}

// A minimal LDF head (version 2.1, 19.2 kbps, master M, slaves S1 and S2) followed by `body`.
inline std::string ldfWith(const std::string& body, const std::string& speed = "19.2 kbps") {
    return "LIN_description_file;\nLIN_protocol_version = \"2.1\";\nLIN_language_version = "
           "\"2.1\";\n"
           "LIN_speed = " +
           speed + ";\nNodes {\n  Master: M, 5 ms, 0.1 ms;\n  Slaves: S1, S2;\n}\n" + body;
}

inline const db::LinFramesElements* frameNamed(const db::LdfParserClass& p,
                                               const std::string& name) {
    for (const auto& f : p.frames())
        if (f.name == name) return &f;
    return nullptr;
}

}  // namespace brenox::test
