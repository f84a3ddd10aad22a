// Repeating timers and timed sequences. Each belongs to a component and dies with it; both are resumed
// between frame ticks in the order they were started, against the scaled game clock.
#pragma once

#include "engine/time/callback.h"
#include "engine/time/sequence.h"
#include "engine/time/time.h"

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

class Behaviour;

class Scheduler {
public:
    explicit Scheduler(const Time& time);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // A negative period fires once. A repeating timer due at once while the clock stands still (time
    // scale 0) makes its first call in the first pass after game time has moved, not in a paused one.
    void startTimer(Behaviour& owner, const Callback& callback, double delay, double period);
    void cancelTimers(Behaviour& owner);

    SequenceId startSequence(Behaviour& owner, Sequence sequence);
    void stopSequence(const Behaviour& owner, SequenceId id);
    void stopSequences(Behaviour& owner);

    // The same for many owners at once (sorted by std::less), in one pass over the records: a wave of
    // removals costs one pass, not one per component.
    void cancelTimers(std::span<const Behaviour* const> sortedOwners);
    void stopSequences(std::span<const Behaviour* const> sortedOwners);

    // Fires the due timers, then resumes the sequences whose wait is over.
    void run();
    // Drops every timer and sequence without running anything, as when the world goes away.
    void clear();

    std::size_t timerCount() const { return m_timers.size() - m_deadTimers; }
    std::size_t sequenceCount() const { return m_liveSequences; }
    void reserve(std::size_t timers, std::size_t sequences);

private:
    struct TimerRecord {
        Behaviour* owner; // null once cancelled or fired for the last time
        Callback callback;
        std::int64_t dueNs;
        std::int64_t periodNs; // < 0: once
        bool waitsForClock;    // due now, started at scale 0: fires once the clock is past dueNs
    };
    struct SequenceRecord {
        Behaviour* owner = nullptr;
        Sequence::Handle handle;
        std::uint32_t generation = 0;
        std::int64_t suspendedFrame = 0;
        // The wait, copied out of the coroutine frame so a check touches only this record.
        WaitKind kind = WaitKind::None;
        std::int64_t untilNs = 0;
        bool running = false;
        bool stopRequested = false;
    };

    struct Now {
        std::int64_t frame;
        std::int64_t gameNs;
        std::int64_t realNs;
    };
    static bool ready(const SequenceRecord& r, const Now& now);
    static std::uint32_t& timersOf(Behaviour& owner);
    static std::uint32_t& sequencesOf(Behaviour& owner);
    void timerEnded(Behaviour& owner);
    void resume(std::size_t index);
    void finish(SequenceRecord& r);
    void compactTimers();
    void compactSequences();

    const Time& m_time;
    std::vector<TimerRecord> m_timers;
    std::size_t m_deadTimers = 0;
    std::vector<SequenceRecord> m_sequences;
    std::vector<std::uint32_t> m_order; // indices into m_sequences in start order
    std::vector<std::uint32_t> m_freeSequences;
    std::size_t m_liveSequences = 0;
};

} // namespace engine
