/*
 * Simulates an ad network inside the game by turning load and show requests into timed events.
 * Requests draw their outcome at once from settings, scripts and hooks, then post a callback to a
 * queue. Each frame advances the clock, runs the callbacks that are due and decides whether the
 * open full-screen ad ends. Only one full-screen ad holds the open slot at a time, and audio focus
 * is given up while it shows. Handlers run from the queue or at the ad's end, so they may make new
 * requests, which are answered on a later frame.
 */
#include "engine/ads_sdk/AdNetwork.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"

namespace sp {
namespace {

constexpr int kNoFillCode = 3;
constexpr int kNetworkErrorCode = 2;
constexpr int kShowFailedCode = 4;

/// Calls a copy of the handler, so a handler may replace itself or free its ad.
template <class Fn, class... Args>
void call(const Fn& handler, Args&&... args) {
    // A handler that was never set is skipped, so callers need not check for one.
    if (!handler) return;
    Fn copy = handler;
    copy(std::forward<Args>(args)...);
}

}  // namespace

AdNetwork::AdNetwork(AdNetworkBehaviour behaviour) : behaviour_(std::move(behaviour)) {}

// Events still waiting are dropped without being run, so their requesters hear nothing more.
AdNetwork::~AdNetwork() { queue_.clear(); }

void AdNetwork::post(double delay, std::function<void()> fn) {
    // The delay counts from the clock of the last delivery, and a negative one counts as 0. The
    // sequence number orders events that fall due at the same time.
    queue_.push_back(Pending{now_ + std::max(0.0, delay), seq_++, std::move(fn)});
}

void AdNetwork::initialise(std::function<void()> done) {
    post(behaviour_.initSeconds, [this, done = std::move(done)] {
        initialised_ = true;
        call(done);
    });
}

BannerSize AdNetwork::anchoredAdaptiveBannerSize(ScreenOrientation, int width) const {
    const int w = width == kFullWidth ? screenWidth_ : width;
    // With a known density the height is 8% of the screen, held between 50 and 90
    // density-independent pixels. For 320 dpi and 1920 pixels: density 2, 960 dp, 76.8 dp, so 154
    // pixels.
    if (dpi_ > 0.f) {
        const double density = dpi_ / 160.0;  // pixels per density-independent pixel
        const double heightDp = std::clamp(screenHeight_ / density * 0.08, 50.0, 90.0);
        return BannerSize{w, static_cast<int>(std::lround(heightDp * density))};
    }
    // Without a density the limits apply to raw pixels, so a height of 1920 gives 90 rather than
    // 154.
    const int h = std::clamp(static_cast<int>(std::lround(screenHeight_ * 0.08)), 32, 90);
    return BannerSize{w, h};
}

void AdNetwork::setScreenSize(int width, int height) {
    // Sizes are kept at 1 or more, so a minimised window reporting 0 does not give an empty
    // screen.
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
}

ScreenOrientation AdNetwork::screenOrientation() const {
    return screenWidth_ >= screenHeight_ ? ScreenOrientation::Landscape : ScreenOrientation::Portrait;
}

std::shared_ptr<BannerView> AdNetwork::createBanner(std::string unitId, BannerSize size, BannerAnchor anchor) {
    auto banner = std::make_shared<BannerView>(*this, std::move(unitId), size, anchor);
    return banner;
}

void AdNetwork::loadInterstitial(std::string unitId, const AdRequestSpec&, LoadDone done) {
    load(AdFormat::Interstitial, std::move(unitId), std::move(done));
}

void AdNetwork::loadRewarded(std::string unitId, const AdRequestSpec&, LoadDone done) {
    load(AdFormat::Rewarded, std::move(unitId), std::move(done));
}

void AdNetwork::loadAppOpen(std::string unitId, ScreenOrientation, const AdRequestSpec&, LoadDone done) {
    load(AdFormat::AppOpen, std::move(unitId), std::move(done));
}

// Later sources override earlier ones: the fill setting, then the next script entry, then the
// supply hook. The script entry is used up even when the hook replaces it.
LoadOutcome AdNetwork::nextLoadOutcome(AdFormat format) {
    AdFormatBehaviour& b = behaviour_.of(format);
    LoadOutcome o = b.fill ? LoadOutcome::Fill : LoadOutcome::Error;
    if (!b.loadScript.empty()) {
        o = b.loadScript.front();
        b.loadScript.pop_front();
    }
    if (outcomeHooks_.supply) {
        const std::optional<int> given = outcomeHooks_.supply(format, false);
        // A missing or out-of-range value leaves the outcome as it was, so the cast cannot produce
        // an unknown enumerator.
        if (given && *given >= 0 && *given <= static_cast<int>(LoadOutcome::Neither)) o = static_cast<LoadOutcome>(*given);
    }
    // Reports the final outcome after all overrides; false marks a load and true a show.
    if (outcomeHooks_.drawn) outcomeHooks_.drawn(format, false, static_cast<int>(o));
    return o;
}

ShowOutcome AdNetwork::nextShowOutcome(AdFormat format) {
    AdFormatBehaviour& b = behaviour_.of(format);
    ShowOutcome o = b.showFails ? ShowOutcome::Fails : ShowOutcome::Opens;
    if (!b.showScript.empty()) {
        o = b.showScript.front();
        b.showScript.pop_front();
    }
    // The hook follows the same rules as for loads, with the flag set to true.
    if (outcomeHooks_.supply) {
        const std::optional<int> given = outcomeHooks_.supply(format, true);
        if (given && *given >= 0 && *given <= static_cast<int>(ShowOutcome::Fails)) o = static_cast<ShowOutcome>(*given);
    }
    if (outcomeHooks_.drawn) outcomeHooks_.drawn(format, true, static_cast<int>(o));
    return o;
}

void AdNetwork::load(AdFormat format, std::string unitId, LoadDone done) {
    ++loads_[static_cast<size_t>(format)];
    // This must be read before the outcome is drawn, because drawing removes the front entry: a
    // script with one entry would already look empty. It selects the fault reported if the load
    // fails.
    const bool scriptedError = !behaviour_.of(format).loadScript.empty();
    const LoadOutcome outcome = nextLoadOutcome(format);
    // The outcome is fixed at request time, so script entries go to loads in the order they were
    // requested, even if latencies differ.
    post(behaviour_.of(format).latencySeconds,
         [this, format, outcome, scriptedError, unitId = std::move(unitId), done = std::move(done)]() mutable {
             switch (outcome) {
                 case LoadOutcome::Fill:
                     call(done, std::make_shared<FullScreenAd>(*this, format, std::move(unitId)), std::nullopt);
                     break;
                 case LoadOutcome::Error:
                     call(done, nullptr,
                          scriptedError ? AdFault{kNetworkErrorCode, "Network error."} : AdFault{kNoFillCode, "No fill."});
                     break;
                 case LoadOutcome::Neither:
                     // Neither an ad nor a fault is passed, so the receiver has to cope with both
                     // being absent.
                     call(done, nullptr, std::nullopt);
                     break;
             }
         });
}

void AdNetwork::loadBanner(BannerView& banner) {
    ++loads_[static_cast<size_t>(AdFormat::Banner)];
    const LoadOutcome outcome = nextLoadOutcome(AdFormat::Banner);
    // The captured shared pointer keeps the banner alive until delivery, so the view must already
    // be owned by one, as createBanner arranges.
    post(behaviour_.banner.latencySeconds, [this, outcome, b = banner.shared_from_this()] {
        if (b->destroyed_) return;
        if (outcome == LoadOutcome::Fill) {
            b->loaded_ = true;
            // Only a weak reference is kept here, so showing a banner does not keep it alive. The
            // latest one to load takes the place of the previous one.
            shownBanner_ = b;
            ++bannersLoaded_;
            call(b->onLoaded);
            // The loaded handler may have destroyed the banner, in which case no impression or
            // payment follows.
            if (b->destroyed_) return;
            call(b->onImpression);
            paid(b->onPaid);
        } else {
            call(b->onLoadFailed, AdFault{kNoFillCode, "No fill."});
        }
    });
}

void AdNetwork::paid(const std::function<void(const AdEarning&)>& handler) const {
    call(handler, AdEarning{behaviour_.currencyCode, behaviour_.paidValueMicros});
}

void AdNetwork::startShow(FullScreenAd& ad) {
    std::shared_ptr<FullScreenAd> self = ad.shared_from_this();
    ad.shown_ = true;
    // The outcome is drawn even if another ad is open, so a refused show also uses up a script
    // entry.
    const ShowOutcome outcome = nextShowOutcome(ad.format_);
    if (open_ || outcome == ShowOutcome::Fails) {
        const AdFault fault = open_ ? AdFault{kShowFailedCode, "Another full-screen ad is already showing."}
                                    : AdFault{kShowFailedCode, "The ad failed to show."};
        // The failure is queued rather than reported here, so the caller's show request returns
        // before its handler runs.
        post(0.0, [self, fault] {
            if (!self->destroyed_) call(self->onShowFailed, fault);
        });
        return;
    }
    // The slot is taken at once, although the opening is announced later, so a second show in
    // between is refused.
    open_ = self;
    openDelivered_ = false;
    closeRequested_ = false;
    post(0.0, [this, self] {
        if (open_ != self) return;
        openDelivered_ = true;
        // Showing time counts from this delivery, not from the request, so waiting in the queue
        // takes nothing off the ad's length.
        openedAt_ = now_;
        ++opened_[static_cast<size_t>(self->format_)];
        setAudioFocus(false);
        if (self->destroyed_) return;
        call(self->onOpened);
        call(self->onImpression);
        paid(self->onPaid);
    });
}

const FullScreenAd* AdNetwork::openAd() const { return open_.get(); }

double AdNetwork::openAdSeconds() const { return open_ && openDelivered_ ? now_ - openedAt_ : 0.0; }

double AdNetwork::openAdSecondsLeft() const {
    if (!open_) return 0.0;
    // Before the opening is delivered the elapsed time is 0, so the full length is returned. For a
    // 30 s ad after 12 s this gives 18.
    return std::max(0.0, behaviour_.of(open_->format_).openSeconds - openAdSeconds());
}

bool AdNetwork::openAdClosable() const {
    return open_ && openDelivered_ && openAdSeconds() + 1e-9 >= behaviour_.of(open_->format_).closableAfterSeconds;
}

bool AdNetwork::closeOpenAd() {
    if (!openAdClosable()) return false;
    // This only records the wish; the ad ends in a later step of deliverDue.
    closeRequested_ = true;
    return true;
}

const BannerView* AdNetwork::shownBanner() const {
    std::shared_ptr<BannerView> b = shownBanner_.lock();
    return b && !b->destroyed_ && b->loaded_ ? b.get() : nullptr;
}

void AdNetwork::tapBanner() {
    std::shared_ptr<BannerView> b = shownBanner_.lock();
    if (!b || b->destroyed_ || !b->loaded_) return;
    post(0.0, [this, b] {
        if (b->destroyed_) return;
        call(b->onClicked);
        call(b->onOpened);
        // The close follows one second after the click's delivery, and is skipped if the banner is
        // destroyed by then.
        post(1.0, [b] {
            if (!b->destroyed_) call(b->onClosed);
        });
    });
}

void AdNetwork::endOpenAd(bool earned) {
    // Moving the ad out keeps it alive for its handlers, while the slot is cleared before they run
    // so that a handler can show another ad.
    std::shared_ptr<FullScreenAd> ad = std::move(open_);
    open_.reset();
    openDelivered_ = false;
    closeRequested_ = false;
    setAudioFocus(true);
    if (earned && ad->format_ == AdFormat::Rewarded) call(ad->onReward_, behaviour_.of(ad->format_).rewardAmount);
    if (!ad->destroyed_) call(ad->onClosed);
}

void AdNetwork::setAudioFocus(bool held) {
    // The listener hears only changes, so repeated calls with the same state are silent.
    if (focusHeld_ == held) return;
    focusHeld_ = held;
    call(focusListener_, held);
}

// Unscaled time drives the ads, so changing the game's time scale does not stretch latencies or ad
// lengths.
void AdNetwork::beginFrame(World& world) { deliverDue(world.time().unscaledTime); }

void AdNetwork::deliverDue(double now) {
    // The clock never runs backwards, even if an earlier time is passed in.
    now_ = std::max(now_, now);
    // Only what was posted before this delivery: an event posted by a handler waits for a later frame.
    const uint64_t limit = seq_;
    // Due events are moved out before any runs, because handlers may post and so reallocate the
    // queue.
    std::vector<Pending> due;
    for (size_t i = 0; i < queue_.size();) {
        if (queue_[i].seq < limit && queue_[i].due <= now_ + 1e-9) {
            due.push_back(std::move(queue_[i]));
            // The last entry fills the gap, so the index stays put to examine it. This disturbs
            // the queue's order, which the sort below makes up for.
            queue_[i] = std::move(queue_.back());
            queue_.pop_back();
        } else {
            ++i;
        }
    }
    std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    for (Pending& p : due) p.fn();

    if (open_ && openDelivered_) {
        const AdFormatBehaviour& b = behaviour_.of(open_->format_);
        const double elapsed = now_ - openedAt_;
        // Reaching full length is tested first, so a close request pending at that moment still
        // counts as watched to the end and earns the reward.
        if (elapsed + 1e-9 >= b.openSeconds) {
            endOpenAd(true);
        } else if (closeRequested_) {
            endOpenAd(false);
        } else if (open_->format_ == AdFormat::Rewarded && !b.watchedToEnd && elapsed + 1e-9 >= b.closableAfterSeconds) {
            // A rewarded ad set not to be watched to the end closes by itself as soon as it may,
            // without a reward.
            endOpenAd(false);
        }
    }
}

}  // namespace sp
