// The library-internal (hidden) name of the sRGB decoding table.
#pragma once

#include <cstdint>

extern "C" __attribute__((visibility("hidden"))) const float tk_srgb_lut[256];
