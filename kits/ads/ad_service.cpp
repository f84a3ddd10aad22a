/*
 * Simulates loading, showing and closing ads with one small state record, a Slot, per ad kind.
 * Public calls set flags and due times; afterFrameTicks completes what has come due and then hands
 * the queued events to subscribers, so a caller never hears the outcome inside its own call. A
 * full-screen ad needs both initialization and a filled slot, and it covers the game from show
 * until finishShow. The test modes skip the timers or force an outcome, but their events still go
 * through the queue.
 */
#include "kits/ads/ad_service.h"

#include "engine/audio/audio_system.h"
#include "engine/ui/gui_system.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

namespace {

// Indexed by the numeric value of AdEvent, so the order must match the enum: RewardedCompleted is
// 11 and reads entry 11. Adding an event means adding its name at the same position.
constexpr std::array<std::string_view, 15> kEventNames{
    "Initialized",        "InitializationFailed",   "InterstitialLoaded", "InterstitialLoadFailed",
    "InterstitialShown",  "InterstitialShowFailed", "InterstitialClosed", "RewardedLoaded",
    "RewardedLoadFailed", "RewardedShown",          "RewardedShowFailed", "RewardedCompleted",
    "RewardedClosed",     "BannerLoaded",           "BannerLoadFailed"};

// Queued events hold only a view of the error text, so it must be static to be still valid at
// dispatch.
constexpr std::string_view kNoFill = "No fill";
constexpr std::string_view kNetworkError = "Network error";
constexpr std::string_view kInitFailed = "Initialization failed";

// Events raised by a handler are raised in the same pass; this bounds a handler loop.
constexpr int kMaxDispatchRounds = 8;

} // namespace

std::string_view adEventName(AdEvent event) {
    const auto i = static_cast<std::size_t>(event);
    return i < kEventNames.size() ? kEventNames[i] : std::string_view("?");
}

AdService::AdService(World& world, AdConfig config) : m_world(world), m_config(std::move(config)) {
    m_queue.reserve(16);
    m_raising.reserve(16);
    m_shows.reserve(64);
    world.addSystem(*this, engine::order::kAdSystem);
    world.services().ads = this;
}

AdService::~AdService() {
    // Gives input, time and sound back if an ad is still up; otherwise the world would stay
    // suspended after the service is gone.
    if (m_showing) coverGame(false);
    // Clears the pointer only if it is still this service, so one installed later stays in place.
    if (m_world.services().ads == this) m_world.services().ads = nullptr;
    m_world.removeSystem(*this);
}

std::int64_t AdService::dueIn(float seconds) const {
    // A negative delay counts as zero, which makes the work due at the next afterFrameTicks.
    return nowNs() + secondsToNs(std::max(seconds, 0.f));
}

AdService::Slot& AdService::slot(AdKind kind) {
    switch (kind) {
    case AdKind::Rewarded:
        return m_rewarded;
    case AdKind::Banner:
        return m_banner;
    case AdKind::Interstitial:
        break;
    }
    return m_interstitial;
}

// --- the frame --------------------------------------------------------------------------------------

void AdService::afterFrameTicks() {
    // One reading serves every timer of the pass. Timers run before the queue is drained, so a
    // load that finishes here is also announced here.
    const std::int64_t now = nowNs();
    if (m_initializing && now >= m_initDueNs) finishInitialization();
    for (Slot* s : {&m_interstitial, &m_rewarded, &m_banner})
        if (s->loading && now >= s->dueNs) finishLoad(*s);
    if (m_showing && now >= m_showEndNs) finishShow(true);

    for (int round = 0; round < kMaxDispatchRounds && !m_queue.empty(); ++round) {
        // Swapping leaves m_queue empty for events that handlers raise, so the list being walked
        // does not change. Events left after the last round wait for the next frame.
        m_raising.swap(m_queue);
        for (const AdEventArgs& args : m_raising)
            dispatch(args);
        m_raising.clear();
    }
}

// --- events -----------------------------------------------------------------------------------------

AdService::Subscription AdService::subscribe(AdEvent kind, Handler handler) {
    // During a dispatch the new listener waits in m_joining, because growing m_listeners could
    // move the handler that is running.
    const Subscription s{m_nextId++};
    (m_dispatching > 0 ? m_joining : m_listeners).push_back({s.id, kind, std::move(handler)});
    return s;
}

void AdService::unsubscribe(Subscription subscription) {
    // Id 0 also marks listeners removed during a dispatch, so an empty subscription must not reach
    // the search.
    if (!subscription) return;
    const auto same = [&](const Listener& l) { return l.id == subscription.id; };
    std::erase_if(m_joining, same);
    const auto it = std::find_if(m_listeners.begin(), m_listeners.end(), same);
    if (it == m_listeners.end()) return;
    // A handler may be running: keep its function alive until the dispatch is over.
    if (m_dispatching > 0)
        it->id = 0;
    else
        m_listeners.erase(it);
}

