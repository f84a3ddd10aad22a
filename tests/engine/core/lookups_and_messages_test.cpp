/*
 * Checks how entities and components are found, and how messages sent by name reach operations.
 * The fixture builds Player > weapon > Bullet and, after them, a second Bullet at the root; the
 * nested Bullet carries a Receiver and weapon a Marker. Tests then deactivate, extend or detach
 * parts of that tree and look again. Creation order matters throughout, since it decides which
 * match comes first. The last two tests cover transforms: detaching a child, and reading through a
 * handle with no live entity.
 */
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Has one operation for each kind of argument the tests send: none, a number and a text.
struct Receiver : Behaviour {
    int hits = 0;
    float damage = 0.f;
    std::string said;
    void Hit() { ++hits; }
    void ApplyDamage(float amount) { damage += amount; }
    void Say(const std::string& text) { said = text; }
    // sendMessage finds an operation by the name given here.
    static void describe(Describe<Receiver>& d) {
        d.op("Hit", &Receiver::Hit).op("ApplyDamage", &Receiver::ApplyDamage).op("Say", &Receiver::Say);
    }
};

// Declares no operations, so a message to an entity holding just this one has no receiver.
struct Marker : Behaviour {};

// Adds a receiver to its own entity and makes enough entities to move every entity record while a message
// is being delivered.
struct Grower : Behaviour {
    // The new Receiver joins the entity while "Hit" is still being delivered, and that same
    // delivery must go on to reach it.
    void Hit() {
        entity().addComponent<Receiver>();
        for (int i = 0; i < 256; ++i)
            world().createEntity("filler");
    }
    static void describe(Describe<Grower>& d) { d.op("Hit", &Grower::Hit); }
};

// A class lookups find its subclasses as, and one they do not.
struct Controller : Behaviour {
    using Family = Controller;
};
// HeroLike and EnemyLike inherit the alias, so their Family names Controller and not themselves. A
// lookup by either must still find that class alone.
struct HeroLike : Controller {};
struct EnemyLike : Controller {};
struct Plain : Behaviour {};
struct PlainChild : Plain {};

class Lookups : public ::testing::Test {
protected:
    void SetUp() override {
        t.registry.add<Receiver>("Receiver");
        t.registry.add<Marker>("Marker");
        t.registry.add<Grower>("Grower");
        t.registry.add<Controller>("Controller");
        t.registry.add<HeroLike>("HeroLike");
        t.registry.add<EnemyLike>("EnemyLike");
        t.registry.add<Plain>("Plain");
        t.registry.add<PlainChild>("PlainChild");
        World& w = t.make();
        player = w.createEntity("Player");
        weapon = w.createEntity("weapon", player);
        // Made before the root Bullet, so a lookup by the shared name or tag returns this one
        // while it is active.
        bullet = w.createEntity("Bullet", weapon);
        other = w.createEntity("Bullet");
        bullet.setTag("Projectile");
        other.setTag("Projectile");
        bullet.addComponent<Receiver>();
        weapon.addComponent<Marker>();
    }
    World& w() { return *t.world; }
    test::TestWorld t;
    Entity player, weapon, bullet, other;
};

} // namespace

TEST_F(Lookups, ByNamePathAndTag) {
    EXPECT_EQ(w().find("Bullet"), bullet) << "first created wins";
    EXPECT_EQ(w().find("Player/weapon/Bullet"), bullet);
    // The leading slash ties the first name to a root entity; weapon is a child, so "/weapon"
    // finds nothing.
    EXPECT_EQ(w().find("/Player/weapon"), weapon);
    EXPECT_FALSE(w().find("/weapon")) << "a rooted path starts at a root";
    EXPECT_EQ(w().findWithTag("Projectile"), bullet);
    EXPECT_EQ(w().findAllWithTag("Projectile"), (std::vector<Entity>{bullet, other}));
    EXPECT_EQ(player.transform().find("weapon/Bullet"), bullet);
    EXPECT_EQ(player.transform().child(0), weapon);
    // Player has one child, so index 1 is past the end and gives an unset entity.
    EXPECT_FALSE(player.transform().child(1));

    // This also makes the nested Bullet inactive in the hierarchy, which leaves the root one as
    // the first match.
    weapon.setActive(false);
    EXPECT_EQ(w().find("Bullet"), other) << "inactive entities are not found";
    EXPECT_EQ(w().findAllWithTag("Projectile"), (std::vector<Entity>{other}));
}

