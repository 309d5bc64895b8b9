#pragma once

#include <cstdint>

namespace tessary {

// The memory the records decoded from one file's metadata elements take,
// estimated as they are made (each record's own size, counted before its list is
// made, and the heap blocks of its texts and bytes) and bounded, with the payload
// each is decoded from while it is held. A crafted
// element's small children can each become a record tens of times their size;
// the bound refuses such a file before it exhausts memory, while metadata far
// beyond any real file's is read: a million chapters as mkvmerge writes them
// take some 240 MB.
class DecodedMemory {
public:
    class Hold;

    // A desktop holds this with room to spare.
    static constexpr std::uint64_t defaultBound = 1'000'000'000;

    explicit DecodedMemory(std::uint64_t bound = defaultBound) noexcept : bound_(bound), remaining_(bound) {}

    // The top-level element being decoded, which a refusal names.
    void reading(std::uint32_t id, std::uint64_t offset) noexcept {
        id_ = id;
        offset_ = offset;
    }

    // Takes the bytes from what is left. Throws MatroskaError::metadataTooLarge
    // naming what is being read when they do not fit.
    void charge(std::uint64_t bytes);
    // The list of count records of the size, charged before it is made (reserved
    // to its length, so it never grows past it).
    void chargeRecords(std::uint64_t count, std::uint64_t size);
    // A copy of so many bytes in a heap block of its own (Bytes); none when empty.
    void chargeBytes(std::uint64_t length);
    // The heap block of a text's std::string: none for the 15 bytes it holds itself.
    void chargeText(std::uint64_t length);

    // A block of so many bytes held only while an element is decoded (its payload,
    // read whole from the file): charged as chargeBytes charges it, before it is
    // made, and given back when the hold ends.
    [[nodiscard]] Hold hold(std::uint64_t length);

    [[nodiscard]] std::uint64_t remaining() const noexcept { return remaining_; }

private:
    std::uint64_t bound_;
    std::uint64_t remaining_;
    std::uint32_t id_ = 0;
    std::uint64_t offset_ = 0;
};

class DecodedMemory::Hold {
public:
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { memory_.remaining_ += bytes_; }

private:
    friend class DecodedMemory;
    Hold(DecodedMemory& memory, std::uint64_t bytes) noexcept : memory_(memory), bytes_(bytes) {}

    DecodedMemory& memory_;
    std::uint64_t bytes_;
};

} // namespace tessary