void AdService::raise(AdEvent kind, int placement, std::string_view error, AdReward reward) {
    m_queue.push_back({kind, placement, error, reward});
}

void AdService::dispatch(const AdEventArgs& args) {
    ++m_dispatching;
    for (std::size_t i = 0; i < m_listeners.size(); ++i)
        if (m_listeners[i].id != 0 && m_listeners[i].kind == args.kind) m_listeners[i].handler(args);
    // Removed listeners are erased and waiting ones added only when the outermost dispatch ends;
    // until then the list keeps its size and positions.
    if (--m_dispatching > 0) return;
    std::erase_if(m_listeners, [](const Listener& l) { return l.id == 0; });
    for (Listener& l : m_joining)
        m_listeners.push_back(std::move(l));
    m_joining.clear();
}

// --- initialisation ---------------------------------------------------------------------------------

void AdService::initialize(bool consent) {
    // Consent is updated on every call, even when initialization is already running or done. After
    // a failure both flags are false, so a new call tries again.
    m_consent = consent;
    if (m_initialized || m_initializing) return;
    m_initializing = true;
    m_initDueNs = dueIn(m_config.initDelay);
    if (m_mode == AdMode::AlwaysReady) finishInitialization();
}

void AdService::finishInitialization() {
    m_initializing = false;
    // Leaves m_initialized false, which keeps available() false whatever the slots hold.
    if (m_mode == AdMode::Failing) return raise(AdEvent::InitializationFailed, -1, kInitFailed);
    m_initialized = true;
    raise(AdEvent::Initialized);
}

// --- loading ----------------------------------------------------------------------------------------

void AdService::load(Slot& s) {
    // Initialization is not required: a slot may fill earlier, and available() checks for both.
    if (s.loading || s.ready) return;
    s.loading = true;
    s.dueNs = dueIn(m_config.loadDelay);
    if (m_mode == AdMode::AlwaysReady) finishLoad(s);
}

void AdService::finishLoad(Slot& s) {
    s.loading = false;
    if (m_mode == AdMode::Failing) return raise(s.loadFailed, -1, kNetworkError);
    const float rate = m_config.fillRate;
    // Only a real chance draws, so a fill rate of 0 or 1 leaves the game's random sequence alone.
    const bool fills = m_mode == AdMode::AlwaysReady || rate >= 1.f ||
                       (m_mode == AdMode::Normal && rate > 0.f && m_world.services().random.value() < rate);
    // Empty is tested separately because a fill rate of 1 sets fills in that mode too. In Normal
    // mode with a rate of 0.25, a draw of 0.1 fills and 0.3 does not.
    if (!fills || m_mode == AdMode::Empty) return raise(s.loadFailed, -1, kNoFill);
    s.ready = true;
    raise(s.loaded);
}

// --- showing ----------------------------------------------------------------------------------------

bool AdService::available(const Slot& s) const {
    return m_initialized && s.ready && !m_showing;
}

bool AdService::isInterstitialAvailable(int /*placement*/) const {
    return available(m_interstitial);
}

bool AdService::isRewardedAvailable(int /*placement*/) const {
    return available(m_rewarded);
}

void AdService::show(Slot& s, int placement) {
    const bool ok = available(s);
    // Recorded before the check below, so refused requests appear in the record as well.
    m_shows.push_back({s.kind, placement, m_world.time().frameCount(), ok});
    if (!ok) return raise(s.showFailed, placement);
    // The loaded ad is used up at once, so the next one can be loaded while this one is showing.
    s.ready = false;
    m_showing = &s;
    m_showPlacement = placement;
    m_showEndNs = dueIn(m_config.showDuration);
    coverGame(true);
    raise(s.shown, placement);
}

// The ad is its own screen: the game under it gets no input, no game time and no sound until it closes,
// and what is held as it closes (the finger on its close button) stays the ad's until let go.
void AdService::coverGame(bool covered) {
    Services& services = m_world.services();
    services.input.setCaptured(covered);
    m_world.time().setSuspended(covered);
    if (AudioSystem* audio = services.audio) {
        for (const AudioGroup group : {AudioGroup::Effects, AudioGroup::Music}) {
            const auto i = static_cast<std::size_t>(group);
            if (covered) {
                // Remembers each group's own setting, so a group that was muted before the ad is
                // still muted after it.
                m_mutedBefore[i] = audio->groupMuted(group);
                audio->setGroupMuted(group, true);
            } else {
                audio->setGroupMuted(group, m_mutedBefore[i]);
            }
        }
    }
}

