// The image descriptor view (defined in the public types header) and the
// compile-time checks of the offsets the runtime fills in.
#pragma once

#include "frame/vectors.h"

static_assert(alignof(ImageDescriptor) == 16, "descriptor must be 16-byte aligned");
static_assert(sizeof(ImageDescriptor) >= 1656, "descriptor covers all six fields");
