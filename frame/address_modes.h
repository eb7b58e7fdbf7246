// The addressing modes of a sampler: what a coordinate translation does with
// a coordinate outside the image. The translations (coords/) take one as a
// template argument, the checked library's checks name the fields each reads.
#pragma once

namespace tk {

enum class Address { NONE, CLAMP_TO_EDGE, REPEAT, MIRRORED_REPEAT };

}  // namespace tk
