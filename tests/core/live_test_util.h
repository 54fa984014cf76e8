/*
 * Builds a view model in memory from a short list of messages, so tests of the live path need no
 * database file. The per-message vectors are filled in step and share one index.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "brenox/db/view_model.h"

namespace brenox::test {

struct TestMessage {
    std::uint32_t id;
    std::int64_t dlc;
    std::vector<std::uint32_t> widths;
    bool rx = true;
};

// A view model as the database file would give it (CAN header and layout line forms).
inline std::shared_ptr<db::ParameterCanObj> makeModel(const std::vector<TestMessage>& msgs) {
    auto m = std::make_shared<db::ParameterCanObj>();
    for (const TestMessage& t : msgs) {
        char hex[16];
        // At least two digits: 0x5 becomes 05, 0x100 stays 100.
        std::snprintf(hex, sizeof hex, "%02X", t.id);
        const std::string header = std::string(t.rx ? "RX" : "TX") + " CAN Message  M" + hex +
                                   ":  0x" + hex;
        std::vector<std::string> lines;
        std::vector<db::FieldSpan> plan;
        std::vector<std::optional<std::int64_t>> widths;
        // Fields are packed without gaps: widths 8, 8, 16, 32 start at bits 0, 8, 16, 32. The sum
        // is not checked against dlc.
        std::uint32_t bit = 0;
        for (std::size_t j = 0; j < t.widths.size(); ++j) {
            lines.push_back("Sig" + std::to_string(j) + "  :   " + std::to_string(t.widths[j]));
            plan.push_back({bit, t.widths[j]});
            widths.push_back(t.widths[j]);
            bit += t.widths[j];
        }
        m->headers.push_back(header);
        m->ids.push_back(t.id);
        m->dlcs.push_back(t.dlc);
        m->hexIds.push_back(hex);
        // Keyed by header, so two messages with the same identifier and direction would share the
        // later one's layout.
        m->layoutByHeader[header] = lines;
        m->bitLengths.push_back(widths);
        m->fieldPlans.push_back(plan);
    }
    return m;
}

}  // namespace brenox::test
