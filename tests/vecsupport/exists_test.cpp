// The integer conversions exist exactly where the table of lane counts and
// width pairs marks them, and nothing else under their names: looked up by
// name in the built library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Exists, ConversionsExactlyWhereMarked) {
  void* lib = dlopen(TK_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(lib) << dlerror();
  const int lanes[] = {1, 2, 3, 4, 8, 16};
  const int pairs[][2] = {{8, 16}, {8, 32}, {8, 64}, {16, 32}, {16, 64}, {32, 64}};
  // z: zero extension, s: sign extension, t: truncation; per lane count, per pair.
  const char* marked[6][6] = {{"zst", "z", "zst", "", "zst", "zst"},
                              {"zst", "z", "zst", "zt", "zst", "zst"},
                              {"zst", "zst", "zst", "zst", "zst", "zst"},
                              {"zst", "", "zst", "zt", "zst", "zst"},
                              {"zst", "s", "zst", "zst", "zst", "zst"},
                              {"zst", "s", "zst", "zst", "zst", "zst"}};
  int present = 0;
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 6; ++col) {
      std::string n = std::to_string(lanes[row]);
      std::string narrow = "v" + n + "i" + std::to_string(pairs[col][0]);
      std::string wide = "v" + n + "i" + std::to_string(pairs[col][1]);
      for (char op : std::string("zst")) {
        std::string name = op == 't' ? "__ocl_trunc_" + wide + "_" + narrow
                                     : std::string(op == 'z' ? "__ocl_zext_" : "__ocl_sext_") + narrow + "_" + wide;
        bool expected = std::string(marked[row][col]).find(op) != std::string::npos;
        EXPECT_EQ(dlsym(lib, name.c_str()) != nullptr, expected) << name;
        present += expected;
      }
    }
  EXPECT_EQ(present, 92);
  // No 3-lane bit counts.
  for (const char* kind : {"clz", "ctz"})
    for (int w : {8, 16, 32, 64}) {
      std::string name = std::string("__ocl_helper_") + kind + "_v3u" + std::to_string(w);
      EXPECT_EQ(dlsym(lib, name.c_str()), nullptr) << name;
    }
  dlclose(lib);
}

}  // namespace
