// How a failed check reports: one line on standard error, then abort.
#pragma once

#include "frame/vectors.h"

namespace tk::checked {

// Writes "texelkit-checked: <entry>: <printf-formatted message>\n" to
// standard error in one write and aborts the process.
[[noreturn]] void fail(const char* entry, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The name of an argument in a report: argument itself, or
// "work-item <item> <argument>" for one lane of a group (item >= 0). Built
// only when a check fails.
struct Label {
  char text[48];
  Label(const char* argument, int item);
};

// The axis name of lane i: x, y, z or w.
inline char axis(int lane) { return "xyzw"[lane]; }

}  // namespace tk::checked
