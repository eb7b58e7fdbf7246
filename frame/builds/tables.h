// Host programs that read the format table's traits (frame/format.h) and
// compile no entry: the generator. See frame/build_policy.h; none of these
// choices reaches any code they run.
#pragma once

#include <cstdint>

namespace tk::build {

inline constexpr bool kZeroesAtReturn = false;
constexpr uint8_t scratch_registers(const char*) { return 0; }
inline constexpr bool kOpaqueBarriers = false;
inline constexpr bool kTestRuns = false;

}  // namespace tk::build