TEST_F(Lookups, ComponentsOnSelfChildrenParentsAndInTheScene) {
    EXPECT_NE(player.getComponentInChildren<Receiver>(), nullptr);
    EXPECT_EQ(bullet.getComponentInParent<Marker>(), weapon.getComponent<Marker>());
    // getComponent looks at the entity alone; the Receiver sits two levels below.
    EXPECT_EQ(player.getComponent<Receiver>(), nullptr);
    EXPECT_EQ(w().findFirst<Receiver>(), bullet.getComponent<Receiver>());
    weapon.setActive(false);
    EXPECT_EQ(w().findFirst<Receiver>(), nullptr);
    EXPECT_EQ(player.getComponentInChildren<Receiver>(), nullptr);
    // Passing true includes inactive entities in the search.
    EXPECT_NE(player.getComponentInChildren<Receiver>(true), nullptr);
}

TEST_F(Lookups, AFamilyFindsItsSubclassesAndASubclassOnlyItself) {
    HeroLike& hero = player.addComponent<HeroLike>();
    EnemyLike& enemy = other.addComponent<EnemyLike>();
    // Created last although weapon lies below Player and Controller is the base class. The findAll
    // result below puts it last, so neither the tree nor the class decides the order.
    Controller& base = weapon.addComponent<Controller>();
    EXPECT_EQ(player.getComponent<Controller>(), &hero);
    EXPECT_EQ(player.getComponent<EnemyLike>(), nullptr);
    EXPECT_EQ(weapon.getComponent<HeroLike>(), nullptr) << "the base is not its subclass";
    // The search climbs from Bullet and meets weapon's Controller before the HeroLike on Player.
    EXPECT_EQ(bullet.getComponentInParent<Controller>(), &base);
    EXPECT_EQ(w().findFirst<EnemyLike>(), &enemy);
    std::vector<Controller*> all;
    w().findAll(all);
    EXPECT_EQ(all, (std::vector<Controller*>{&hero, &enemy, &base})) << "in creation order";

    other.addComponent<PlainChild>();
    EXPECT_EQ(other.getComponent<Plain>(), nullptr) << "without a Family, a lookup is by the class itself";

    // Several lookups in one pass find what each alone would: the first of a class, a Family's
    // subclass, nothing for a class that is not there.
    Receiver& first = player.addComponent<Receiver>();
    // A duplicate, so that returning the first of a class can be told from returning another.
    player.addComponent<Receiver>();
    const auto [receiver, controller, marker, plain] =
        player.getComponentsOf<Receiver, Controller, Marker, Plain>();
    EXPECT_EQ(receiver, &first);
    EXPECT_EQ(controller, &hero);
    EXPECT_EQ(marker, nullptr);
    EXPECT_EQ(plain, nullptr);
    EXPECT_EQ(std::get<0>(Entity{}.getComponentsOf<Receiver>()), nullptr) << "an unset entity has none";
}

