#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace sp {

class UiButtonElement;
class World;
class UiElement;
class UiPillLayout;

/// The screen-space canvas: the root of the HUD. It keeps the canvas scale for the current screen
/// size and pixel density (reference resolution 540 x 960 portrait, matched on the smaller ratio,
/// landscape with the sides swapped), lays out the elements that ask for it inside the screen's
/// safe area, runs the pill layouts, and turns pointer presses into button clicks.
///
/// The layout runs again only when something it reads may have changed: the screen, its scale, the
/// elements and their order, their values, transforms and components, or a pill's text. A frame
/// whose inputs are exactly those after a layout that changed nothing is left as it is.
///
/// When the world wants no visual work (nothing is shown), the canvas is not laid out every
/// frame: it is brought up to date when something reads it (the scale, a press on a button),
/// with the same result a layout every frame would have had.
class UiCanvas : public Component {
public:
    glm::vec2 referenceSize{540.f, 960.f};

    /// The canvas scale (brings a layout left for later up to date first).
    float scale() const;
    /// The topmost active interactable button under a screen point, or null. While a modal
    /// element is active on any canvas of the world, only the buttons under it count.
    UiButtonElement* buttonAt(glm::vec2 screen) const;
    /// The active modal element drawn last on the world's canvases, or null.
    static UiElement* activeModal(const World& world);
    /// Every active element under the canvas in drawing order.
    std::vector<UiElement*> elementsInOrder() const;
    /// Lays the canvas out now, whatever changed.
    void layoutNow();
    /// Code moved elements after this frame's layout: lays out again if they changed anything,
    /// so the frame is drawn with them in place (left for later when no visual work is wanted).
    void layoutAfterChange();
    /// How many times the canvas was laid out (each frame whose inputs changed, and layoutNow).
    int layoutCount() const { return layoutCount_; }
    /// Canvas units to pixels for a screen of `screen` pixels at `dpi` (0: unknown).
    static float scaleFor(glm::vec2 screen, float dpi, glm::vec2 reference);

protected:
    void onUpdate() override;
    void onLateUpdate() override;

private:
    /// Which of the canvas's component classes a component's class is (or derives from).
    struct Kinds {
        bool element = false;
        bool pill = false;
        bool button = false;
        bool known = false;  ///< worked out already
    };
    /// The kinds of a component's class, found once per class (the lookups of every frame would
    /// otherwise ask the type system for each component of each element).
    const Kinds& kindsOf(const Component& c) const;
    UiElement* elementOf(const SceneObject& o) const;   ///< as o.getComponent<UiElement>()
    UiPillLayout* pillOf(const SceneObject& o) const;  ///< as o.getComponent<UiPillLayout>()
    /// Adds o's element (given, as elementOf(o)) and those under it to out, in drawing order.
    void collect(SceneObject& o, UiElement* element, std::vector<UiElement*>& out) const;
    void layout(const std::vector<UiElement*>& elements, std::string inputsBefore);
    /// Everything the layout reads and writes, as bytes to compare between frames.
    void describeInputs(const std::vector<UiElement*>& elements, std::string& out) const;
    /// Lays the canvas out if its inputs changed since the last layout (as every frame does when
    /// visual work is wanted).
    void layoutIfChanged();
    /// Lays out until the layout rests, when a layout was left for later.
    void catchUp() const;

    float scale_ = 1.f;
    std::string inputs_;      ///< the inputs after the last layout
    std::string scratch_;     ///< this frame's inputs
    bool settled_ = false;    ///< the last layout changed nothing it reads
    mutable bool owed_ = false;  ///< frames went by without the layout they would have had
    int layoutCount_ = 0;
    mutable std::vector<Kinds> kinds_;  ///< by the component class's dense id
    struct Kid {
        int order;
        SceneObject* object;
        UiElement* element;
    };
    mutable std::vector<Kid> kids_;  ///< children waiting in collect
    std::vector<UiElement*> elements_;  ///< this frame's elements in drawing order
    Ref<UiButtonElement> pressed_;
    std::vector<Ref<UiPillLayout>> pills_;  ///< the pills of the last layout
};

}  // namespace sp
