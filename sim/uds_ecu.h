#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace brenox::sim {

using Bytes = std::vector<std::uint8_t>;

// The ECU behind the diagnostic request identifier: a few UDS services over a small data
// identifier store, and the coding memory read and written by the box's read-all and write-all
// routines (also reachable as data identifier 0x0100).
//
// Writes of the coding memory stream: a write that leaves the memory short of its end is
// continued by the next one (packages), any other request starts over at byte 0.
class UdsEcu {
public:
    static constexpr std::uint16_t kCodingDid = 0x0100;

    // `refused`: services answered with 7F <service> 22 (conditions not correct).
    UdsEcu(std::string vin, std::string softwareVersion, std::size_t codingSize,
           std::set<std::uint8_t> refused = {});

    // The answer to one request; empty when the request asks for no answer (3E 80). An answer
    // longer than `maxAnswer` (what one message on the link can carry) is 7F <service> 14.
    Bytes handle(std::span<const std::uint8_t> request, std::size_t maxAnswer = 4095);
    // Read-all: the coding memory in order, in as many positive answers (request with the
    // answer bit, then the next part of the memory) as messages of `maxAnswer` bytes need.
    std::vector<Bytes> readAll(std::span<const std::uint8_t> request, std::size_t maxAnswer);
    // Write-all: request = service, 2-byte identifier, data for the coding memory (what does not
    // fit is dropped). Positive answer echoes service and identifier.
    Bytes writeAll(std::span<const std::uint8_t> request);

    // Strict: a write of a known identifier (the coding memory aside, which is written in
    // packages) whose data length differs from the stored value's is 7F 2E 13.
    void setStrictWriteLength(bool strict) { strictWriteLength_ = strict; }

    std::uint8_t session() const { return session_; }
    const Bytes& coding() const;

private:
    Bytes negative(std::uint8_t sid, std::uint8_t code) const { return {0x7F, sid, code}; }
    Bytes readDids(std::span<const std::uint8_t> request) const;
    Bytes writeDid(std::span<const std::uint8_t> request);
    void writeCoding(std::span<const std::uint8_t> data);

    std::map<std::uint16_t, Bytes> dids_;
    std::size_t codingSize_;
    std::uint8_t session_ = 1;
    std::set<std::uint8_t> refused_;
    std::size_t writeCursor_ = 0;
    bool strictWriteLength_ = false;
};

}  // namespace brenox::sim
