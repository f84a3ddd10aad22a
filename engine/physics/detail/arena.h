// Blocks of slots for the Bullet objects every step reads, so objects made one after another sit side
// by side: on a heap fragmented by a long game they would be scattered, and a step's cost per body
// would then grow with the number of bodies. Freed slots are used again first.
#pragma once

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace engine::detail {

template <std::size_t Size>
class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena() {
        while (m_blocks) {
            Block* next = m_blocks->next;
            btAlignedFree(m_blocks);
            m_blocks = next;
        }
    }

    template <class T, class... Args>
    T* make(Args&&... args) {
        static_assert(sizeof(T) <= sizeof(Slot) && alignof(T) <= alignof(Slot));
        if (!m_free) grow();
        FreeSlot* slot = m_free;
        m_free = slot->next;
        return new (slot) T(std::forward<Args>(args)...);
    }
    template <class T>
    void release(T* object) {
        object->~T();
        m_free = new (object) FreeSlot{m_free};
    }

private:
    static constexpr std::size_t kPerBlock = 64;
    struct alignas(16) Slot { // Bullet's alignment
        std::byte bytes[Size];
    };
    struct FreeSlot {
        FreeSlot* next;
    };
    struct Block {
        Block* next;
        Slot slots[kPerBlock];
    };
    // From Bullet's allocator, like the objects' own parts, and the lists run through the blocks and
    // the free slots themselves: more alive at once than ever before takes nothing from the heap.
    void grow() {
        void* memory = btAlignedAlloc(sizeof(Block), alignof(Block));
        if (!memory) throw std::bad_alloc();
        Block* block = new (memory) Block{m_blocks, {}};
        m_blocks = block;
        for (std::size_t i = kPerBlock; i-- > 0;) // handed out in address order
            m_free = new (&block->slots[i]) FreeSlot{m_free};
    }
    Block* m_blocks = nullptr;
    FreeSlot* m_free = nullptr;
};

// Gives an object back to the arena it came from, or deletes it if it came from the heap.
template <class A>
struct ReturnTo {
    A* arena = nullptr;
    template <class T>
    void operator()(T* object) const {
        if (arena)
            arena->release(object);
        else
            delete object;
    }
};

using BodyArena = Arena<sizeof(btRigidBody)>;
using ShapeArena = Arena<std::max({sizeof(btBoxShape), sizeof(btSphereShape), sizeof(btCapsuleShape),
                                   sizeof(btCapsuleShapeX), sizeof(btCapsuleShapeZ)})>;
using ShapePtr = std::unique_ptr<btCollisionShape, ReturnTo<ShapeArena>>;
using BodyPtr = std::unique_ptr<btRigidBody, ReturnTo<BodyArena>>;

} // namespace engine::detail
