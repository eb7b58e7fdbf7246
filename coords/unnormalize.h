// Unnormalize: the one function the normalized translations call.
//
// tk_Unnormalize is the library-internal (hidden) name of the exported
// Unnormalize; calling it binds directly, with no PLT or GOT set-up.
#pragma once

#include "frame/descriptor.h"

extern "C" __attribute__((visibility("hidden"))) float4 tk_Unnormalize(float4 coord, const ImageDescriptor* image);
