// The library's exports against the complete interface: 715 entry points and
// 44 data objects. texelkit_exports.txt is this list, kept by hand beside the
// tests and never generated from the export rows (exports.def) or the format
// table, so a row missing from the rows cannot hide here; a change to the
// interface changes this file in the same commit.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "support/library_symbols.h"

namespace {

std::set<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::set<std::string> s;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) s.insert(line.substr(0, line.find(' ')));
  return s;
}

using tktest::library_exports;

const std::set<std::string> kDocumented = lines_of(TK_DOCUMENTED_EXPORTS);

TEST(DocumentedExports, ListHolds759Names) { EXPECT_EQ(kDocumented.size(), 759u); }

// Holds on every partial build: nothing is exported that the interface lacks.
TEST(DocumentedExports, EveryExportIsDocumented) {
  for (auto& name : library_exports()) EXPECT_TRUE(kDocumented.count(name)) << "undocumented export: " << name;
}

// The two complete checks; they hold once every family is built.
TEST(CompleteExports, TableListsAll715EntriesAnd44Objects) {
  std::set<std::string> all = lines_of(TK_EXPORTS_TXT), data = lines_of(TK_DATA_TXT);
  size_t functions = 0;
  for (auto& name : all) functions += !data.count(name);
  EXPECT_EQ(functions, 715u);
  EXPECT_EQ(data.size(), 44u);
  EXPECT_EQ(all.size(), 759u);
}

TEST(CompleteExports, LibraryExportsEveryDocumentedName) {
  std::set<std::string> actual = library_exports();
  int missing = 0;
  for (auto& name : kDocumented)
    if (!actual.count(name)) ++missing, ADD_FAILURE() << "missing export: " << name;
  EXPECT_EQ(missing, 0);
}

}  // namespace
