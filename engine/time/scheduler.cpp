#include "engine/time/scheduler.h"

#include "engine/core/behaviour.h"
#include "engine/core/check.h"

#include <algorithm>
#include <array>
#include <functional>

namespace engine {

Scheduler::~Scheduler() {
    clear();
}

// Each component keeps its own count of live timers and sequences, so the world asks the scheduler about
// it only when it has some.
std::uint32_t& Scheduler::timersOf(Behaviour& owner) {
    return owner.record().timerCount;
}
std::uint32_t& Scheduler::sequencesOf(Behaviour& owner) {
    return owner.record().sequenceCount;
}
void Scheduler::timerEnded(Behaviour& owner) {
    std::uint32_t& count = timersOf(owner);
    check(count > 0, "timer count of component #{} below zero", owner.id().index);
    --count;
    ++m_deadTimers;
}

void Scheduler::clear() {
    // The owners are going away with the world, or already gone: their counts are not touched.
    for (SequenceRecord& r : m_sequences)
        if (r.handle) r.handle.destroy();
    m_sequences.clear();
    m_order.clear();
    m_freeSequences.clear();
    m_liveSequences = 0;
    m_timers.clear();
    m_deadTimers = 0;
}

Scheduler::Scheduler(const Time& time) : m_time(time) {
    // Room for a level's usual count, so the first time a few more run at once (a hero's power that
    // starts its next round from the last) allocates nothing.
    constexpr std::size_t kTimerRoom = 256, kSequenceRoom = 64;
    reserve(kTimerRoom, kSequenceRoom);
}

void Scheduler::reserve(std::size_t timers, std::size_t sequences) {
    m_timers.reserve(timers);
    m_sequences.reserve(sequences);
    m_order.reserve(sequences);
    m_freeSequences.reserve(sequences);
}

void Scheduler::startTimer(Behaviour& owner, const Callback& callback, double delay, double period) {
    const std::int64_t periodNs = period < 0 ? -1 : secondsToNs(period);
    ++timersOf(owner);
    const std::int64_t delayNs = secondsToNs(delay < 0 ? 0 : delay);
    // A countdown started behind a paused briefing must not tick before the game runs; its later calls
    // keep their places on the period, counted from the start.
    const bool waitsForClock = periodNs >= 0 && delayNs == 0 && m_time.timeScale() == 0.f;
    m_timers.push_back({&owner, callback, m_time.gameNs() + delayNs, periodNs, waitsForClock});
}

void Scheduler::cancelTimers(Behaviour& owner) {
    if (timersOf(owner) == 0) return;
    for (TimerRecord& t : m_timers)
        if (t.owner == &owner) {
            t.owner = nullptr;
            timerEnded(owner);
        }
    // Compacting here would make removing many components quadratic; the next pass compacts.
}

namespace {
// The owners of a wave, sorted, behind a bitmap of their hashes: most records belong to an owner that
// stays, and the bitmap turns those away in a load instead of a search.
class OwnerSet {
public:
    explicit OwnerSet(std::span<const Behaviour* const> sorted) : m_sorted(sorted) {
        for (const Behaviour* owner : sorted) {
            const std::size_t b = bit(owner);
            m_bits[b / 64] |= std::uint64_t{1} << (b % 64);
        }
    }
    bool contains(const Behaviour* owner) const {
        if (!owner) return false;
        const std::size_t b = bit(owner);
        if (!((m_bits[b / 64] >> (b % 64)) & 1)) return false;
        return std::binary_search(m_sorted.begin(), m_sorted.end(), owner, std::less<>{});
    }

private:
    static constexpr int kLog2Bits = 15; // 4 KiB: a wave of a thousand fills 3 % of it
    static std::size_t bit(const Behaviour* owner) {
        const auto a = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(owner));
        return static_cast<std::size_t>((a * 0x9E3779B97F4A7C15ull) >> (64 - kLog2Bits));
    }
    std::span<const Behaviour* const> m_sorted;
    std::array<std::uint64_t, (std::size_t{1} << kLog2Bits) / 64> m_bits{};
};
} // namespace

void Scheduler::cancelTimers(std::span<const Behaviour* const> sortedOwners) {
    if (sortedOwners.empty() || m_timers.empty()) return;
    const OwnerSet going(sortedOwners);
    for (TimerRecord& t : m_timers)
        if (going.contains(t.owner)) {
            Behaviour& owner = *t.owner;
            t.owner = nullptr;
            timerEnded(owner);
        }
}

void Scheduler::stopSequences(std::span<const Behaviour* const> sortedOwners) {
    if (sortedOwners.empty() || m_liveSequences == 0) return;
    const OwnerSet going(sortedOwners);
    for (SequenceRecord& r : m_sequences) {
        if (!r.handle || !going.contains(r.owner)) continue;
        if (r.running)
            r.stopRequested = true;
        else
            finish(r);
    }
}

SequenceId Scheduler::startSequence(Behaviour& owner, Sequence sequence) {
    Sequence::Handle handle = sequence.release();
    if (!handle) return {};
    std::uint32_t index;
    if (!m_freeSequences.empty()) {
        index = m_freeSequences.back();
        m_freeSequences.pop_back();
    } else {
        index = static_cast<std::uint32_t>(m_sequences.size());
        m_sequences.emplace_back();
        // Neither holds a sequence twice, so they grow only with the records.
        m_order.reserve(m_sequences.capacity());
        m_freeSequences.reserve(m_sequences.capacity());
    }
    SequenceRecord& r = m_sequences[index];
    r.owner = &owner;
    r.handle = handle;
    r.stopRequested = false;
    r.running = false;
    ++m_liveSequences;
    ++sequencesOf(owner);
    m_order.push_back(index);
    const SequenceId id{index, r.generation};
    resume(index); // runs up to its first wait, as the caller expects
    return id;
}

