#pragma once

// Records of one LDF parse run. They live as long as the LdfParserClass that fills them.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brenox::db {

// Node name -> simulated by the box, in the order the user saw the nodes.
using LinNodeSelection = std::vector<std::pair<std::string, bool>>;

struct LinSignalsElements {
    std::string name;
    std::string encodingName = " {";  // " {" when no Signal_representation line names the signal
    int bitSize = 0;
    std::uint64_t initValue = 0;  // byte arrays packed little-endian
    std::string subscriber = "noSubsriber";
    // The signal's encoding; only present when the signal has a representation.
    bool hasEncoding = false;
    std::map<std::string, std::string> logicalValues;  // raw value text -> label
    std::optional<std::map<std::string, std::string>>
        physicalValue;  // Scaling, Offset, Unit, MinRange, MaxRange
};

// One bit field of a frame's payload, in payload order. Reserved chunks carry their size as
// offset (offsetBySignal of the record model) and init value 0.
struct LinField {
    std::string name;
    int offset = 0;
    int size = 0;
    std::uint64_t initValue = 0;
};

enum class LinFrameKind { Unconditional, EventTriggered, Diagnostic, Sporadic };

struct LinFramesElements {
    std::string name;
    LinFrameKind kind = LinFrameKind::Unconditional;
    int cycleTime = 0;
    int id = 0;
    std::string publisher;
    std::string firstSubscriber;
    int length = 0;
    std::optional<int>
        direction;    // unconditional and diagnostic frames: 0 simulated publisher, else 2
    std::string nad;  // diagnostic frames
    std::vector<LinField> fields;       // offsetBySignal / sizeBySignal / initValues, index-aligned
    std::vector<int> associatedFrames;  // positions in the frame list, -1 when unknown
    std::string collisionTableName;     // event-triggered frames
    std::uint64_t initWord = 0;
    std::optional<std::vector<std::uint8_t>> initBytes;  // unconditional frames only
};

struct LinFrameStruct {  // lin_frame_struct
    std::string name;
    std::uint8_t frameType = 0;  // 0 unconditional, 1 event-triggered, 16 sporadic, 17 diagnostic
    std::uint8_t length = 0;
    std::uint8_t responseMode = 0;
    std::uint8_t dataOffset = 0;
    std::uint8_t flagOffset = 0;
    std::uint8_t flagBytes = 0;
    std::array<std::uint8_t, 8> extraData{};
};

struct LinSchedulerElements {
    std::string frameName;
    std::string publisher;
    int delay = 0;
};

struct LinScheduleData {
    int frameIndex = -1;
    std::optional<int> delay;
    std::array<std::uint8_t, 8> data{0, 0, 0, 0, 0, 0, 0, 0xFF};
};

struct LinScheduleDesc {
    int entryCount = 0;
    int kind = 1;
};

}  // namespace brenox::db
