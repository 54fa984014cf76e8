#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace brenox::sim {

using Bytes = std::vector<std::uint8_t>;

// The ECU behind the diagnostic request identifier: a few UDS services over a small data
// identifier store, and the coding memory read and written by the box's read-all and write-all
// routines (also reachable as data identifier 0x0100).
class UdsEcu {
public:
    static constexpr std::uint16_t kCodingDid = 0x0100;

    UdsEcu(std::string vin, std::string softwareVersion, std::size_t codingSize);

    // The answer to one request; empty when the request asks for no answer (3E 80).
    Bytes handle(std::span<const std::uint8_t> request);
    // Read-all: positive answer to the read request followed by the whole coding memory.
    Bytes readAll(std::span<const std::uint8_t> request) const;
    // Write-all: request = service, 2-byte identifier, data written from the start of the coding
    // memory (what does not fit is dropped). Positive answer echoes service and identifier.
    Bytes writeAll(std::span<const std::uint8_t> request);

    std::uint8_t session() const { return session_; }
    const Bytes& coding() const;

private:
    Bytes negative(std::uint8_t sid, std::uint8_t code) const { return {0x7F, sid, code}; }
    Bytes readDids(std::span<const std::uint8_t> request) const;
    Bytes writeDid(std::span<const std::uint8_t> request);

    std::map<std::uint16_t, Bytes> dids_;
    std::size_t codingSize_;
    std::uint8_t session_ = 1;
};

}  // namespace brenox::sim
