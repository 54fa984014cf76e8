/*
 * Connects a chart or gauge field to its signal in the physical database and computes that
 * signal's value from a payload. plotSignal does the lookup once per assignment; physicalPoint
 * then uses its result for each frame. An empty result of the first means raw values, an empty
 * result of the second means no point for this frame.
 */
#include "brenox/live/plot_signal.h"

#include <cmath>

#include "brenox/live/decoding.h"

namespace brenox::live {

PlotSignal plotSignal(const db::ParameterCanObj& model, const db::PhysicalDatabase* physical,
                      int message, std::span<const int> fields) {
    // Only a single field can have a physical value; a combination of several has no one signal.
    if (physical == nullptr || fields.size() != 1 || message < 0 ||
        static_cast<std::size_t>(message) >= model.messageIds.size())
        return {};
    const auto m = static_cast<std::size_t>(message);
    const db::PhysicalMessage* pm = physical->find(model.messageIds[m]);
    if (pm == nullptr) return {};
    const auto names = fieldNames(model, m);
    const int field = fields.front();
    if (field < 0 || static_cast<std::size_t>(field) >= names.size()) return {};
    // Only the named signal: one that shares its bits under another multiplexer value has
    // another meaning (and unit), so such frames give no point.
    const auto candidates = db::fieldSignals(*pm, names[static_cast<std::size_t>(field)]);
    if (candidates.empty()) return {};
    // Both pointers refer into the database, which must outlive the result.
    return {pm, &pm->signals[static_cast<std::size_t>(candidates.front())]};
}

std::optional<PhysicalPoint> physicalPoint(const PlotSignal& p,
                                           std::span<const std::uint8_t> payload) {
    // The null test must come first, since isPresent is given the dereferenced pointers.
    if (p.signal == nullptr || !db::isPresent(*p.message, *p.signal, payload)) return std::nullopt;
    const std::uint64_t bits = db::rawBits(*p.signal, payload);
    const double value = db::physicalFromBits(*p.signal, bits);
    if (std::isnan(value)) return std::nullopt;
    return PhysicalPoint{value, bits};
}

std::string withUnit(std::string name, const db::PhysicalSignal& s) {
    const std::string& unit = db::plotUnit(s);
    if (!unit.empty()) name.append(" [").append(unit).append("]");
    return name;
}

}  // namespace brenox::live
