#include "support/test_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace engine;

namespace {

std::vector<std::string> g_ticks;

struct Small : Behaviour {
    int value = 0;
};
struct Medium : Behaviour {
    std::array<float, 50> values{};
};
// Larger than a whole storage block: one per block.
struct Huge : Behaviour {
    std::array<std::byte, 70'000> bytes{};
};

struct Ticker : Behaviour {
    std::string label;
    Ref<Ticker> disableOnTick;
    void onFrameTick() {
        g_ticks.push_back(label);
        if (disableOnTick) disableOnTick->setEnabled(false);
    }
};

struct DurationProbe : Behaviour {
    std::vector<float> given;
    std::vector<float> clock;
    void onPhysicsTick(float dt) {
        given.push_back(dt);
        clock.push_back(world().time().deltaTime());
    }
    void onFrameTick(float dt) {
        given.push_back(dt);
        clock.push_back(world().time().deltaTime());
    }
};

std::vector<int> g_numbers;
// Small enough that its class's blocks hold thousands: a pass walks long runs of slots.
struct Numbered : Behaviour {
    int number = 0;
    void onFrameTick() { g_numbers.push_back(number); }
};

class ComponentStorage : public ::testing::Test {
protected:
    void SetUp() override {
        g_ticks.clear();
        t.registry.add<Small>("Small");
        t.registry.add<Medium>("Medium");
        t.registry.add<Huge>("Huge");
        t.registry.add<Ticker>("Ticker");
        t.registry.add<DurationProbe>("DurationProbe");
        t.registry.add<Numbered>("Numbered");
        t.make();
    }
    World& world() { return *t.world; }

    template <class T>
    void expectEachKnowsItsOwnPlace(const std::vector<std::pair<Entity, T*>>& made) {
        for (const auto& [entity, component] : made) {
            ASSERT_EQ(component->entity(), entity);
            ASSERT_EQ(&component->world(), &world());
            ASSERT_EQ(Ref<T>(component).get(), component);
            ASSERT_EQ(entity.template getComponent<T>(), component);
        }
    }

    template <class T>
    void fillRemoveAndRefill(int count) {
        std::vector<std::pair<Entity, T*>> made;
        for (int i = 0; i < count; ++i) {
            Entity e = world().createEntity("c" + std::to_string(i));
            made.emplace_back(e, &e.addComponent<T>());
        }
        expectEachKnowsItsOwnPlace(made);
        // Free every third slot, then fill them again: reused slots must know their new entities.
        std::vector<std::pair<Entity, T*>> kept;
        for (std::size_t i = 0; i < made.size(); ++i)
            if (i % 3 == 0)
                world().remove(made[i].first);
            else
                kept.push_back(made[i]);
        world().frame(0);
        for (int i = 0; i < count / 3; ++i) {
            Entity e = world().createEntity("again" + std::to_string(i));
            kept.emplace_back(e, &e.addComponent<T>());
        }
        expectEachKnowsItsOwnPlace(kept);
    }

    std::vector<Ticker*> tickers(std::initializer_list<const char*> labels) {
        std::vector<Ticker*> out;
        for (const char* label : labels) {
            auto& c = world().createEntity(label).addComponent<Ticker>();
            c.label = label;
            out.push_back(&c);
        }
        return out;
    }

    test::TestWorld t;
};

} // namespace

// Components find their entity and world from their own address; this holds across many blocks, for
// small, middling and block-sized classes, and after slots are reused.
TEST_F(ComponentStorage, EveryComponentKnowsItsEntityAcrossBlocksAndReusedSlots) {
    fillRemoveAndRefill<Small>(9000); // tiny classes get capped blocks
    fillRemoveAndRefill<Medium>(700);
    fillRemoveAndRefill<Huge>(4);
}

TEST_F(ComponentStorage, TicksKeepCreationOrderWhenANewComponentTakesAFreedSlot) {
    auto ts = tickers({"a", "b", "c", "d"});
    world().frame(0);
    world().remove(ts[1]->entity());
    world().frame(0);
    tickers({"e"}); // into b's slot, between a and c in storage
    world().frame(0);
    g_ticks.clear();
    world().frame(0);
    EXPECT_EQ(g_ticks, (std::vector<std::string>{"a", "c", "d", "e"}));
}

// A pass walks runs of neighbouring slots: whatever is disabled, inactive or reused between them, and
// across block edges, it runs exactly the live components, in creation order.
TEST_F(ComponentStorage, APassRunsTheLiveComponentsInCreationOrderWhateverLiesBetween) {
    struct Made {
        Entity entity;
        Numbered* component;
    };
    std::vector<Made> made;
    int next = 0;
    const auto make = [&] {
        Entity e = world().createEntity("n");
        auto& c = e.addComponent<Numbered>();
        c.number = next++;
        made.push_back({e, &c});
    };
    for (int i = 0; i < 9000; ++i) // over two blocks
        make();
    const auto expectLive = [&](const char* what) {
        std::vector<int> live;
        for (const Made& m : made)
            if (m.entity && m.entity.activeInHierarchy() && m.component->enabled())
                live.push_back(m.component->number);
        std::sort(live.begin(), live.end()); // numbers follow creation
        world().frame(0);
        g_numbers.clear();
        world().frame(0);
        EXPECT_EQ(g_numbers, live) << what;
    };
    expectLive("all live");
    for (std::size_t i = 0; i < made.size(); i += 3)
        made[i].component->setEnabled(false);
    expectLive("every third disabled");
    for (std::size_t i = 4090; i < 4110; ++i) // about the first block's end
        made[i].entity.setActive(false);
    expectLive("a stretch inactive across a block edge");
    for (std::size_t i = 0; i < made.size(); i += 6)
        made[i].component->setEnabled(true);
    expectLive("some re-enabled, joining between the others");
    for (std::size_t i = 1; i < 600; i += 5)
        world().remove(made[i].entity);
    world().frame(0);
    std::erase_if(made, [](const Made& m) { return !m.entity; });
    for (int i = 0; i < 200; ++i) // into the freed slots first, then after the rest
        make();
    expectLive("freed slots taken by newer components");
}

TEST_F(ComponentStorage, AComponentDisabledEarlierInThePassDoesNotTick) {
    auto ts = tickers({"a", "b", "c"});
    world().frame(0);
    ts[0]->disableOnTick = ts[2];
    g_ticks.clear();
    world().frame(0);
    world().frame(0);
    EXPECT_EQ(g_ticks, (std::vector<std::string>{"a", "b", "a", "b"}));
}

TEST_F(ComponentStorage, ATickTakingTheDurationGetsWhatTheClockSays) {
    for (const float scale : {1.f, 0.5f}) {
        SCOPED_TRACE(scale);
        auto& probe = world().createEntity("probe").addComponent<DurationProbe>();
        world().time().setTimeScale(scale);
        world().frames(10);
        ASSERT_FALSE(probe.given.empty());
        EXPECT_EQ(probe.given, probe.clock);
        world().remove(probe.entity());
        world().frame(0);
    }
}
