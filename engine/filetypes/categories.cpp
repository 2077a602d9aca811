/*
 * This file holds the table of the 29 file categories in registration order. Each entry gives a
 * category's name, its scanning class and the set of type codes it handles. IndexOfCode finds
 * which of a list of code sets holds a given code. It scans the sets in order and returns the
 * first that matches.
 */
#include "engine/filetypes/categories.h"

namespace zarnkit {

const CategoryInfo kFileCategories[29] = {
    {"Win32 Executable", CategoryClass::Plain, MakeCodeSet({2})},
    {"Win32 Executable ZeroEP", CategoryClass::Plain, MakeCodeSet({36})},
    {"Binaries", CategoryClass::Plain, MakeCodeSet({0})},
    {"MSDOS EXE", CategoryClass::Plain, MakeCodeSet({1})},
    {"MSDOS COM", CategoryClass::Plain, MakeCodeSet({25})},
    {"Win16 Executable", CategoryClass::Plain, MakeCodeSet({3})},
    {"OS2 Executable", CategoryClass::Plain, MakeCodeSet({4})},
    {"Linux Executable", CategoryClass::Plain, MakeCodeSet({22})},
    {"Scripts", CategoryClass::Plain, MakeCodeSet({6})},
    {"Scripts-VBS", CategoryClass::Plain, MakeCodeSet({7})},
    {"Scripts-JS", CategoryClass::Plain, MakeCodeSet({8})},
    {"Scripts-BAT", CategoryClass::Plain, MakeCodeSet({9})},
    {"Scripts-IRC", CategoryClass::Plain, MakeCodeSet({10})},
    {"Scripts-HTA", CategoryClass::Plain, MakeCodeSet({21})},
    {"PDF", CategoryClass::Plain, MakeCodeSet({5})},
    {"CHM", CategoryClass::Plain, MakeCodeSet({33})},
    {"Other files", CategoryClass::Plain, MakeCodeSet({20})},
    {"RTL Platform-JAVA", CategoryClass::Plain, MakeCodeSet({31})},
    {"RTL Platform-SWF", CategoryClass::Plain, MakeCodeSet({34})},
    {"RTL Platform-SIS", CategoryClass::Plain, MakeCodeSet({35})},
    {"Media Pictures", CategoryClass::Plain, MakeCodeSet({37})},
    {"Media Pictures2", CategoryClass::Plain, MakeCodeSet({38})},
    {"Media Pictures3", CategoryClass::Plain, MakeCodeSet({39})},
    {"Media Pictures4", CategoryClass::Plain, MakeCodeSet({40})},
    {"Media Video", CategoryClass::Plain, MakeCodeSet({41})},
    {"Windows OLE", CategoryClass::Ole, MakeCodeSet({11})},
    {"Macro", CategoryClass::Macro, MakeCodeSet({32})},
    {"Archives", CategoryClass::Archive, MakeCodeSet({12, 13, 14, 15, 16, 17, 18, 23, 24, 26, 27, 29, 30})},
    {"e-Mail Messages", CategoryClass::Message, MakeCodeSet({28})},
};

// Searches linearly, so a code held by two sets goes to the earlier one. With sets built from
// kFileCategories in order, code 13 gives 27 ("Archives") and code 19 gives -1.
int IndexOfCode(const std::vector<TypeCodeSet>& sets, uint8_t code) {
  for (size_t i = 0; i < sets.size(); ++i)
    if (TypeCodeSetHas(sets[i], code)) return static_cast<int>(i);
  return -1;
}

}  // namespace zarnkit