TEST_F(Lookups, MessagesReachEveryReceiverAndReportMissingOnes) {
    // Bullet now holds two Receivers, the fixture's and this one, hence the counts of 2 below.
    auto& second = bullet.addComponent<Receiver>();
    EXPECT_EQ(bullet.sendMessage("Hit"), 2);
    EXPECT_EQ(second.hits, 1);
    EXPECT_EQ(bullet.sendMessage("ApplyDamage", Arg(3)), 2) << "an int widens to a float";
    EXPECT_FLOAT_EQ(second.damage, 3.f);
    bullet.sendMessage("Say", Arg("hello"));
    EXPECT_EQ(second.said, "hello");

    // Weapon has just a Marker: the call returns 0 and logs the missing receiver.
    EXPECT_EQ(weapon.sendMessage("Hit"), 0);
    EXPECT_TRUE(t.log.contains("SendMessage Hit has no receiver!"));
    EXPECT_EQ(bullet.sendMessage("Hut"), 0) << "a name as long as an operation's is not that operation";
    // Emptied so that the line checked next must come from the following call.
    t.log.clear();
    EXPECT_EQ(bullet.sendMessage("Say", Arg(5)), 0) << "a text parameter takes no number";
    EXPECT_TRUE(t.log.contains("SendMessage Say has no receiver!"));
}

// A message passes over a class by one bit of the name's hash; a name that shares the bit with an operation
// must still be refused by its text.
static_assert(operationBit(hashOperationName("Miss21")) == operationBit(hashOperationName("Hit")));

TEST_F(Lookups, AMessageSkipsClassesWithoutTheNameAndFollowsTheEntityAsItChanges) {
    EXPECT_EQ(bullet.sendMessage("Miss21"), 0) << "a name on an operation's bit is not that operation";
    EXPECT_EQ(bullet.getComponent<Receiver>()->hits, 0);

    Entity target = w().createEntity("Target");
    target.addComponent<Marker>(); // no operations: passed over
    target.addComponent<Grower>();
    auto& last = target.addComponent<Receiver>();
    // The three are the Grower, the Receiver added above and the one the Grower adds while
    // handling the message.
    EXPECT_EQ(target.sendMessage("Hit"), 3) << "the receiver added during the message gets it too";
    EXPECT_EQ(last.hits, 1);
    std::vector<Receiver*> receivers;
    target.getComponentsInChildren(receivers);
    ASSERT_EQ(receivers.size(), 2u);
    // The late arrival is second in the list and was hit exactly once.
    EXPECT_EQ(receivers[1]->hits, 1);
}

TEST_F(Lookups, DetachingKeepsTheWorldPlacement) {
    player.transform().setPosition({10.f, 0.f, 0.f});
    player.transform().setEulerAngles({0.f, 90.f, 0.f});
    weapon.transform().setLocalPosition({0.f, 0.f, 2.f}); // two metres ahead of the player
    const Vec3 before = weapon.transform().position();
    // The 90 degree yaw turns the local offset (0, 0, 2) into (2, 0, 0), and 10 + 2 = 12.
    EXPECT_NEAR(before.x, 12.f, 1e-5f) << "positive yaw turns forward towards +x";
    weapon.transform().setParent({});
    EXPECT_NEAR(glm::distance(weapon.transform().position(), before), 0.f, 1e-5f);
    // Weapon had no rotation of its own; once detached it must carry the yaw it had from the
    // player.
    EXPECT_NEAR(weapon.transform().eulerAngles().y, 90.f, 1e-3f);
    EXPECT_FALSE(weapon.transform().parent());
}

TEST_F(Lookups, AnUnsetOrRemovedEntityReadsAsTheIdentityPlacement) {
    // A copy of the handle, which goes stale together with the original when the entity is
    // removed.
    const Entity removed = other;
    // A position other than zero, so that reading the removed entity's old placement would fail
    // the check below.
    other.transform().setPosition({3.f, 4.f, 5.f});
    w().remove(other);
    w().frames(1);
    for (const Entity& e : {Entity{}, removed}) {
        EXPECT_EQ(e.transform().position(), Vec3(0.f));
        EXPECT_EQ(e.transform().lossyScale(), Vec3(1.f));
        EXPECT_NEAR(e.transform().forward().z, 1.f, 1e-6f);
        e.transform().setPosition({1.f, 1.f, 1.f}); // does nothing, and does not fault
        EXPECT_EQ(e.transform().position(), Vec3(0.f));
    }
}
