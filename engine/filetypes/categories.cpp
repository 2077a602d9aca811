#include "engine/filetypes/categories.h"

namespace zarn {

const CategoryInfo kFileCategories[29] = {
    {"Win32 Executable", CategoryClass::Plain, {2}},
    {"Win32 Executable ZeroEP", CategoryClass::Plain, {36}},
    {"Binaries", CategoryClass::Plain, {0}},
    {"MSDOS EXE", CategoryClass::Plain, {1}},
    {"MSDOS COM", CategoryClass::Plain, {25}},
    {"Win16 Executable", CategoryClass::Plain, {3}},
    {"OS2 Executable", CategoryClass::Plain, {4}},
    {"Linux Executable", CategoryClass::Plain, {22}},
    {"Scripts", CategoryClass::Plain, {6}},
    {"Scripts-VBS", CategoryClass::Plain, {7}},
    {"Scripts-JS", CategoryClass::Plain, {8}},
    {"Scripts-BAT", CategoryClass::Plain, {9}},
    {"Scripts-IRC", CategoryClass::Plain, {10}},
    {"Scripts-HTA", CategoryClass::Plain, {21}},
    {"PDF", CategoryClass::Plain, {5}},
    {"CHM", CategoryClass::Plain, {33}},
    {"Other files", CategoryClass::Plain, {20}},
    {"RTL Platform-JAVA", CategoryClass::Plain, {31}},
    {"RTL Platform-SWF", CategoryClass::Plain, {34}},
    {"RTL Platform-SIS", CategoryClass::Plain, {35}},
    {"Media Pictures", CategoryClass::Plain, {37}},
    {"Media Pictures2", CategoryClass::Plain, {38}},
    {"Media Pictures3", CategoryClass::Plain, {39}},
    {"Media Pictures4", CategoryClass::Plain, {40}},
    {"Media Video", CategoryClass::Plain, {41}},
    {"Windows OLE", CategoryClass::Ole, {11}},
    {"Macro", CategoryClass::Macro, {32}},
    {"Archives", CategoryClass::Archive, {12, 13, 14, 15, 16, 17, 18, 23, 24, 26, 27, 29, 30}},
    {"e-Mail Messages", CategoryClass::Message, {28}},
};

int IndexOfCode(const std::vector<CodeSet>& sets, unsigned code) {
  for (size_t i = 0; i < sets.size(); ++i)
    if (sets[i].Contains(code)) return static_cast<int>(i);
  return -1;
}

}  // namespace zarn
