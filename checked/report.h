// How a check reports: a broken precondition is one line on standard error,
// then abort; a defined but suspicious call is one warning line, once per
// entry and process, and the call goes on.
#pragma once

#include "frame/vectors.h"

namespace tk::checked {

// Writes "texelkit-checked: <entry>: <printf-formatted message> (caller
// <module>+0x<offset>)\n" to standard error in one write and aborts the
// process.
[[noreturn]] void fail(const char* entry, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A call whose result the rules define, but which a runtime very likely did
// not mean (an image axis that every read finds outside, say). By the
// environment variable TEXELKIT_CHECKED: unset (or any other value), the
// first such call of each entry in the process writes
// "texelkit-checked: <entry>: warning: <message> (caller ...)\n" and later
// ones write nothing; "strict" makes it a failure (the line without
// "warning: ", then abort); "quiet" writes nothing. Then the call goes on.
void warn(const char* entry, const char* format, ...) __attribute__((format(printf, 2, 3)));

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
