#pragma once

// The physical signal behind a chart plot or gauge: a slot of exactly one field shows that
// field's signal when physical values are on. Resolved when the slots are read, so that a frame
// costs a decode and no look-up.

#include <optional>
#include <span>
#include <string>

#include "brenox/db/physical_values.h"
#include "brenox/db/view_model.h"
#include "brenox/live/dispatch_events.h"

namespace brenox::live {

struct PlotSignal {
    const db::PhysicalMessage* message = nullptr;
    const db::PhysicalSignal* signal = nullptr;  // null: the slot shows raw values
};

// The field's signal as the cards map it (the one the field is named after). None without a
// physical database, for a slot of several fields (their composite stays raw) or where the
// database does not know the field.
PlotSignal plotSignal(const db::ParameterCanObj& model, const db::PhysicalDatabase* physical,
                      int message, std::span<const int> fields);

// The signal's value in the frame; nullopt when the frame does not carry it (its multiplexer
// selects another page) or the value is not a number.
std::optional<PhysicalPoint> physicalPoint(const PlotSignal& p,
                                           std::span<const std::uint8_t> payload);

// "name [unit]", or the name alone for a signal without a unit.
std::string withUnit(std::string name, const db::PhysicalSignal& s);

}  // namespace brenox::live
