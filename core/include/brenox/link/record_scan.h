#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace brenox::link {

// Position of each message identifier in the live model's identifier list, built once per model
// so that a record's lookup does not walk the list. Answers as "index of the first entry equal
// to it, else -1": a duplicate identifier keeps its first position.
class IdentifierIndex {
public:
    IdentifierIndex() = default;
    explicit IdentifierIndex(std::span<const std::uint32_t> identifiers);

    int find(std::uint32_t identifier) const {
        if (keys_.empty()) return -1;
        for (std::size_t slot = hash(identifier);; slot = (slot + 1) & mask_) {
            int value = values_[slot];
            if (value < 0) return -1;
            if (keys_[slot] == identifier) return value;
        }
    }
    std::size_t size() const { return count_; }

private:
    std::size_t hash(std::uint32_t id) const {
        return static_cast<std::size_t>((id * 0x9E3779B1u) >> shift_) & mask_;
    }

    std::vector<std::uint32_t> keys_;
    std::vector<int> values_;  // -1 marks an empty slot
    std::size_t mask_ = 0;
    unsigned shift_ = 0;
    std::size_t count_ = 0;
};

// The result of one scan of a joined buffer.
struct MessagesParseSeq {
    std::vector<std::size_t> startIndexes;
    std::vector<int> messageIndexes;
    std::vector<std::uint32_t> identifiers;
    bool hasRemainder = false;
    std::size_t remainderStart = 0;

    std::size_t size() const { return startIndexes.size(); }
    // Keeps the capacity, so a reused result does not allocate in steady state.
    void clear();
};

// Finds whole records by their start and end marks, stepping one byte at a time outside records.
// The remainder starts where the last record found ends (the whole buffer when none was found):
// counting it from the buffer length instead would drop a record that straddles the end of an
// out-of-step buffer.
void checkPatternInArray(std::span<const std::uint8_t> buffer, const IdentifierIndex& identifiers,
                         MessagesParseSeq& out);
MessagesParseSeq checkPatternInArray(std::span<const std::uint8_t> buffer,
                                     const IdentifierIndex& identifiers);

}  // namespace brenox::link
