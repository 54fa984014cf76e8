#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace brenox::db {

// A stable text form of a parsed CAN database (the database-file object of a DBC parse), for
// people and for golden tests. UTF-8, "\n" line ends, texts in double quotes so that blanks show:
//
//   dbc summary 1
//   channel "CAN"                          the CAN_CHANNEL entry
//   nodes N: "A" "B" ...                   the node names a user can choose (may be omitted: 0)
//   messages N
//   message 0x1A3 dlc 8 sender "ECU"       per message, file order: id in hexadecimal, length,
//     header "TX CAN Message  Foo:  0x1A3"   sender, header text,
//     field "Sig  :   8" init 05             and one line per layout line with its init value
//                                            ('init line "..."' when the names differ)
//   value tables N
//   table "Sig"                            per signal name (sorted), its pairs in numeric order
//     0 "Off"
//   block N bytes channel "channel0" bit rate 500000 fd 0 receive R transmit T cyclic C
//   cyclic 0x1A3 cycle 100 fast 0 delay 0 il 1 start delay 0 nm 0 nmh 0 dlc 8 payload 0011AA..
//   file name "Demo"
//
// An error result prints as one line: error "text".
std::string summarizeDbc(const nlohmann::json& database, const std::vector<std::string>& nodes);

}  // namespace brenox::db
