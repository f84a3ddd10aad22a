// Blocks of many sizes cut from one region of address space taken when the arena is made, so more
// alive at once than ever before takes nothing from the heap: each size class keeps the blocks given
// back for its next request, and a class that needs a fresh one cuts it from the region (the system
// commits the memory as it is first written, so the region's untouched part costs no resident memory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class BlockArena {
public:
    static constexpr std::size_t kChunk = 64 * 1024; // a class's blocks come a chunk at a time

    // A region of `regionBytes` (whole chunks) for blocks up to `largest` bytes. A region the system
    // refuses is halved until it is given (or is none: every request is then refused).
    BlockArena(std::size_t regionBytes, std::size_t largest);
    ~BlockArena();
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;

    // Null when `size` is above the largest block or the region is used up; the caller then goes to
    // the heap, and says so.
    void* allocate(std::size_t size);
    // False for a block the arena did not hand out (the caller's own heap block).
    bool release(void* block);
    bool owns(const void* block) const;
    // What a block from allocate() holds: its class's size, at least what was asked.
    std::size_t blockSize(const void* block) const;

    std::size_t regionBytes() const { return m_chunks * kChunk; }
    std::size_t usedBytes() const { return m_nextChunk * kChunk; }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct SizeClass {
        std::size_t size;
        std::size_t chunks;        // 0: several blocks share a chunk
        FreeBlock* free = nullptr; // given back, for the next request
        std::byte* next = nullptr; // the rest of its current chunk, cut as asked
        std::byte* end = nullptr;
    };
    static constexpr std::uint8_t kNoClass = 0xff;

    std::size_t classOf(std::size_t size) const;
    std::byte* takeChunks(std::size_t count, std::size_t sizeClass);
    std::size_t chunkOf(const void* block) const;

    void* m_allocation = nullptr; // the region as the heap gave it, before aligning to a chunk
    std::byte* m_region = nullptr;
    std::size_t m_chunks = 0, m_nextChunk = 0;
    std::vector<SizeClass> m_classes;
    std::vector<std::uint8_t> m_chunkClass; // each chunk's class; a block's later chunks kNoClass
};

} // namespace engine
