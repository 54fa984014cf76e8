#pragma once

// Coding parameters: a device's parameter memory read with one service and shown as named bit
// fields. A name ends in "_sig<bits>:"; fields follow each other from bit 0 of the memory,
// least significant bit first (so 8, 16 and 32 bit fields on byte boundaries are whole
// little-endian values). Also the coding file, the answers of the box and the read/write-all
// commands. UI thread only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brenox/diag/iso_tp_request.h"

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::diag {

inline constexpr std::string_view kCodingNote =
    "each data key must  be end with _sigx(x for signal size) and last element must  not end "
    "with ,";
// Parameters of a new coding file, and its "LengthInBytes".
inline constexpr std::size_t kNewFileParameters = 50;

struct DiagnoseParamerClass {
    std::string titelParameterDiagnose;
    std::uint64_t valueParameterDiagnose = 0;
};

enum class diagnoseStates { idleDiagnose, kickSensorEPROMreadAll, kickSensorWriteParameters };

// Bits of the field a name describes: the number after "_sig"; 8 when there is none or it is
// outside 1..64.
int signalSize(std::string_view name);
std::uint64_t maxValueOf(int bits);
// Bytes the fields occupy together (bits rounded up).
std::size_t totalBytesOf(const std::vector<std::string>& names);

// Fields of `names` read from `memory` while they lie wholly inside it; bytes of the memory
// beyond the named fields become parameters "Byte<j>_sig8:" (j = parameter position, at least
// two hex digits), and their names are appended to `names`.
std::vector<DiagnoseParamerClass> decodeParameters(std::vector<std::string>& names,
                                                   std::span<const std::uint8_t> memory);
// The inverse: every value masked to its field, packed into a zero-filled area.
std::vector<std::uint8_t> packParameters(const std::vector<DiagnoseParamerClass>& params);

std::string formatValue(std::uint64_t value, bool hex);
// An empty or unreadable text counts as 0.
std::uint64_t parseValue(std::string_view text, bool hex);
bool isHexText(std::string_view text);
bool isDecimalText(std::string_view text);

struct EditedValue {
    std::uint64_t value = 0;
    bool clamped = false;  // above the field's maximum: the maximum
};
EditedValue editValue(std::string_view text, bool hex, int bits);

// A coding file ("Diagnose_Files/<name>.json").
struct CodingFile {
    std::string readService;
    std::string writeService;
    std::string lengthInBytes;
    std::string action;
    std::string packageLengthInBytes;
    bool hexFormat = true;
    std::vector<DiagnoseParamerClass> data;

    std::vector<std::string> names() const;
    std::size_t length() const;         // "LengthInBytes", 0 when unreadable
    std::size_t packageLength() const;  // "PackagelengthInBytes", 0 when unreadable
};

// 50 parameters of 8 bits, value 255, named with hex or decimal positions.
CodingFile newCodingFile(bool hex);
// ISO 8859-1 text. None (with `error`) when it is not JSON or has no "data" object.
std::optional<CodingFile> parseCodingFile(std::string_view latin1Text, std::string& error);
std::string codingFileText(const CodingFile& file);

// The request identifier of the diagnose screens: as isoTpTarget, but 02ED79AE when
// "ISOTP_TAG" holds no "/".
IsoTpTarget diagnoseTarget(const settings::SettingsStore& store);

struct CodingCommand {
    std::string text;
    std::size_t requestLength = 0;  // the last request length it sets
};
// "READ_ALL" + action when the action is 1 to 4 hex digits, else the read service as an
// ordinary request (short or long form).
CodingCommand readAllCommand(const CodingFile& file, const IsoTpTarget& target);
// One command per package of "PackagelengthInBytes" data bytes (all data in one when it is 0
// or not smaller than the data); each carries the write service and its package.
std::vector<CodingCommand> writeAllCommands(const CodingFile& file, std::string_view writeService,
                                            std::span<const std::uint8_t> data,
                                            const IsoTpTarget& target);

// What a finished diagnostic payload means to the screens.
struct ResponseAction {
    enum class Kind { None, Positive, Negative, Info } kind = Kind::None;
    std::vector<std::uint8_t> payload;  // positive: the payload with its first byte cleaned
    std::vector<std::uint8_t> data;     // positive: after the last request's bytes; info: shown
    std::string negative;               // negative: "22 31"
};
ResponseAction classifyResponse(std::span<const std::uint8_t> payload,
                                std::size_t lastRequestLength);
// "HEX : 41-42\nASCII: AB" (UTF-8; control characters, 00-1F and 7F-9F, shown as ".").
std::string hexAsciiMessage(std::span<const std::uint8_t> data);
// "negativ response 22 31"
std::string negativeToast(std::string_view negative);

// The coding screen's rules: the parameters, the bytes of the running read, the state.
class StandartDiagnoseScreenState {
public:
    void load(const CodingFile& file);
    const CodingFile& file() const { return file_; }
    CodingFile& file() { return file_; }
    const std::vector<std::string>& names() const { return names_; }
    const std::vector<DiagnoseParamerClass>& params() const { return file_.data; }
    const std::vector<std::uint8_t>& received() const { return received_; }

    // Starts a read: empties the parameters and the received bytes.
    void startReadAll();
    // A delivered positive answer; true when the read reached "LengthInBytes".
    bool onResponse(std::span<const std::uint8_t> payload, std::size_t lastRequestLength);
    EditedValue setValue(std::size_t index, std::string_view text);
    // The parameters' bytes exceed "LengthInBytes".
    bool exceedsLength() const;

private:
    CodingFile file_;
    std::vector<std::string> names_;
    std::vector<std::uint8_t> received_;
};

}  // namespace brenox::diag
