// Saved progress in the preference store: the highest unlocked level, coins and two rating values.
// Every property set writes all four keys and flushes, so progress is never left half-saved.
#pragma once

namespace engine {
class PreferenceStore;
}

namespace game {

class Preferences {
public:
    // The store the saved progress lives in; bound once at start-up (tests bind their own).
    static void bindStore(engine::PreferenceStore& store);
    static Preferences& Instance();
    static void resetForNewProcess();

    int Level() const { return _level; }
    void setLevel(int value);
    int Coins() const { return _coins; }
    void setCoins(int value);
    int RateUs() const { return _rateUs; }
    void setRateUs(int value);
    int isRate() const { return _isRate; }
    void setIsRate(int value);

    void Load();
    void Save();
    // Deletes every key of the store (also other owners' keys), then loads the defaults.
    void Reset();

private:
    int _level = 1;
    int _coins = 0;
    int _rateUs = 1;
    int _isRate = 0;
};

} // namespace game
