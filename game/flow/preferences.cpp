#include "game/flow/preferences.h"

#include "engine/prefs/preference_store.h"

#include <memory>

namespace game {

namespace {
engine::MemoryPreferenceStore g_fallbackStore; // for a run that never bound one
engine::PreferenceStore* g_store = &g_fallbackStore;
std::unique_ptr<Preferences> g_instance;
} // namespace

void Preferences::bindStore(engine::PreferenceStore& store) {
    g_store = &store;
}

Preferences& Preferences::Instance() {
    if (!g_instance) {
        g_instance = std::make_unique<Preferences>();
        g_instance->Load();
    }
    return *g_instance;
}

void Preferences::resetForNewProcess() {
    g_instance.reset();
    g_store = &g_fallbackStore;
}

void Preferences::Load() {
    _isRate = g_store->getInt("israte", 0);
    _level = g_store->getInt("level", 1);
    _coins = g_store->getInt("coins", 0);
    _rateUs = g_store->getInt("rateUs", 1);
}

void Preferences::Save() {
    g_store->setInt("israte", _isRate);
    g_store->setInt("level", _level);
    g_store->setInt("coins", _coins);
    g_store->setInt("rateUs", _rateUs);
    g_store->flush();
}

void Preferences::Reset() {
    g_store->deleteAll();
    g_store->flush();
    Load();
}

void Preferences::setLevel(int value) {
    _level = value;
    Save();
}

void Preferences::setCoins(int value) {
    _coins = value;
    Save();
}

void Preferences::setRateUs(int value) {
    _rateUs = value;
    Save();
}

void Preferences::setIsRate(int value) {
    _isRate = value;
    Save();
}

} // namespace game
