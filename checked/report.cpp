// Failure report of the checked library.
#include "checked/report.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace tk::checked {

void fail(const char* entry, const char* format, ...) {
  char line[512];
  int used = snprintf(line, sizeof line, "texelkit-checked: %s: ", entry);
  va_list args;
  va_start(args, format);
  vsnprintf(line + used, sizeof line - used - 1, format, args);
  va_end(args);
  size_t length = 0;
  while (line[length]) ++length;
  line[length++] = '\n';
  // One write, so that the line is not interleaved with other output.
  ssize_t written = write(STDERR_FILENO, line, length);
  (void)written;
  abort();
}

Label::Label(const char* argument, int item) {
  if (item < 0) snprintf(text, sizeof text, "%s", argument);
  else snprintf(text, sizeof text, "work-item %d %s", item, argument);
}

}  // namespace tk::checked
