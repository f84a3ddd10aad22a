#include "game/combat/damage_shoot.h"

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "game/combat/combat_names.h"
#include "game/combat/damage_control.h"
#include "game/combat/damage_manager.h"
#include "kits/character/third_person_controller.h"

#include <fmt/format.h>

namespace game {

namespace {
constexpr float kLongestLife = 5.f;
constexpr float kUpwardsModifier = 3.f;

// Overlap results, one list per nesting level: a death an explosion causes may set off another. Made
// with the program, with room for more shapes than a blast catches in the shipped levels; a bigger
// blast or a longer chain grows them, and says so once.
constexpr std::size_t kBlastRoom = 256;
constexpr std::size_t kChainRoom = 8;

std::vector<std::vector<engine::Collider*>> makeOverlapLists() {
    std::vector<std::vector<engine::Collider*>> lists(kChainRoom);
    for (auto& list : lists)
        list.reserve(kBlastRoom);
    return lists;
}
std::vector<std::vector<engine::Collider*>> g_overlapLists = makeOverlapLists();
bool g_overlapGrowthReported = false;

std::vector<engine::Collider*>& overlapScratch(int depth) {
    if (depth >= static_cast<int>(g_overlapLists.size())) g_overlapLists.resize(depth + 1);
    return g_overlapLists[depth];
}
int g_explosionDepth = 0;

// A blast's pushes, given together once the outermost blast has dealt all its damage, so the bodies'
// loads and arithmetic overlap instead of each waiting between two units' damage. One list for every
// nesting level: the forces on a body add up in the order they were dealt.
std::vector<engine::ExplosionPush>& pendingPushes() {
    static std::vector<engine::ExplosionPush> pushes = [] {
        std::vector<engine::ExplosionPush> room;
        room.reserve(256); // a blast in a crowd without growing it in play
        return room;
    }();
    return pushes;
}
} // namespace

void DamageShoot::describe(engine::Describe<DamageShoot>& d) {
    kits::DamageBase::describe(d);
    d.field("Explosive", &DamageShoot::Explosive)
        .field("ExplosionRadius", &DamageShoot::ExplosionRadius)
        .field("ExplosionForce", &DamageShoot::ExplosionForce)
        .field("HitedActive", &DamageShoot::HitedActive)
        .field("TimeActive", &DamageShoot::TimeActive)
        .field("RandomTimeActive", &DamageShoot::RandomTimeActive)
        .field("timetemp", &DamageShoot::timetemp)
        .field("hit", &DamageShoot::hit);
    d.op("Active", &DamageShoot::Active)
        .op("ActiveE", &DamageShoot::ActiveE)
        .op("WaterActive", &DamageShoot::WaterActive)
        .op("ExplosionDamage", &DamageShoot::ExplosionDamage);
    d.check(&DamageShoot::checkData);
}

void DamageShoot::checkData(engine::ReadContext& ctx) const {
    // A round passes through whatever bears its own tag: an untagged round would fly through every
    // untagged wall and unit.
    const std::string& own = entity().tag();
    if (own == combat::tag::kUntagged || !combat::isKnownTag(own)) {
        ctx.pushField("tag");
        ctx.error(fmt::format(
            "a projectile needs one of the combat tags (\"bullet\", \"missile\", ...), got \"{}\"", own));
        ctx.popField();
    }
}

void DamageShoot::onStart() {
    myaudio = engine::Ref<engine::AudioSource>(getComponent<engine::AudioSource>());
    timetemp = world().time().time();
    if (RandomTimeActive) TimeActive = services().random.range(TimeActive * 0.5f, TimeActive);
    if (!owner) return;
    engine::PhysicsWorld* physics = services().physics;
    auto* own = getComponent<engine::Collider>();
    auto* theirs = owner.getComponent<engine::Collider>();
    if (physics && own && theirs) physics->ignoreCollision(*own, *theirs);
}

void DamageShoot::onFrameTick() {
    if (m_spent) return;
    world().remove(entity(), kLongestLife); // the earliest request stands: 5 s from the first frame
    if (TimeActive > 0.f && world().time().time() >= timetemp + TimeActive) ActiveE();
}

void DamageShoot::onCollisionEnter(const engine::Collision& contact) {
    if (!HitedActive || m_spent) return;
    const engine::Entity other = contact.entity;
    if (other.compareTag(combat::tag::kWater)) return WaterActive();
    if (other.compareTag(combat::tag::kParticle)) return;
    if (other.tag() == entity().tag()) return;
    const bool hero = other.compareTag(combat::tag::kPlayer);
    if (hero || !Explosive) NormalDamage(other);
    if (hero)
        ActiveE(); // the hero takes the 5 and never the blast of the round that hit it
    else
        Active();
}

void DamageShoot::NormalDamage(const engine::Collision& contact) {
    NormalDamage(contact.entity);
}

void DamageShoot::NormalDamage(engine::Entity other) {
    if (engine::AudioSource* audio = myaudio.get()) {
        audio->clip = hit;
        audio->play();
    }
    if (other.compareTag(combat::tag::kPlayer)) {
        if (auto* hero = other.getComponent<kits::ThirdPersonController>())
            hero->currentHealth -= combat::amount::kProjectileOnHero;
        return;
    }
    if (auto* control = other.getComponent<DamageControl>()) control->ApplyDamage(damageAmount);
}

void DamageShoot::Active() {
    detonate(impactEffect, Explosive);
}
void DamageShoot::ActiveE() {
    detonate(impactEffect, false);
}
void DamageShoot::WaterActive() {
    detonate(waterImpactEffect, Explosive);
}

void DamageShoot::detonate(const engine::TemplateRef& effect, bool areaDamage) {
    if (m_spent) return;
    m_spent = true;
    const engine::Transform t = transform();
    spawnEffect(effect, t.position(), t.rotation());
    if (areaDamage) ExplosionDamage();
    world().remove(entity());
}

void DamageShoot::ExplosionDamage() {
    const engine::Vec3 centre = transform().position();
    const std::size_t lists = g_overlapLists.size();
    std::vector<engine::Collider*>& shapes = overlapScratch(g_explosionDepth);
    const std::size_t room = shapes.capacity();
    services().physics->overlapSphere(centre, ExplosionRadius, engine::kAllLayers, shapes);
    if (!g_overlapGrowthReported && (shapes.capacity() != room || g_overlapLists.size() != lists)) {
        g_overlapGrowthReported = true;
        services().log->write(fmt::format("{}: DamageShoot: a blast {} deep in a chain caught {} shapes; its "
                                          "list, with room for {} in each of {} levels, grew",
                                          world().pathOf(entity()), g_explosionDepth + 1, shapes.size(),
                                          kBlastRoom, kChainRoom));
    }
    ++g_explosionDepth;
    for (engine::Collider* shape : shapes)
        if (shape->isActiveAndEnabled()) // a death earlier in this blast may have switched it off
            blastShape(shape->entity(), centre);
    if (--g_explosionDepth > 0) return;
    std::vector<engine::ExplosionPush>& pushes = pendingPushes();
    if (engine::PhysicsWorld* physics = services().physics) physics->addExplosionForces(pushes);
    pushes.clear();
}

void DamageShoot::blastShape(engine::Entity hitEntity, const engine::Vec3& centre) {
    const std::string& shapeName = hitEntity.name();
    if (combat::isShipShape(shapeName)) {
        const engine::Entity ship = hitEntity.transform().parent();
        if (!ship) {
            services().log->write(fmt::format("{}: DamageShoot: shape \"{}\" has no ship above it; skipped",
                                              world().pathOf(hitEntity), shapeName));
            return;
        }
        blastUnit(ship, centre);
        return;
    }
    if (combat::isFlyingEnemy(shapeName)) {
        if (auto* manager = hitEntity.getComponent<DamageManager>())
            manager->ApplyDamage(damageAmount, entity());
        return;
    }
    // Aircraft are known by their exact names; a copy spawned under "f16a(Clone)" is not one. The name
    // is read again: the damage may have spawned entities and moved the records.
    if (auto* unnamed = blastUnit(hitEntity, centre); unnamed && unnamed->reportBlastMissOnce())
        services().log->write(fmt::format(
            "{}: DamageShoot: a DamageManager unit named \"{}\" is not one of the aircraft names; "
            "blasts push it and never take its hit points",
            world().pathOf(hitEntity), hitEntity.name()));
}

DamageManager* DamageShoot::blastUnit(engine::Entity unit, const engine::Vec3& centre) {
    if (unit.getComponent<DamageControl>()) DamageControl::passDamage(unit, damageAmount);
    // Looked up after the damage, which may have added the body or switched it off.
    const auto [body, manager] = unit.getComponentsOf<engine::RigidBody, DamageManager>();
    if (body && body->isActiveAndEnabled() && !body->isKinematic)
        pendingPushes().push_back(
            {body->handle(), ExplosionForce, centre, ExplosionRadius, kUpwardsModifier});
    return manager;
}

} // namespace game