void Scheduler::stopSequence(const Behaviour& owner, SequenceId id) {
    if (id.index >= m_sequences.size()) return;
    SequenceRecord& r = m_sequences[id.index];
    if (!r.handle || r.generation != id.generation || r.owner != &owner) return;
    if (r.running)
        r.stopRequested = true;
    else
        finish(r);
}

void Scheduler::stopSequences(Behaviour& owner) {
    if (sequencesOf(owner) == 0) return;
    for (SequenceRecord& r : m_sequences) {
        if (!r.handle || r.owner != &owner) continue;
        if (r.running)
            r.stopRequested = true;
        else
            finish(r);
    }
}

void Scheduler::finish(SequenceRecord& r) {
    std::uint32_t& count = sequencesOf(*r.owner);
    check(count > 0, "sequence count of component #{} below zero", r.owner->id().index);
    --count;
    r.handle.destroy();
    r.handle = {};
    r.owner = nullptr;
    ++r.generation;
    --m_liveSequences;
    m_freeSequences.push_back(static_cast<std::uint32_t>(&r - m_sequences.data()));
}

bool Scheduler::ready(const SequenceRecord& r, const Now& now) {
    if (now.frame <= r.suspendedFrame) return false;
    switch (r.kind) {
    case WaitKind::None:
    case WaitKind::Frame:
        return true;
    case WaitKind::GameTime:
        return now.gameNs >= r.untilNs;
    case WaitKind::RealTime:
        return now.realNs >= r.untilNs;
    case WaitKind::Condition: {
        const WaitState& w = r.handle.promise().wait;
        return w.condition(w.conditionState);
    }
    }
    return true;
}

void Scheduler::resume(std::size_t index) {
    // The vector may grow while the sequence runs (it can start others), so re-index afterwards.
    m_sequences[index].running = true;
    m_sequences[index].handle.resume();
    SequenceRecord& r = m_sequences[index];
    r.running = false;
    if (r.handle.done() || r.stopRequested) {
        finish(r);
        return;
    }
    Sequence::promise_type& p = r.handle.promise();
    r.suspendedFrame = m_time.frameCount();
    if (!p.stamped) {
        if (p.wait.kind == WaitKind::GameTime) p.wait.untilNs = m_time.gameNs() + secondsToNs(p.wait.seconds);
        if (p.wait.kind == WaitKind::RealTime) p.wait.untilNs = m_time.realNs() + secondsToNs(p.wait.seconds);
        p.stamped = true;
    }
    r.kind = p.wait.kind;
    r.untilNs = p.wait.untilNs;
}

void Scheduler::run() {
    const std::int64_t now = m_time.gameNs();
    for (std::size_t i = 0, n = m_timers.size(); i < n; ++i) {
        // Re-read each time round: a callback may start timers and grow the vector.
        while (m_timers[i].owner && m_timers[i].dueNs <= now) {
            TimerRecord& t = m_timers[i];
            if (t.waitsForClock) {
                if (t.dueNs == now) break;
                t.waitsForClock = false;
            }
            Behaviour& owner = *t.owner;
            const Callback callback = t.callback;
            if (t.periodNs < 0) {
                t.owner = nullptr;
                timerEnded(owner);
            } else {
                t.dueNs = t.periodNs > 0 ? t.dueNs + t.periodNs : now + 1;
            }
            callback(owner);
        }
    }

    // The clocks stand still during the pass; read once, as a sequence's code may write anything.
    const Now clocks{m_time.frameCount(), now, m_time.realNs()};
    for (std::size_t i = 0, n = m_order.size(); i < n; ++i) {
        const std::uint32_t index = m_order[i];
        const SequenceRecord& r = m_sequences[index];
        if (!r.handle || !ready(r, clocks)) continue;
        resume(index);
    }
    compactTimers();
    compactSequences();
}

void Scheduler::compactTimers() {
    if (m_deadTimers == 0) return;
    std::erase_if(m_timers, [](const TimerRecord& t) { return t.owner == nullptr; });
    m_deadTimers = 0;
}

void Scheduler::compactSequences() {
    if (m_order.size() == m_liveSequences) return;
    // A freed slot may already hold a newer sequence, appended later in the order: keep only the last
    // mention of each live slot so start order holds.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_order.size(); ++i) {
        const std::uint32_t index = m_order[i];
        if (!m_sequences[index].handle) continue;
        m_order[kept++] = index;
    }
    m_order.resize(kept);
    if (m_order.size() != m_liveSequences) {
        // Duplicates: a slot freed and reused within one pass. Drop the earlier mentions.
        std::vector<std::uint32_t> seen(m_sequences.size(), 0);
        std::size_t out = m_order.size();
        for (std::size_t i = m_order.size(); i-- > 0;) {
            const std::uint32_t index = m_order[i];
            if (seen[index]++) continue;
            m_order[--out] = index;
        }
        m_order.erase(m_order.begin(), m_order.begin() + static_cast<std::ptrdiff_t>(out));
    }
}

} // namespace engine
