/*
 * Turns the network's current ads into screen rectangles, UI panels and text, and routes presses
 * to them. The state of the ads is read from the network on each call; kept here are the screen
 * size and the safe insets. takePress and draw both take their geometry from bannerRect and
 * closeRect, so what is drawn and what reacts to a press stay in step. Set the screen size before
 * the insets, because their limits come from it.
 */
#include "engine/ads_sdk/AdScreen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ads_sdk/AdNetwork.h"

namespace sp {
namespace {

// The width test rejects the empty rect, which would otherwise contain the point (0, 0). Points on
// the edges count as inside.
bool inside(const ScreenRect& r, glm::vec2 p) { return r.w > 0 && p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h; }

// Whole seconds, rounded up: 4.2 reads 5, and 0 appears only at the end. The 1e-9 keeps a tiny
// rounding excess over 3.0 from reading 4; negative times read 0.
std::string seconds(double s) { return std::to_string(static_cast<int>(std::ceil(std::max(0.0, s) - 1e-9))); }

}  // namespace

void AdScreen::setScreenSize(glm::vec2 pixels) {
    // Without the floor of one pixel, a negative size would give setSafeInsets an upper limit
    // below its lower one, which std::clamp does not allow.
    screen_ = glm::max(pixels, glm::vec2(1.f));
    network_.setScreenSize(static_cast<int>(screen_.x), static_cast<int>(screen_.y));
}

void AdScreen::setScreenDensity(float dpi) { network_.setScreenDensity(dpi); }

bool AdScreen::fullScreenOpen() const { return network_.openAd() != nullptr; }

AdFormat AdScreen::openFormat() const {
    const FullScreenAd* ad = network_.openAd();
    return ad ? ad->format() : AdFormat::Banner;
}

bool AdScreen::closable() const { return network_.openAdClosable(); }

float AdScreen::bannerReserve() const {
    return static_cast<float>(network_.anchoredAdaptiveBannerSize(network_.screenOrientation(), AdNetwork::kFullWidth).height);
}

ScreenRect AdScreen::bannerRect() const {
    const BannerView* banner = network_.shownBanner();
    if (banner == nullptr) return {};
    // The banner's own size may predate a resize or a density change, so both sides are capped by
    // the current screen.
    const float w = std::min(static_cast<float>(banner->size().width), screen_.x);
    const float h = std::min(static_cast<float>(banner->size().height), bannerReserve());
    const float y = banner->anchor() == BannerAnchor::Bottom ? insetBottom_ : screen_.y - insetTop_ - h;
    return ScreenRect{(screen_.x - w) * 0.5f, y, w, h};
}

void AdScreen::setSafeInsets(float left, float right, float bottom, float top) {
    // Each inset within the screen's half, so the safe area never turns inside out.
    insetLeft_ = std::clamp(left, 0.f, screen_.x * 0.5f);
    insetRight_ = std::clamp(right, 0.f, screen_.x * 0.5f);
    insetBottom_ = std::clamp(bottom, 0.f, screen_.y * 0.5f);
    insetTop_ = std::clamp(top, 0.f, screen_.y * 0.5f);
}

ScreenRect AdScreen::closeRect() const {
    if (!fullScreenOpen()) return {};
    // In the top right corner of the safe area: below a notch, left of a rounded corner's inset.
    const float side = std::clamp(std::min(screen_.x, screen_.y) * 0.09f, 40.f, 96.f);
    const float margin = side * 0.4f;
    // At 1280 x 720 without insets, side is 64.8 and margin 25.92, which puts a control 181.44
    // wide at x 1072.64, y 629.28.
    return ScreenRect{screen_.x - insetRight_ - margin - side * 2.8f, screen_.y - insetTop_ - margin - side, side * 2.8f,
                      side};
}

bool AdScreen::takePress(glm::vec2 point) {
    if (fullScreenOpen()) {
        // The result is ignored: a press that misses the control or comes too early still belongs
        // to the ad, so it is reported as taken.
        if (inside(closeRect(), point)) network_.closeOpenAd();
        return true;
    }
    if (inside(bannerRect(), point)) {
        network_.tapBanner();
        return true;
    }
    return false;
}

void AdScreen::draw(RenderList& out) const {
    const float unit = std::min(screen_.x, screen_.y);
    const glm::vec4 ink{0.12f, 0.1f, 0.18f, 1.f};
    // An open full-screen ad hides the banner, matching takePress, which does not test the banner
    // then.
    if (const ScreenRect b = bannerRect(); b.w > 0 && !fullScreenOpen()) {
        out.addUi(UiPanel{b, glm::vec4(0.97f, 0.97f, 0.99f, 1.f), 0.f});
        out.addUi(UiPanel{ScreenRect{b.x, b.y + b.h - 2.f, b.w, 2.f}, glm::vec4(0.55f, 0.55f, 0.6f, 1.f), 0.f});
        const float tag = b.h * 0.5f;
        out.addUi(UiPanel{ScreenRect{b.x + tag * 0.4f, b.y + b.h * 0.25f, tag * 1.3f, tag}, glm::vec4(0.98f, 0.75f, 0.2f, 1.f), 3.f});
        UiText adTag;
        adTag.text = "Ad";
        adTag.position = {b.x + tag * 1.05f, b.y + b.h * 0.5f};
        adTag.pixelSize = tag * 0.75f;
        adTag.color = ink;
        out.addUi(adTag);
        UiText line;
        line.text = "Test banner ad";
        line.position = {b.x + b.w * 0.5f, b.y + b.h * 0.5f};
        line.pixelSize = b.h * 0.42f;
        line.color = ink;
        line.bold = false;
        out.addUi(line);
    }

    const FullScreenAd* ad = network_.openAd();
    if (ad == nullptr) return;
    out.addUi(UiPanel{ScreenRect{0.f, 0.f, screen_.x, screen_.y}, glm::vec4(0.07f, 0.08f, 0.12f, 0.97f), 0.f});
    // The second limit keeps the card from stretching on wide screens: 936 pixels at 1280 x 720,
    // but 576 at 720 x 1280, where the first one applies.
    const float cardW = std::min(screen_.x * 0.8f, unit * 1.3f), cardH = unit * 0.55f;
    const ScreenRect card{(screen_.x - cardW) * 0.5f, (screen_.y - cardH) * 0.5f, cardW, cardH};
    out.addUi(UiPanel{card, glm::vec4(0.93f, 0.9f, 0.84f, 1.f), unit * 0.03f});

    UiText title;
    title.text = std::string(adFormatTitle(ad->format())) + " ad";
    title.position = {screen_.x * 0.5f, card.y + cardH * 0.72f};
    title.pixelSize = unit * 0.08f;
    title.color = ink;
    out.addUi(title);

    UiText note;
    note.text = "Test ad on the simulated network";
    note.position = {screen_.x * 0.5f, card.y + cardH * 0.5f};
    note.pixelSize = unit * 0.035f;
    note.color = ink;
    note.bold = false;
    out.addUi(note);

    const double left = network_.openAdSecondsLeft();
    UiText countdown;
    countdown.text = (ad->format() == AdFormat::Rewarded ? "Reward in " : "Ends in ") + seconds(left) + " s";
    countdown.position = {screen_.x * 0.5f, card.y + cardH * 0.25f};
    countdown.pixelSize = unit * 0.05f;
    countdown.color = glm::vec4(0.75f, 0.35f, 0.1f, 1.f);
    out.addUi(countdown);

    // Progress bar along the card's bottom edge.
    const double total = network_.behaviour().of(ad->format()).openSeconds;
    // With 15 s in total and 12 left, the bar fills a fifth of the card. An open time of zero
    // gives a full bar and avoids the division.
    const float done = total > 0 ? static_cast<float>(std::clamp(1.0 - left / total, 0.0, 1.0)) : 1.f;
    out.addUi(UiPanel{ScreenRect{card.x, card.y, cardW * done, unit * 0.012f}, glm::vec4(0.98f, 0.75f, 0.2f, 1.f), 0.f});

    const ScreenRect close = closeRect();
    const bool closable = network_.openAdClosable();
    out.addUi(UiPanel{close, closable ? glm::vec4(0.95f, 0.95f, 0.97f, 1.f) : glm::vec4(0.4f, 0.4f, 0.45f, 0.8f), close.h * 0.3f});
    UiText closeText;
    if (closable) {
        closeText.text = "Close X";
    } else {
        // A closable time of 5 s with 1.4 s elapsed leaves 3.6, shown as 4.
        const double wait = network_.behaviour().of(ad->format()).closableAfterSeconds - network_.openAdSeconds();
        closeText.text = "Close in " + seconds(wait);
    }
    closeText.position = {close.x + close.w * 0.5f, close.y + close.h * 0.5f};
    closeText.pixelSize = close.h * 0.4f;
    closeText.color = closable ? ink : glm::vec4(0.85f, 0.85f, 0.9f, 1.f);
    out.addUi(closeText);
}

}  // namespace sp
