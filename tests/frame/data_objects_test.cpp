// The built library's data objects are read-only with their exact sizes and
// alignments, and it has no writable data of its own: read from its file
// as the uninstrumented build lays it out.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "support/library_symbols.h"

namespace {

using tktest::command_output;

struct SymbolInfo {
  unsigned long value = 0, size = 0;
  std::string type, section;
};

// readelf -sW rows of the dynamic symbol table, by name.
std::map<std::string, SymbolInfo> dynamic_symbol_table() {
  std::map<std::string, SymbolInfo> table;
  std::istringstream in(command_output("readelf -sW --dyn-syms " TK_LIBRARY_PATH));
  for (std::string line; std::getline(in, line);) {
    std::istringstream f(line);
    std::string num, value, size, type, bind, vis, ndx, name;
    if (!(f >> num >> value >> size >> type >> bind >> vis >> ndx >> name)) continue;
    if (num.back() != ':' || !isdigit(static_cast<unsigned char>(num[0]))) continue;
    SymbolInfo info;
    info.value = std::stoul(value, nullptr, 16);
    info.size = std::stoul(size, nullptr, 0);
    info.type = type;
    info.section = ndx;
    table[name] = info;
  }
  return table;
}

// Section index -> name, from readelf -SW.
std::map<std::string, std::string> section_names() {
  std::map<std::string, std::string> names;
  std::istringstream in(command_output("readelf -SW " TK_LIBRARY_PATH));
  for (std::string line; std::getline(in, line);) {
    size_t open = line.find('['), close = line.find(']');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::string index = line.substr(open + 1, close - open - 1);
    std::istringstream f(line.substr(close + 1));
    std::string name;
    f >> name;
    index.erase(0, index.find_first_not_of(' '));
    names[index] = name;
  }
  return names;
}

TEST(Exports, DataObjectsAreReadOnlyWithExactSizeAndAlignment) {
  auto symbols = dynamic_symbol_table();
  auto sections = section_names();
  std::ifstream in(TK_DATA_TXT);
  int checked = 0;
  std::string name;
  unsigned long size, align;
  while (in >> name >> size >> align) {
    ASSERT_TRUE(symbols.count(name)) << name;
    const SymbolInfo& s = symbols[name];
    EXPECT_EQ(s.type, "OBJECT") << name;
    EXPECT_EQ(s.size, size) << name;
    EXPECT_EQ(s.value % align, 0u) << name << " misaligned";
    EXPECT_EQ(sections[s.section], ".rodata") << name << " lies in " << sections[s.section];
    ++checked;
  }
  EXPECT_EQ(checked, 44);
}

TEST(Exports, NoWritableDataOfItsOwn) {
  auto sections = section_names();
  for (auto& [index, name] : sections) {
    EXPECT_NE(name, ".data");
    EXPECT_NE(name, ".bss");
    EXPECT_NE(name, ".tdata");
    EXPECT_NE(name, ".tbss");
    EXPECT_NE(name.rfind(".data.", 0), 0u) << name;  // .data.rel.ro and friends
  }
  // The GOT is the dynamic linker's and lies in the read-only-after-relocation segment.
  EXPECT_NE(command_output("readelf -lW " TK_LIBRARY_PATH).find("GNU_RELRO"), std::string::npos);
}

}  // namespace