void AdService::closeAd() {
    if (m_showing) finishShow(false);
}

void AdService::finishShow(bool completed) {
    // The slot is a member of the service, so this reference stays valid after m_showing is
    // cleared.
    const Slot& s = *m_showing;
    m_showing = nullptr;
    coverGame(false);
    if (completed && s.kind == AdKind::Rewarded)
        raise(AdEvent::RewardedCompleted, m_showPlacement, {}, {m_config.rewardType, m_config.rewardAmount});
    raise(s.closed, m_showPlacement);
}

// --- banner -----------------------------------------------------------------------------------------

void AdService::showBanner(int placement) {
    m_bannerWanted = true;
    m_bannerPlacement = placement;
    // Notes whether the banner was ready at the time of the call; one that loads because of this
    // call is recorded as not shown.
    m_shows.push_back(
        {AdKind::Banner, placement, m_world.time().frameCount(), m_banner.ready && m_initialized});
    // Does nothing if the banner is loading or ready. Otherwise the banner appears by itself once
    // filled, since bannerVisible() reads the flags.
    load(m_banner);
}

void AdService::hideBanner() {
    m_bannerWanted = false;
}

void AdService::showBanner(const BannerView& view, int placement) {
    m_bannerId = view.id;
    showBanner(placement);
}

void AdService::hideBanner(const BannerView& view) {
    if (view.id == m_bannerId) hideBanner();
}

// --- test controls ----------------------------------------------------------------------------------

void AdService::setMode(AdMode mode) {
    m_mode = mode;
    // Other modes leave pending timers alone; the mode in force when a timer comes due decides its
    // result.
    if (mode != AdMode::AlwaysReady) return;
    if (m_initializing) finishInitialization();
    for (Slot* s : {&m_interstitial, &m_rewarded, &m_banner})
        if (s->loading) finishLoad(*s);
}

void AdService::makeReady(AdKind kind) {
    if (!m_initialized) {
        m_initializing = false;
        m_initialized = true;
        raise(AdEvent::Initialized);
    }
    Slot& s = slot(kind);
    // Cancels a pending load, which would otherwise finish later and raise a second loaded event.
    s.loading = false;
    if (s.ready) return;
    s.ready = true;
    raise(s.loaded);
}

// --- drawing ------------------------------------------------------------------------------------------

void AdService::afterGui() {
    GuiDrawing& gui = *m_world.services().gui;
    const Screen& screen = m_world.services().screen;
    const auto w = static_cast<float>(screen.width);
    const auto h = static_cast<float>(screen.height);
    if (bannerVisible()) {
        // Sized for a 1280 x 720 screen and scaled with it, half by width and half by height.
        const float scale = std::sqrt(w / 1280.f * h / 720.f);
        const float bw = 480.f * scale;
        const float bh = 56.f * scale;
        // At 1280 x 720 the scale is 1, giving x = (1280 - 480) / 2 = 400 and y = 720 - 56 - 4 =
        // 660.
        const PixelRect banner{(w - bw) * 0.5f, h - bh - 4.f * scale, bw, bh};
        gui.drawTexture(banner, {}, {0.95f, 0.95f, 0.9f, 1.f});
        gui.drawText(banner, "Banner ad", static_cast<int>(22.f * scale + 0.5f), {0.2f, 0.2f, 0.2f, 1.f},
                     TextAlignment::MiddleCenter);
    }
    if (!showing()) return;
    gui.drawTexture({0.f, 0.f, w, h}, {}, {0.02f, 0.02f, 0.05f, 1.f});
    const char* title = showingKind() == AdKind::Rewarded ? "Rewarded video" : "Advertisement";
    gui.drawText({0.f, h * 0.4f, w, 80.f}, title, 48, Color::white(), TextAlignment::MiddleCenter);
    const PixelRect close{w - 96.f, 24.f, 72.f, 72.f};
    gui.drawTexture(close, {}, {0.3f, 0.3f, 0.35f, 1.f});
    gui.drawText(close, "X", 40, Color::white(), TextAlignment::MiddleCenter);
    const Input& input = m_world.services().input;
    // Reads the raw pointer because coverGame has captured the game's input while the ad is up.
    if (!input.rawPointerDown()) return;
    const Vec2 p = input.pointerPosition(); // origin bottom-left
    // Flips y to the top-left origin used for drawing: at height 720, a tap at y 660 becomes 60,
    // inside the button's 24 to 96.
    if (close.contains({p.x, h - p.y})) closeAd();
}

} // namespace engine
