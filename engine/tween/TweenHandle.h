#pragma once
#include "engine/core/HandleTable.h"

namespace sp {

/// A small value naming one tween: a slot of the tween system's table and the generation the
/// slot had. A handle of a tween that ended, was killed or whose slot was reused answers "gone".
using TweenHandle = Handle;

}  // namespace sp
