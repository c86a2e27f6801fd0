#pragma once
#include <glm/glm.hpp>

namespace sp {

class SceneObject;
class SceneBuilder;

/// Colours and extras of a figure built from shapes.
struct CharacterLook {
    glm::vec3 shirt{0.9f, 0.9f, 0.9f};
    glm::vec3 pants{0.25f, 0.3f, 0.45f};
    glm::vec3 skin{0.98f, 0.8f, 0.66f};
    glm::vec3 hair{0.35f, 0.22f, 0.12f};
    bool chefHat = false;
    bool apron = false;
    bool bowTie = false;  ///< a red bow tie and cap: the waiters' uniform
    bool sitsWhenIdle = false;

    static CharacterLook player();
    static CharacterLook waiter();
    static CharacterLook customer(int variant);
};

/// Builds the figure as the first child of root (child index 0), with a ProceduralAnimator on
/// root driven by root's AnimationParams.
void buildCharacter(SceneBuilder& b, SceneObject& root, const CharacterLook& look);

}  // namespace sp
