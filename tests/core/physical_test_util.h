/*
 * Reads one DBC text into the three forms the tests need: the view model, the physical values and
 * the value tables. All come from the same constant, so message and field indexes found in the
 * model belong to the same signals throughout.
 */
#pragma once

// A small database with physical values: a signed Motorola signal with factor and offset, a
// scaled Intel one, a value table and a multiplexer; the parser's model and the physical reader
// both read it.

#include <memory>
#include <string_view>

#include "brenox/db/dbc_parser.h"
#include "brenox/db/physical_values.h"
#include "brenox/db/view_model.h"
#include "brenox/live/decoding.h"

namespace brenox::test {

// The ranges follow from the raw limits: Temp 255 * 0.5 - 20 = 107.5, Angle -32768 * 0.1 - 5 =
// -3281.8. Volts and Amps share bits 8 to 23, and Sel decides which one a frame carries.
inline constexpr std::string_view kPlotDbc =
    "BU_: ECU\n"
    "BO_ 100 Chassis: 8 ECU\n"
    " SG_ Temp : 0|8@1+ (0.5,-20) [-20|107.5] \"degC\" ECU\n"
    " SG_ Mode : 8|2@1+ (1,0) [0|3] \"\" ECU\n"
    " SG_ Angle : 39|16@0- (0.1,-5) [-3281.8|3271.7] \"deg\" ECU\n"
    "\n"
    "BO_ 200 Mux: 4 ECU\n"
    " SG_ Sel M : 0|8@1+ (1,0) [0|1] \"\" ECU\n"
    " SG_ Volts m0 : 8|16@1+ (0.1,0) [0|6553.5] \"V\" ECU\n"
    " SG_ Amps m1 : 8|16@1- (0.01,0) [-327.68|327.67] \"A\" ECU\n"
    "\n"
    "VAL_ 100 Mode 0 \"Off\" 1 \"Eco\" ;\n";

struct PlotDatabase {
    std::shared_ptr<db::ParameterCanObj> model = std::make_shared<db::ParameterCanObj>();
    std::shared_ptr<const db::PhysicalDatabase> physical;
    live::ValueTables tables;

    PlotDatabase() {
        db::DbcFileParser parser;
        const nlohmann::json file = parser.parseLocal(std::string(kPlotDbc), false);
        db::buildParameterCanObj(file, false, *model);
        // The tables come from the parsed JSON, while the physical reader below goes back to the
        // DBC text itself.
        tables = live::valueTablesFromJson(file["Signals_Values_Map"], false);
        physical = std::make_shared<const db::PhysicalDatabase>(db::readDbcPhysical(kPlotDbc));
    }
    // Takes the identifier as the DBC writes it, in decimal, and gives the model index or -1.
    int message(std::uint32_t id) const {
        for (std::size_t m = 0; m < model->messageIds.size(); ++m)
            if (model->messageIds[m] == id) return static_cast<int>(m);
        return -1;
    }
    // m must be a real index: a -1 from message() would turn into a huge number in the cast. An
    // unknown name gives -1.
    int field(int m, std::string_view name) const {
        const auto names = live::fieldNames(*model, static_cast<std::size_t>(m));
        for (std::size_t j = 0; j < names.size(); ++j)
            if (names[j] == name) return static_cast<int>(j);
        return -1;
    }
};

}  // namespace brenox::test
