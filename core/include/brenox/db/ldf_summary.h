#pragma once

// A stable text summary of one LDF parse, printed by `brenox-tool db inspect FILE.ldf` and
// compared by the golden tests. Lines, in this order:
//
//   ldf summary
//   nodes: MASTER; SLAVE, SLAVE...                (master first; every node simulated)
//   bus speed: N
//   version flags: protocol P, language L        (0 = 2.1, 1 = other)
//   nad: 0xNN (target NODE)
//   nad list: ENTRY | ENTRY...
//   signals: N
//     signal NAME size S init I subscriber "TEXT" encoding NAME|none
//       logical: RAW="LABEL", ...                (only with logical values)
//       physical: Scaling="..." Offset=.. Unit=.. MinRange=.. MaxRange=..
//   frames: N
//     frame K NAME KIND id 0xNN length L publisher P subscriber S direction TX|RX|- cycle C [nad N]
//       descriptor: type T length L response R data D flag F flagbytes B extra XX XX ...
//       associated: NAME(POS), ...               (event-triggered and sporadic frames)
//       field NAME size S init I                 (payload order)
//       init bytes: XX XX ...                    (unconditional frames)
//   frame ids: ...    u16 ids: ...
//   schedule tables: N (2 built-in first)
//     table K NAME entries E kind D              (the built-in tables are named "(built-in)")
//       entry frame F delay D data XX ...
//   scheduler lines: N
//     NAME publisher P delay D
//   messages: TEXT | TEXT ...
//   database: N frames, M signals with value tables, file NAME.json|none
//   block: N bytes
//     OFFSET: XX XX ... (32 bytes a line)
//
// A failed parse gives "ldf summary" followed by "error: TEXT".

#include <string>
#include <string_view>

#include "brenox/db/ldf_parser.h"

namespace brenox::db {

std::string summarizeLdf(const LdfParserClass& parser, const LdfParseResult& result,
                         const std::vector<std::string>& nodes);

// Parses `text` with every node simulated (settings go to `store`) and summarises it.
std::string summarizeLdfText(std::string_view text, settings::SettingsStore& store);

}  // namespace brenox::db
