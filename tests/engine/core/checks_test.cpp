// The engine's own rules, checked in every build (these run in the ci build, which defines NDEBUG), and
// the rule for extending a class through its Family: hooks only, never a step of the same name.
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

std::vector<std::string> g_calls;

struct Unregistered : Behaviour {};

// A kit-like base: its routine is a frame tick, and it offers a hook for subclasses.
struct MeleeBase : Behaviour {
    using Family = MeleeBase;
    virtual ~MeleeBase() = default;
    virtual void onRetarget() {}
    void onCreate() { g_calls.push_back("base.create"); }
    void onFrameTick() {
        onRetarget();
        g_calls.push_back("base.frame");
    }
};
// Extends through the hook, and adds a step the base does not have: both fine.
struct HookedEnemy : MeleeBase {
    void onRetarget() override { g_calls.push_back("hooked.retarget"); }
    void onLateTick() { g_calls.push_back("hooked.late"); }
};
// Would switch the base's routine off.
struct TickingEnemy : MeleeBase {
    void onFrameTick() { g_calls.push_back("ticking.frame"); }
};
struct WakingEnemy : MeleeBase {
    void onCreate() {}
};
// Hides through a class in between that is not registered itself.
struct Between : MeleeBase {
    void onFrameTick() {}
};
struct BelowBetween : Between {};

struct TwoOps : Behaviour {
    int hits = 0;
    void Hit() { ++hits; }
    void Heal() {}
    static void describe(Describe<TwoOps>& d) { d.op("Hit", &TwoOps::Hit).op("Heal", &TwoOps::Heal); }
};

// Names of every length around the hash's 4- and 8-byte reads.
struct NamedOps : Behaviour {
    int calls = 0;
    void Call() { ++calls; }
    static constexpr const char* kNames[] = {"Go",
                                             "Jump",
                                             "Fire1",
                                             "EightChr",
                                             "NineChars",
                                             "ApplyDamage",
                                             "SixteenCharName!",
                                             "SeventeenCharName"};
    static void describe(Describe<NamedOps>& d) {
        for (const char* name : kNames)
            d.op(name, &NamedOps::Call);
    }
};

struct DescribedTwice : Behaviour {
    void Hit() {}
    static void describe(Describe<DescribedTwice>& d) {
        d.op("Hit", &DescribedTwice::Hit).op("Hit", &DescribedTwice::Hit);
    }
};

class ChecksDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

} // namespace

TEST_F(ChecksDeathTest, AddingAnUnregisteredClassNamesTheClassAndTheEntity) {
    test::TestWorld t;
    World& w = t.make();
    Entity weapon = w.createEntity("weapon", w.createEntity("Player"));
    EXPECT_DEATH(weapon.addComponent<Unregistered>(),
                 "check failed: /Player/weapon: .*Unregistered is not a registered component class");
}

