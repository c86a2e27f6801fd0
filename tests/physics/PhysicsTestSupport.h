/*
 * Turns trigger callbacks into text lines, so that a test can compare a whole sequence of contact
 * moments with a list of strings.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"

namespace sp::test {

/// Writes every trigger moment of its object as "<object>.<moment>(<other object>)".
class ContactRecorder : public Component {
  public:
    // Not owned: the vector must outlive the recorder's callbacks. While this is null, moments are
    // dropped.
    std::vector<std::string>* out = nullptr;

  protected:
    void onTriggerEnter(Collider& other) override { write("enter", other); }
    void onTriggerStay(Collider& other) override { write("stay", other); }
    void onTriggerExit(Collider& other) override { write("exit", other); }

  private:
    void write(const char* moment, Collider& other) {
        if (out) out->push_back(object().name() + "." + moment + "(" + other.object().name() + ")");
    }
};

}  // namespace sp::test
