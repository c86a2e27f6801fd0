#pragma once
// Recast and Detour in the browser build (see RecastShim.h).
#include "RecastShim.h"