TEST_F(ChecksDeathTest, RegistrationRefusesAStepThatHidesItsFamilys) {
    struct Case {
        const char* what;
        void (*add)(ClassRegistry&);
        const char* message;
    };
    const Case cases[] = {
        {"a frame tick over the kit's routine",
         [](ClassRegistry& r) {
             r.add<MeleeBase>("MeleeBase");
             r.add<TickingEnemy>("TickingEnemy");
         },
         "TickingEnemy \\(.*TickingEnemy\\) declares onFrameTick, which hides the onFrameTick of its Family "
         "MeleeBase"},
        {"a creation step",
         [](ClassRegistry& r) {
             r.add<MeleeBase>("MeleeBase");
             r.add<WakingEnemy>("WakingEnemy");
         },
         "WakingEnemy .* declares onCreate, which hides the onCreate of its Family MeleeBase"},
        {"through an unregistered class in between, with the Family not registered either",
         [](ClassRegistry& r) { r.add<BelowBetween>("BelowBetween"); },
         "BelowBetween .* declares onFrameTick, which hides the onFrameTick of its Family .*MeleeBase"},
        {"one name for two classes",
         [](ClassRegistry& r) {
             r.add<MeleeBase>("Enemy");
             r.add<HookedEnemy>("Enemy");
         },
         "two component classes registered as Enemy: .*HookedEnemy"},
        {"an operation described twice", [](ClassRegistry& r) { r.add<DescribedTwice>("DescribedTwice"); },
         "DescribedTwice: operation Hit is described twice"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_DEATH(
            {
                ClassRegistry registry;
                k.add(registry);
            },
            k.message);
    }
}

// A literal's hash is worked out by the compiler and a data name's at run time: both must agree, and a
// name one byte off, at any byte, must miss.
TEST(Operations, ANameReadAtRunTimeMeetsItsLiteralAndNoNeighbour) {
    static_assert(OperationName("ApplyDamage").hash == hashOperationName("ApplyDamage"));
    EXPECT_EQ(OperationName::runtime(std::string("ApplyDamage")).hash, OperationName("ApplyDamage").hash);
    EXPECT_EQ(OperationName::runtime(std::string("Go")).hash, OperationName("Go").hash);

    test::TestWorld t;
    t.registry.add<NamedOps>("NamedOps");
    World& w = t.make();
    Entity e = w.createEntity("e");
    auto& c = e.addComponent<NamedOps>();
    for (const char* literal : NamedOps::kNames) {
        const std::string name = literal;
        SCOPED_TRACE(name);
        EXPECT_EQ(e.sendMessage(name), 1);
        for (std::size_t at = 0; at < name.size(); ++at) {
            std::string near = name;
            near[at] = static_cast<char>(near[at] ^ 0x20);
            EXPECT_EQ(e.sendMessage(near), 0) << near;
        }
        EXPECT_EQ(e.sendMessage(name + "x"), 0);
        EXPECT_EQ(e.sendMessage(name.substr(1)), 0);
    }
    EXPECT_EQ(c.calls, static_cast<int>(std::size(NamedOps::kNames)));
}

TEST(Extension, ASubclassThroughHooksKeepsTheFamilysRoutineAndAddsItsOwnSteps) {
    g_calls.clear();
    test::TestWorld t;
    t.registry.add<MeleeBase>("MeleeBase");
    t.registry.add<HookedEnemy>("HookedEnemy");
    World& w = t.make();
    w.createEntity("enemy").addComponent<HookedEnemy>();
    w.frame();
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"base.create", "hooked.retarget", "base.frame", "hooked.late"}));
}

// The hash only picks the candidate: a name that meets an operation's hash is still not that operation.
// The lookup takes the hash as given, which forces a collision; near names go through the whole path.
TEST(Operations, AHashHitIsConfirmedByTheText) {
    ClassRegistry registry;
    const ClassInfo& info = registry.add<TwoOps>("TwoOps");
    ASSERT_NE(info.findOperation("Hit"), nullptr);
    EXPECT_EQ(info.findOperation(hashOperationName("Hit"), "Hut"), nullptr)
        << "same hash and length, other text";
    EXPECT_EQ(info.findOperation(hashOperationName("Heal"), "Hit"), nullptr);
    EXPECT_EQ(info.findOperation(hashOperationName("Hit"), "Hit"), info.findOperation("Hit"));

    test::TestWorld t;
    t.registry.add<TwoOps>("TwoOps");
    World& w = t.make();
    Entity e = w.createEntity("e");
    auto& c = e.addComponent<TwoOps>();
    for (const char* near : {"Hut", "hit", "Hit ", "Hi", "HitHit", ""}) {
        EXPECT_EQ(e.sendMessage(near), 0) << near;
        EXPECT_FALSE(w.call(c, near)) << near;
    }
    EXPECT_EQ(c.hits, 0);
    EXPECT_EQ(e.sendMessage("Hit"), 1);
    EXPECT_EQ(c.hits, 1);
}
