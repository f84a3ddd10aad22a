// The strings every damage decision rests on: entity tags, entity names and messages sent by name, with
// the fixed damage amounts. Components compare against these constants, and the content check reports
// scene data that uses a tag or name the game does not know where one is expected.
#pragma once

#include <array>
#include <string_view>

namespace game::combat {

namespace tag {
inline constexpr std::string_view kPlayer = "Player";
inline constexpr std::string_view kEnemy = "Enemy";
inline constexpr std::string_view kBullet = "bullet";
inline constexpr std::string_view kMissile = "missile";
inline constexpr std::string_view kBulletCapital = "Bullet"; // a different tag from "bullet"
inline constexpr std::string_view kWater = "water";
inline constexpr std::string_view kTerrain = "Terrain";
inline constexpr std::string_view kParticle = "Particle";
inline constexpr std::string_view kShuriken = "Shuriken";
inline constexpr std::string_view kBuildings = "buildings";
inline constexpr std::string_view kJet = "Jet";
inline constexpr std::string_view kCar = "Car";
inline constexpr std::string_view kFire = "Fire";
inline constexpr std::string_view kWeapon = "Weapon";
// The engine's own: an entity nobody tagged.
inline constexpr std::string_view kUntagged = "Untagged";

inline constexpr std::array kAll{kPlayer,   kEnemy,    kBullet,    kMissile, kBulletCapital, kWater, kTerrain,
                                 kParticle, kShuriken, kBuildings, kJet,     kCar,           kFire,  kWeapon};
} // namespace tag

namespace name {
inline constexpr std::string_view kDestroyer = "Destroyer";
inline constexpr std::string_view kPatrolBoat = "PatrolBoat";
inline constexpr std::string_view kF16a = "f16a";
inline constexpr std::string_view kF16aOff = "f16a_off";
inline constexpr std::string_view kF16aCarrier = "f16a_carrier";
inline constexpr std::string_view kHelicopterEnemy = "HelicopterEnemy";
inline constexpr std::string_view kDrone = "Drone";
inline constexpr std::string_view kF16aDeadOff = "f16a_Dead_off"; // the wreck spawned 2 units up
inline constexpr std::string_view kPatrolBot = "PatrolBot";
inline constexpr std::string_view kAiSensor = "AI_Sensor";
inline constexpr std::string_view kPlayer = "Player";
inline constexpr std::string_view kTank = "Tank";
inline constexpr std::string_view kMainCamera = "Main Camera";
inline constexpr std::string_view kBulletEnemyClone = "bullet_enemy(Clone)";
inline constexpr std::string_view kBulletEnemyAirClone = "bullet_enemy air(Clone)";
inline constexpr std::string_view kBulletMiniRocketClone = "bullet_minirocket(Clone)";
inline constexpr std::string_view kBulletNormalClone = "bullet_normal(Clone)";
inline constexpr std::string_view kLauncherBullet = "Bullet";
inline constexpr std::string_view kLauncherMissile = "Missile";
inline constexpr std::string_view kLauncherGuideMissile = "GuideMissile";
inline constexpr std::string_view kPlayerGunPath = "Player/weapon/Bullet";
inline constexpr std::string_view kSmoke = "Smoke";

// Shapes of a ship: the ship is the shape's parent, which takes the damage and the push.
inline constexpr std::array kShipShapes{kDestroyer, kPatrolBoat};
// Flying enemies: area damage goes to their hit points and never pushes them.
inline constexpr std::array kFlyingEnemies{kF16a, kHelicopterEnemy, kDrone, kF16aOff, kF16aCarrier};
} // namespace name

namespace message {
inline constexpr std::string_view kSetDamage = "SetDamage";
inline constexpr std::string_view kSetStart = "SetStart";
} // namespace message

namespace amount {
inline constexpr float kProjectileOnHero = 5.f;  // whatever the round's damageAmount
inline constexpr int kBulletTagHit = 10;         // a "bullet" touching a DamageControl
inline constexpr int kInstantKillInfantry = 110; // EnemyScript.ApplyDamage
inline constexpr float kInstantKillMelee = 100.f;
inline constexpr int kSmokeAtOrBelow = 59; // hit points at which a flying enemy starts to smoke
} // namespace amount

template <std::size_t N>
constexpr bool isOneOf(std::string_view text, const std::array<std::string_view, N>& table) {
    for (std::string_view entry : table)
        if (entry == text) return true;
    return false;
}

inline constexpr bool isKnownTag(std::string_view t) {
    return t == tag::kUntagged || isOneOf(t, tag::kAll);
}
inline constexpr bool isShipShape(std::string_view n) {
    return isOneOf(n, name::kShipShapes);
}
inline constexpr bool isFlyingEnemy(std::string_view n) {
    return isOneOf(n, name::kFlyingEnemies);
}

} // namespace game::combat
