// How the library is bound to the platform conversion layer: a separate
// shared object the library needs, whose routines the library references as
// ordinary undefined symbols. Read from the release library's file.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "support/library_symbols.h"

namespace tktest {
namespace {

const char* const kRoutines[] = {"__ocl_tavu_s9_cvtfptoi32rtesatf1", "__ocl_tavu_s9_cvtfptoi32rtesatf4",
                                 "__ocl_tavu_s9_cvtfptoi32rtenosatf1", "__ocl_tavu_s9_cvtfptoi32rtenosatf4",
                                 "__ocl_tavu_s9_cvtfptou32rtesatf1"};

TEST(PlatformBinding, LibraryNeedsThePlatformLayerAndLeavesTheRoutinesUndefined) {
  EXPECT_NE(command_output("readelf -dW " TK_LIBRARY_PATH).find("Shared library: [libtexelkit-platform" TK_TARGET_SUFFIX ".so.1]"), std::string::npos);
  std::string undefined = command_output("nm -D --undefined-only " TK_LIBRARY_PATH);
  for (const char* name : kRoutines) EXPECT_NE(undefined.find(name), std::string::npos) << name;
}

TEST(PlatformBinding, PlatformLayerExportsExactlyTheFive) {
  EXPECT_NE(command_output("readelf -dW " TK_PLATFORM_PATH).find("Library soname: [libtexelkit-platform" TK_TARGET_SUFFIX ".so.1]"),
            std::string::npos);
  std::string defined = command_output("nm -D --defined-only " TK_PLATFORM_PATH " | awk '{print $3}' | sort | tr '\\n' ' '");
  EXPECT_EQ(defined,
            "__ocl_tavu_s9_cvtfptoi32rtenosatf1 __ocl_tavu_s9_cvtfptoi32rtenosatf4 "
            "__ocl_tavu_s9_cvtfptoi32rtesatf1 __ocl_tavu_s9_cvtfptoi32rtesatf4 __ocl_tavu_s9_cvtfptou32rtesatf1 ");
}

// Without a provider of its own, a process binds the routines to the platform layer.
TEST(PlatformBinding, RoutinesResolveToThePlatformLayer) {
  for (const char* name : kRoutines) {
    Dl_info info{};
    void* address = dlsym(RTLD_DEFAULT, name);
    ASSERT_NE(address, nullptr) << name;
    ASSERT_NE(dladdr(address, &info), 0);
    EXPECT_NE(std::string(info.dli_fname).find("libtexelkit-platform" TK_TARGET_SUFFIX ".so"), std::string::npos) << info.dli_fname;
  }
}

}  // namespace
}  // namespace tktest
