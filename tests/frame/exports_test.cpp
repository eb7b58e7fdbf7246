// The built library exports exactly what the tables say, under its soname
// (its data objects: data_objects_test.cpp).
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "support/library_symbols.h"

namespace {

using tktest::command_output;
using tktest::library_exports;

// Reads the expected names, one whole line each, into a set and compares it with the library's
// exports in both directions, then searches readelf's output for the soname.
std::set<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::set<std::string> s;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) s.insert(line);
  return s;
}

TEST(Exports, DynamicSymbolsEqualTheTable) {
  std::set<std::string> expected = lines_of(TK_EXPORTS_TXT);
  std::set<std::string> actual = library_exports();
  // A list that cannot be opened reads as an empty set; stopping here avoids reporting every
  // export as unexpected.
  ASSERT_FALSE(expected.empty());
  for (auto& name : expected) EXPECT_TRUE(actual.count(name)) << "missing export: " << name;
  for (auto& name : actual) EXPECT_TRUE(expected.count(name)) << "unexpected export: " << name;
}

TEST(Exports, SonameCarriesTheMajorVersion) {
  // The closing bracket is part of the match, so a soname ending in .so.1.2 would fail.
  EXPECT_NE(command_output("readelf -dW " TK_LIBRARY_PATH).find("Library soname: [libtexelkit" TK_TARGET_SUFFIX ".so.1]"),
            std::string::npos);
}

}  // namespace
