#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace sp {

struct SafeInsets;
class UiElement;
class UiTextElement;

/// Fits a counter pill (an icon followed by a line of text, on the pill's own element) to its
/// text: the pill grows with the text, centred where its anchor puts it, as far as the screen's
/// safe edges and the active buttons beside it in its row allow; beyond that the text shrinks
/// down to `minFontSize`. The icon and the text are placed inside the pill every layout, so the
/// text box never meets the icon or a neighbouring button. The canvas runs it after placing its
/// elements.
class UiPillLayout : public Component {
public:
    Ref<UiElement> icon;
    Ref<UiTextElement> text;
    float padding = 14.f;      ///< canvas units inside the pill's left and right ends
    float gap = 8.f;           ///< between the icon and the text
    float margin = 10.f;       ///< kept free towards the safe edges and neighbouring buttons
    float fontSize = 40.f;     ///< the text's size when it fits
    float minFontSize = 12.f;  ///< it never shrinks below this
    float minWidth = 220.f;    ///< the pill's narrowest width

    /// Lays the pill out for the canvas's current scale and element positions; `elements` is
    /// the canvas's active elements (to find neighbouring buttons).
    void apply(float scale, glm::vec2 screen, const SafeInsets& insets, const std::vector<UiElement*>& elements);

    /// The text's pixel size chosen by the last layout.
    int appliedPixelSize() const { return pixelSize_; }
    /// False when even the smallest text size did not fit the room.
    bool fits() const { return fits_; }
    /// The text changed since the last layout.
    bool stale() const;

    void visitRefs(RefVisitor& v) override {
        v(icon);
        v(text);
    }

private:
    int pixelSize_ = 0;
    bool fits_ = true;
    std::string laidOut_;
};

}  // namespace sp
