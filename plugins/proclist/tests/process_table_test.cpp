/*
 * Checks ProcessTable against shared bytes another process could have left: counts past the table,
 * other magics, short sections, unterminated names and zero or maximal registration counts, plus
 * the register, unregister and drop rules on a private list. Planted builds a zero-filled section
 * of exactly kSharedTableSize bytes with a chosen magic and count, and Entry writes through the
 * packed SharedTable layout. The runs callbacks are either Always or a set of ended pids.
 */
#include "plugins/proclist/process_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace zarnkit::proclist {
namespace {

// Shared bytes as another process could have left them.
struct Planted {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kSharedTableSize, 0);
  Planted(std::uint32_t magic, std::uint32_t count) {
    // memcpy stores host byte order, which matches the little-endian layout on little-endian
    // hosts.
    std::memcpy(bytes.data(), &magic, 4);
    std::memcpy(bytes.data() + 4, &count, 4);
  }
  SharedEntry& Entry(std::size_t i) { return reinterpret_cast<SharedTable*>(bytes.data())->entries[i]; }
};

bool Always(std::uint32_t) { return true; }
// pid 1 gives p1.exe, the name the registration test expects.
std::string NameOf(std::uint32_t pid) { return std::string(1, 'p').append(std::to_string(pid)).append(".exe"); }

TEST(ProcessTable, TrustsNoCountAndNoOtherLayoutReadFromSharedMemory) {
  struct Case {
    const char* title;
    std::uint32_t magic;
    std::uint32_t count;
    std::size_t listed;
  };
  const Case cases[] = {
      {"this layout", kMagic, 3, 3},
      {"one past the table", kMagic, limits::kMaxListedProcesses + 1, limits::kMaxListedProcesses},
      {"far past the table", kMagic, 100000, limits::kMaxListedProcesses},
      {"largest count", kMagic, 0xFFFFFFFFu, limits::kMaxListedProcesses},
      {"the unversioned layout 1", 0x4C50525Au, 3, 0},
      {"the next layout", MagicOf(kLayoutVersion + 1), 3, 0},
      {"a fresh zero-filled section", 0, 0, 0},
      {"junk", 0xDEADBEEFu, 100000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Planted planted(c.magic, c.count);
    // Every slot holds a valid entry, so the listed count depends only on the magic and the clamp.
    for (std::size_t i = 0; i < limits::kMaxListedProcesses; ++i)
      planted.Entry(i) = {static_cast<std::uint32_t>(i + 1), 1, "x.exe"};
    const ProcessTable table = ProcessTable::Read(planted.bytes);
    EXPECT_EQ(table.entries().size(), c.listed);
    // At(listed) is one past the end, so it must be null just as At(-1) is.
    EXPECT_EQ(table.At(static_cast<std::int32_t>(c.listed)), nullptr);
    EXPECT_EQ(table.At(-1), nullptr);
  }
}

TEST(ProcessTable, ShortSectionsAreNotRead) {
  Planted planted(kMagic, 1);
  planted.Entry(0) = {7, 1, "x.exe"};
  // One byte short of the layout: Read gives nothing and Write must not touch the bytes.
  planted.bytes.resize(kSharedTableSize - 1);
  EXPECT_TRUE(ProcessTable::Read(planted.bytes).entries().empty());
  ProcessTable().Write(planted.bytes);  // too small to store into: left alone
  EXPECT_EQ(planted.Entry(0).pid, 7u);
}

TEST(ProcessTable, EntriesAreMadeSaneAndStoredBackWithThisLayout) {
  Planted planted(kMagic, 2);
  planted.Entry(0).pid = 11;
  planted.Entry(0).registrations = 0;                                 // listed, so at least 1
  std::memset(planted.Entry(0).name, 'a', kNameSize);                 // no terminating NUL
  // The name array holds b.exe, a NUL and hidden; Read keeps only the part before the NUL.
  planted.Entry(1) = {12, 5, "b.exe\0hidden"};
  const ProcessTable table = ProcessTable::Read(planted.bytes);
  ASSERT_EQ(table.entries().size(), 2u);
  EXPECT_EQ(table.entries()[0].registrations, 1u);
  EXPECT_EQ(table.entries()[0].name, std::string(kNameSize - 1, 'a'));
  EXPECT_EQ(table.entries()[1].name, "b.exe");

  // A target with another magic and a huge count shows that Write replaces both rather than
  // keeping them.
  Planted stored(0x4C50525Au, 100000);
  table.Write(stored.bytes);
  const ProcessTable again = ProcessTable::Read(stored.bytes);
  ASSERT_EQ(again.entries().size(), 2u);
  EXPECT_EQ(again.entries()[0].name, table.entries()[0].name);
  // The 259 a's plus the zeroed tail leave the last name byte as the terminator.
  EXPECT_EQ(stored.Entry(0).name[kNameSize - 1], '\0');
  EXPECT_EQ(again.entries()[1].pid, 12u);
  EXPECT_EQ(again.entries()[1].registrations, 5u);
  EXPECT_EQ(stored.Entry(2).pid, 0u);  // the rest of the old table is cleared
}

TEST(ProcessTable, CountsRegistrationsDropsEndedProcessesAndRefusesAFullList) {
  ProcessTable table;
  std::set<std::uint32_t> ended;
  const ProcessRuns runs = [&](std::uint32_t pid) { return !ended.contains(pid); };
  EXPECT_EQ(table.Register(1, runs, NameOf), kDone);
  // The second registration only counts up to 2; it adds no entry.
  EXPECT_EQ(table.Register(1, runs, NameOf), kDone);
  EXPECT_EQ(table.entries().size(), 1u);
  EXPECT_EQ(table.entries()[0].name, "p1.exe");
  EXPECT_EQ(table.Unregister(1, runs), kDone);
  // After one of two unregistrations pid 1 stays at index 0.
  EXPECT_EQ(table.Find(1), 0u);
  EXPECT_EQ(table.Unregister(1, runs), kDone);
  EXPECT_FALSE(table.Find(1));
  EXPECT_EQ(table.Unregister(1, runs), kNotListed);

  // The table is empty again here, so these fill it to exactly limits::kMaxListedProcesses.
  for (std::uint32_t pid = 100; pid < 100 + limits::kMaxListedProcesses; ++pid)
    ASSERT_EQ(table.Register(pid, runs, NameOf), kDone);
  EXPECT_EQ(table.Register(7, runs, NameOf), kUnavailable);
  ended.insert(100);
  // Register drops the ended pid 100 before its full check, so 7 takes the freed slot and the size
  // stays at the limit.
  EXPECT_EQ(table.Register(7, runs, NameOf), kDone);  // the ended process made room
  EXPECT_FALSE(table.Find(100));
  EXPECT_EQ(table.entries().size(), limits::kMaxListedProcesses);

  const std::string long_name(1000, 'n');
  ProcessTable named;
  named.Register(9, Always, [&](std::uint32_t) { return long_name; });
  // A 1000-character image name is cut to 259.
  EXPECT_EQ(named.entries()[0].name.size(), kNameSize - 1);
}

TEST(ProcessTable, ARegistrationCountAtItsTopStaysThere) {
  Planted planted(kMagic, 1);
  planted.Entry(0) = {5, 0xFFFFFFFFu, "x.exe"};
  ProcessTable table = ProcessTable::Read(planted.bytes);
  EXPECT_EQ(table.Register(5, Always, NameOf), kDone);
  // Already at 0xFFFFFFFF, the count is left there rather than wrapping to 0.
  EXPECT_EQ(table.entries()[0].registrations, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace zarnkit::proclist
