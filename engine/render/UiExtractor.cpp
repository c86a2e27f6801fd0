/*
 * Turns canvases, world texts, world pictures and the notice into render list items.
 * addWorldItems() needs the list's camera already set, since keepOnScreen() projects labels with
 * it. addScreenItems() appends the canvases in the order the world returns them, then the notice,
 * so it is drawn over them. Text leaves here with an anchor and a pixel size only; its box is
 * measured later, when the list is arranged.
 */
#include "engine/render/UiExtractor.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/PictureLibrary.h"
#include "engine/render/RenderList.h"
#include "engine/ui/TextMetrics.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiImageElement.h"
#include "engine/ui/UiTextElement.h"
#include "engine/ui/WorldPicture.h"
#include "engine/ui/WorldText.h"

namespace sp {
namespace {

// Appends one canvas's elements in the canvas's own order, which becomes their drawing order.
// Elements that are neither image nor text add nothing.
void addCanvas(UiCanvas& canvas, RenderList& out) {
    const float scale = canvas.scale();
    for (UiElement* e : canvas.elementsInOrder()) {
        glm::vec2 mn, mx;
        e->screenRect(scale, mn, mx);
        const ScreenRect rect{mn.x, mn.y, mx.x - mn.x, mx.y - mn.y};
        if (auto* img = dynamic_cast<UiImageElement*>(e)) {
            glm::vec4 tint = img->color;
            if (auto* button = dynamic_cast<UiButtonElement*>(e); button && !button->interactable) {
                // Disabled: grey and dim, whatever its colour, so it never reads as pressable.
                const float grey = 0.3f + 0.25f * glm::dot(glm::vec3(tint), glm::vec3(0.299f, 0.587f, 0.114f));
                // The three weights sum to 1, so white turns to grey 0.55 and black to 0.3: every
                // disabled button lands in that narrow band.
                tint = glm::vec4(glm::vec3(grey), tint.a * 0.75f);
            }
            if (auto picture = img->picture.empty() ? nullptr : PictureLibrary::get(img->picture)) {
                out.addUi(UiImage{rect, picture, tint});
            } else {
                // Without a picture the element becomes a plain panel, its corners rounded by 30%
                // of the shorter side: 15 pixels for 200x50.
                out.addUi(UiPanel{rect, tint, std::min(rect.w, rect.h) * 0.3f});
            }
        } else if (auto* text = dynamic_cast<UiTextElement*>(e)) {
            UiText t;
            t.text = text->text;
            // The canvas scale turns the font size into screen pixels, as it does for the
            // rectangle.
            t.pixelSize = text->fontSize * scale;
            t.color = text->color;
            // Looks one level up only: a text nested deeper inside a disabled button keeps its own
            // colour.
            if (const SceneObject* parent = text->object().parent())
                if (const auto* button = parent->getComponent<UiButtonElement>(); button && !button->interactable)
                    t.color = glm::vec4(0.72f, 0.72f, 0.74f, t.color.a * 0.8f);  // a disabled button's caption
            t.bold = text->bold;
            t.outlineColor = text->outline ? glm::vec4(0.12f, 0.1f, 0.18f, 0.85f) : glm::vec4(0.f);
            // The anchor's x is the edge or centre that the alignment refers to; its y is the
            // middle of the rectangle in every case.
            switch (text->align) {
                case UiTextElement::Align::Left:
                    t.align = TextAlign::Left;
                    t.position = {mn.x, (mn.y + mx.y) * 0.5f};
                    break;
                case UiTextElement::Align::Right:
                    t.align = TextAlign::Right;
                    t.position = {mx.x, (mn.y + mx.y) * 0.5f};
                    break;
                case UiTextElement::Align::Center:
                    t.align = TextAlign::Center;
                    t.position = (mn + mx) * 0.5f;
                    break;
            }
            out.addUi(t);
        }
    }
}

}  // namespace

// Slides a label that is partly past the left or right edge back into view. It moves the world
// position, not the screen point, because arranging projects the position again. Height is not
// corrected.
void UiExtractor::keepOnScreen(const Camera& cam, WorldLabel& l) {
    const glm::vec3 at = cam.worldToScreen(l.position);
    // A depth of 0 or less is behind the camera, where the projected x means nothing.
    if (at.z <= 0.f || l.text.empty()) return;
    // Labels are drawn bold and outlined, with a few pixels to spare.
    const int px = static_cast<int>(std::lround(l.pixelSize));
    const float halfWidth = 0.5f * TextMetrics::width(l.text, px, true, l.outlineColor.a > 0.f) + 4.f;
    const float width = static_cast<float>(cam.viewport().x);
    // Such a label cannot fit, and pushing it off one edge would only push it over the other.
    if (2.f * halfWidth >= width) return;  // wider than the screen: leave it centred where it is
    if (at.x < -halfWidth || at.x > width + halfWidth) return;  // off screen: it stays off
    float shift = 0.f;  // pixels to the right
    // On a screen 800 wide with a half width of 60, a label at x 20 shifts by 40, and one at 790
    // by -50.
    if (at.x - halfWidth < 0.f) shift = halfWidth - at.x;
    else if (at.x + halfWidth > width) shift = width - halfWidth - at.x;
    if (shift == 0.f) return;
    // Pixels per world unit along the camera's right, at the label's depth.
    const float perUnit = cam.worldToScreen(l.position + cam.right()).x - at.x;
    // When a step to the right covers almost no pixels, dividing by it would throw the label far
    // away.
    if (std::abs(perUnit) < 1e-3f) return;
    // At 80 pixels per unit, a shift of 40 moves the label half a unit.
    l.position += cam.right() * (shift / perUnit);
}

void UiExtractor::addWorldItems(World& world, RenderList& out) {
    // Labels in the world keep their size relative to the HUD on every screen.
    const UiCanvas* hud = world.findFirst<UiCanvas>();
    // The first canvas sets the scale for every label; with no canvas it is 1.
    const float labelScale = hud ? hud->scale() : 1.f;
    for (WorldText* label : world.findAll<WorldText>()) {
        WorldLabel l;
        l.position = label->object().position();
        l.text = label->text;
        // The text's height counts 48 pixels per unit before scaling: 0.5 at scale 2 gives 48
        // pixels.
        l.pixelSize = label->height * 48.f * labelScale;
        l.color = label->color;
        if (l.color.a <= 0.f) continue;  // fully faded: neither text nor outline
        l.outlineColor.a *= l.color.a;    // the outline fades with its text
        // Comes after the text, size and outline are set, because the label's width is measured
        // from them.
        keepOnScreen(out.camera, l);
        out.labels.push_back(l);
    }
    for (WorldPicture* pic : world.findAll<WorldPicture>()) {
        Billboard bb;
        bb.position = pic->object().position();
        // Used as it is: unlike a SpriteRenderer's size, it is not multiplied by the object's
        // scale.
        bb.size = pic->size;
        bb.texture = PictureLibrary::get(pic->picture);
        bb.color = pic->color;
        // A picture the library does not return is left out.
        if (bb.texture) out.billboards.push_back(bb);
    }
}

void UiExtractor::addScreenItems(World& world, const std::string& noticeText, RenderList& out) {
    for (UiCanvas* canvas : world.findAll<UiCanvas>()) addCanvas(*canvas, out);
    if (!noticeText.empty()) {
        UiText notice;
        notice.text = noticeText;
        // A fixed pixel size, not scaled with any canvas.
        notice.pixelSize = 20.f;
        notice.color = {1.f, 0.93f, 0.9f, 1.f};
        notice.outlineColor = {0.55f, 0.08f, 0.06f, 0.9f};
        notice.align = TextAlign::Left;
        notice.position = {12.f, 20.f};  // origin bottom-left
        out.addUi(notice);
    }
}

}  // namespace sp
