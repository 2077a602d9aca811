/*
 * Checks the content detector through DetectBytes, which hands it at most a head's worth of each
 * sample together with the sample's full size. Table-driven tests cover type codes for binary
 * formats, mail against mail-like text, the antivirus test file under many names, and how
 * FileExtension takes a path apart. The PageMap tests check the page origins and overlay start the
 * detector works out for executables and long text. Other tests feed it truncated and out-of-range
 * headers and expect a type code back.
 */
#include "plugins/kernel/detect.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "plugins/kernel/tests/samples.h"

namespace zarnkit::kernel {
namespace {

using namespace samples;
using namespace std::string_view_literals;

// Detect gets only the first kDetectHeadSize bytes but the real length, so samples longer than the
// head show how rules behave when their evidence is cut off.
Detection DetectBytes(const Bytes& bytes, std::string_view extension = {}) {
  const std::size_t head = std::min(bytes.size(), limits::kDetectHeadSize);
  return Detect({std::span<const std::uint8_t>(bytes.data(), head), bytes.size(), extension});
}

// One row of a table: `title` names the row in failure output, `extension` is given without its
// dot, and `code` is the type code expected back.
struct Sample {
  const char* title;
  Bytes bytes;
  const char* extension;
  std::uint8_t code;
};

TEST(ContentDetection, GivesTheTypeCodeOfEachKnownFormat) {
  // Rows differ by content or by extension alone: a PE whose entry is zero or lies outside every
  // section gets the zero-entry code, a RIFF sample whose form is not "AVI " is plain binary, and
  // an empty file named exe has no category.
  const Sample samples_table[] = {
      {"PE", Pe(0x1010), "exe", type_code::kWin32Exe},
      {"PE entry 0", Pe(0), "dll", type_code::kWin32ExeZeroEntry},
      {"PE entry outside sections", Pe(0x9000), "exe", type_code::kWin32ExeZeroEntry},
      {"DOS", DosExe(), "exe", type_code::kDosExe},
      {"NE", NewHeader("NE"), "exe", type_code::kWin16Exe},
      {"LE", NewHeader("LE"), "exe", type_code::kOs2Exe},
      {"LX", NewHeader("LX"), "exe", type_code::kOs2Exe},
      {"ELF", Elf(), "", type_code::kElf},
      {"OLE", Magic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"), "doc", type_code::kOle},
      {"ZIP", Magic("PK\x03\x04"), "zip", type_code::kZip},
      {"RAR", Magic("Rar!\x1A\x07\x00"), "rar", type_code::kRar},
      {"ARJ", Magic("\x60\xEA"), "arj", type_code::kArj},
      {"CAB", Magic("MSCF\0\0\0\0"sv), "cab", type_code::kCab},
      {"LHA", Magic("-lh5-", 2), "lzh", type_code::kLha},
      {"gzip", Magic("\x1F\x8B\x08"), "gz", type_code::kGzip},
      {"tar", Magic("ustar", 257), "tar", type_code::kTar},
      {"7z", Magic("7z\xBC\xAF\x27\x1C"), "7z", type_code::kSevenZip},
      {"bzip2", Magic("BZh9"), "bz2", type_code::kBzip2},
      {"ACE", Magic("**ACE**", 7), "ace", type_code::kAce},
      {"OE5 base", Magic("\xCF\xAD\x12\xFE"), "dbx", type_code::kOeBase},
      {"OE4 base", Magic("JMF6"), "mbx", type_code::kOe4Base},
      {"TheBat base", Magic("\x01\x02"), "TBB", type_code::kTheBatBase},
      {"PDF", Text("%PDF-1.4\n1 0 obj\n"), "pdf", type_code::kPdf},
      {"PDF after junk", Text("junk junk\n%PDF-1.7\n"), "pdf", type_code::kPdf},
      {"CHM", Magic("ITSF"), "chm", type_code::kChm},
      {"SWF", Magic("CWS\x0A"), "swf", type_code::kSwf},
      {"SIS", Magic("\x19\x04\x00\x10"sv, 8), "sis", type_code::kSis},
      {"Java class", Magic("\xCA\xFE\xBA\xBE"), "class", type_code::kJavaClass},
      {"JPEG", Magic("\xFF\xD8\xFF\xE0"), "jpg", type_code::kJpeg},
      {"GIF", Magic("GIF89a"), "gif", type_code::kGif},
      {"PNG", Magic("\x89PNG\r\n\x1A\n"), "png", type_code::kPng},
      {"AVI", [] { Bytes b = Magic("RIFF"); PutText(b, 8, "AVI "); return b; }(), "avi", type_code::kVideo},
      {"WAV is not video", [] { Bytes b = Magic("RIFF"); PutText(b, 8, "WAVE"); return b; }(), "wav", type_code::kBinary},
      {"BMP", [] { Bytes b(100, 0); PutText(b, 0, "BM"); Put(b, 2, 100, 4); Put(b, 10, 54, 4); return b; }(), "bmp", type_code::kBmp},
      {"VBA project stream", Magic("\xCC\x61"), "", type_code::kMacro},
      {"VBA module", [] { Bytes b(300, 0); b[0] = 1; PutText(b, 3, "Attribut"); return b; }(), "", type_code::kMacro},
      {"VBScript by extension", Text("MsgBox \"hi\"\r\n"), "vbs", type_code::kVbScript},
      {"VBScript by content", Text("Set s = CreateObject(\"WScript.Shell\")\r\n"), "txt", type_code::kVbScript},
      {"JScript by extension", Text("alert(1);\n"), "js", type_code::kJScript},
      {"JScript by content", Text("var s = WScript.CreateObject('x');\n"), "", type_code::kJScript},
      {"batch", Text("@echo off\r\ndel x\r\n"), "", type_code::kBatch},
      {"command script", Text("dir\r\n"), "CMD", type_code::kBatch},
      {"IRC script", Text("[script]\r\nn0=on 1:JOIN:#:{ }\r\n"), "ini", type_code::kIrcScript},
      {"HTA", Text("<html><HTA:APPLICATION ID=x></html>"), "htm", type_code::kHta},
      {"shell script", Text("#!/bin/sh\necho\n"), "", type_code::kScript},
      {"HTML with script", Text("<html><script>x()</script></html>"), "htm", type_code::kScript},
      {"REG file", Text("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\X]\r\n"), "", type_code::kScript},
      {"mail", Text("Return-Path: <a@b>\r\nReceived: from x\r\nSubject: hi\r\n\r\nbody\r\n"), "eml", type_code::kMailMessage},
      {"mbox", Text("From a@b Mon Jan  1 00:00:00 2001\nSubject: x\n\nbody\n"), "", type_code::kMailMessage},
      {"text with one header-like line", Text("Subject: notes\r\nThis line has spaces: yes\r\n"), "txt", type_code::kNoCategory},
      {"RTF", Text("{\\rtf1\\ansi hello}"), "rtf", type_code::kOtherDocument},
      {"shortcut", Magic("L\0\0\0\x01\x14\x02\0"sv), "lnk", type_code::kOtherDocument},
      {"plain text", Text("just some words\r\n"), "txt", type_code::kNoCategory},
      {"empty", Bytes{}, "exe", type_code::kNoCategory},
      {"DOS COM", Bytes{0xEB, 0x10, 0x00, 0x90, 0xCD, 0x21}, "com", type_code::kDosCom},
      {"binary", Bytes{0x00, 0x01, 0x02, 0xFE, 0xFF, 0x00, 0x10}, "dat", type_code::kBinary},
  };
  for (const Sample& s : samples_table) {
    // SCOPED_TRACE puts the row's title on any failure, and EXPECT (not ASSERT) lets the loop go
    // on through every row after one fails.
    SCOPED_TRACE(s.title);
    // Both sides become int so that gtest prints the codes as numbers, not as characters of a
    // uint8_t.
    EXPECT_EQ(static_cast<int>(DetectBytes(s.bytes, s.extension).type_code), static_cast<int>(s.code));
  }
}

// 19 folded relay-signature lines (as a mail service writes them) before the usual fields.
std::string ArcHeaderBlock() {
  std::string block;
  for (int i = 0; i < 6; ++i) {
    // Each seal's b= value is 60 copies of a different letter, so no two seals are alike.
    block += "ARC-Seal: i=" + std::to_string(i + 1) + "; a=rsa-sha256; t=1700000000; cv=pass;\r\n"
             "        d=example.com; s=arc-20160816;\r\n        b=" + std::string(60, 'A' + i) + "\r\n";
  }
  return block + "ARC-Authentication-Results: i=1; mx.example.com;\r\n";
}

// `count` pieces made by `piece` (given its number), each followed by `separator`.
std::string Repeated(std::size_t count, std::string_view separator,
                     const std::function<std::string(std::size_t)>& piece) {
  // The separator follows every piece, the last one too: count 2 with ", " gives "p0, p1, ".
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += piece(i) + std::string(separator);
  return out;
}
std::string Lines(std::size_t count, const std::function<std::string(std::size_t)>& line) {
  // So each line ends in CRLF, and text built from Lines followed by more text needs no extra line
  // break.
  return Repeated(count, "\r\n", line);
}

TEST(ContentDetection, TypesMailAsAMailProgramWould) {
  // A plain header block ending in CRLF; rows add their own blank line before the body.
  const std::string fields = "From: Ann <ann@example.com>\r\nTo: bob@example.com\r\nSubject: hello\r\n"
                             "Date: Tue, 3 Jun 2003 08:15:00 +0200\r\n";
  // 5000 addresses joined by ", " make one line of roughly 94,000 bytes, so this To: field alone
  // outruns the detection head.
  const std::string addresses =
      Repeated(5000, ", ", [](std::size_t i) { return std::string("u").append(std::to_string(i)).append("@example.com"); });
  // Every line starts with a blank, so after "References:" the first line completes the field and
  // the other 2999 are folded continuation lines of it.
  const std::string references =
      Lines(3000, [](std::size_t i) { return " <" + std::to_string(i) + ".thread@example.com>"; });
  // 1100 distinct well-formed X- fields, each about 64 bytes, so the usual fields only come after
  // the head ends.
  const std::string service_fields = Lines(1100, [](std::size_t i) {
    return "X-Filter-" + std::to_string(i) + ": pass; rule=relay; score=0.0; host=mx.example.com";
  });
  // Each row is a header form a mail program still reads: folded, stray or colon-less lines, a
  // blank before the colon, a missing last line end, a byte-order mark, CR-only line ends, or NULs
  // after the text.
  const Sample mail[] = {
      {"relay signatures fill the first 20 lines", Text(ArcHeaderBlock() + fields + "\r\nbody\r\n"), "eml",
       type_code::kMailMessage},
      {"one stray line without a colon among the fields",
       Text("From: ann@example.com\r\nthis line is stray\r\nSubject: hi\r\nTo: bob@example.com\r\n\r\nbody\r\n"), "",
       type_code::kMailMessage},
      {"an mbox ending in one NUL",
       [] { Bytes b = Text("From ann@example.com Tue Jun  3 08:15:00 2003\nFrom: ann@example.com\nSubject: x\n\nbody\n");
            // A single NUL after the text must not turn a whole mbox into binary.
            b.push_back(0);
            return b; }(),
       "mbox", type_code::kMailMessage},
      {"a message whose body holds NULs",
       [&fields] { Bytes b = Text(fields + "\r\n");
                   // The NULs come only after the blank line that ends the header, in the body.
                   b.insert(b.end(), 3000, 0);
                   return b; }(),
       "eml", type_code::kMailMessage},
      {"a blank before the colon (an old form)", Text("Subject : hi\r\nFrom : ann@example.com\r\n\r\nx\r\n"), "",
       type_code::kMailMessage},
      {"a saved web archive (a MIME document)",
       Text("MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"\r\n\r\n--b\r\n"), "mht",
       type_code::kMailMessage},
      {"a last line without its line end", Text("Subject: hi\r\nFrom: ann@example.com"), "", type_code::kMailMessage},
      {"a multipart body with its own header only",
       Text("Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nx\r\n--b--\r\n"), "",
       type_code::kMailMessage},

      // Header blocks whose first field runs past the detection head.
      {"a 100 KB To: line first", Text("To: " + addresses + "\r\n" + fields + "\r\nbody\r\n"), "eml",
       type_code::kMailMessage},
      {"a 70 KB Subject: line first", Text("Subject: " + std::string(70000, 's') + "\r\n" + fields + "\r\nbody\r\n"),
       "", type_code::kMailMessage},
      {"an 87 KB folded References: field first", Text("References:" + references + fields + "\r\nbody\r\n"), "",
       type_code::kMailMessage},
      {"72 KB of a mail service's X- fields before the usual ones", Text(service_fields + fields + "\r\nbody\r\n"), "",
       type_code::kMailMessage},
      // First lines mail programs read.
      {"a folded line before the first field", Text(" folded on from the line before\r\n" + fields + "\r\nbody\r\n"),
       "", type_code::kMailMessage},
      {"two stray lines without a colon among the fields",
       Text("From: ann@example.com\r\nthis line has no colon\r\nnor does this one\r\nSubject: hi\r\n"
            "To: bob@example.com\r\n\r\nbody\r\n"),
       "", type_code::kMailMessage},
      {"an mbox whose envelope line is in lower case",
       Text("from ann@example.com Tue Jun  3 08:15:00 2003\nFrom: ann@example.com\nSubject: x\n\nbody\n"), "mbox",
       type_code::kMailMessage},
      {"a UTF-8 byte-order mark before the fields", Text("\xEF\xBB\xBF" + fields + "\r\nbody\r\n"), "eml",
       type_code::kMailMessage},
      {"CR-only line ends (old Mac mail)",
       Text("From: ann@example.com\rTo: bob@example.com\rSubject: hello\r\rbody\r"), "", type_code::kMailMessage},
  };
  for (const Sample& s : mail) {
    SCOPED_TRACE(s.title);
    EXPECT_EQ(static_cast<int>(DetectBytes(s.bytes, s.extension).type_code), static_cast<int>(s.code));
  }
}

TEST(ContentDetection, DoesNotTypeTextFilesThatAreNoMailAsMail) {
  // Odd i gives "ann" and even i gives "bob": 6000 lines that each look like a field, far longer
  // than the head, yet the expected answer is no category.
  const std::string chat = Lines(6000, [](std::size_t i) { return std::string(i % 2 ? "ann" : "bob") + ": hi there"; });
  const std::string yaml_steps =
      Lines(4000, [](std::size_t i) { return "  step" + std::to_string(i) + ": run tests"; });
  const std::string cookies =
      Lines(2000, [](std::size_t i) { return "Set-Cookie: id" + std::to_string(i) + "=" + std::string(30, 'c'); });
  // Text built from field-like lines (HTTP, YAML, control files, contact cards, logs) must not
  // reach the mail code; each row expects no category, or binary for the last.
  const Sample near_misses[] = {
      {"a letter beginning with From", Text("From the desk of the director\r\nDear all,\r\nSubject: budget\r\n"), "txt",
       type_code::kNoCategory},
      {"one mail field, then prose", Text("Subject: notes\r\nThis line has spaces: yes\r\n"), "txt",
       type_code::kNoCategory},
      {"HTTP response headers",
       Text("HTTP/1.1 200 OK\r\nDate: Tue, 3 Jun 2003 08:15:00 GMT\r\nContent-Type: text/plain\r\n\r\nok\r\n"), "txt",
       type_code::kNoCategory},
      {"HTTP header fields without the status line",
       Text("Date: Tue, 3 Jun 2003 08:15:00 GMT\r\nContent-Type: text/plain\r\nServer: web\r\n\r\nok\r\n"), "txt",
       type_code::kNoCategory},
      {"an HTTP request", Text("GET / HTTP/1.1\r\nHost: example.com\r\nFrom: bot@example.com\r\nAccept: */*\r\n\r\n"),
       "txt", type_code::kNoCategory},
      {"a YAML workflow", Text("name: build\non: [push]\njobs:\n  test:\n    runs-on: ubuntu-latest\n"), "yml",
       type_code::kNoCategory},
      {"a package control file", Text("Package: tuvora\nVersion: 1.0\nDepends: libc6\nDescription: tune-up\n"), "",
       type_code::kNoCategory},
      {"a contact card", Text("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEMAIL:ann@example.com\r\nEND:VCARD\r\n"), "vcf",
       type_code::kNoCategory},
      {"a makefile", Text("all: build\n\tcc -o x x.c\nclean:\n\trm -f x\n"), "", type_code::kNoCategory},
      {"a to-do list", Text("To do:\r\n- call Bob\r\n- Subject: taxes\r\n"), "txt", type_code::kNoCategory},
      {"a chat log", Text("ann: hi\r\nbob: to: you\r\nann: from: me\r\n"), "log", type_code::kNoCategory},
      {"a commit log", Text("commit 0123abc\nAuthor: Ann <ann@example.com>\nDate: Tue Jun 3 2003\n\n    fix\n"), "",
       type_code::kNoCategory},
      // Header-like text longer than the detection head, whose block the head cuts.
      {"a chat log longer than the head", Text(chat), "log", type_code::kNoCategory},
      {"a YAML file longer than the head", Text("name: build\non: [push]\n" + yaml_steps), "yml",
       type_code::kNoCategory},
      {"HTTP fields longer than the head",
       Text("Date: Tue, 3 Jun 2003 08:15:00 GMT\r\nContent-Type: text/html\r\nX-Powered-By: web\r\n" + cookies), "txt",
       type_code::kNoCategory},
      // Near misses of the first-line rules.
      {"a program that begins with from", Text("from os import path\nimport sys\n\nprint(path.sep)\n"), "",
       type_code::kNoCategory},
      {"prose after a byte-order mark", Text("\xEF\xBB\xBF" "Dear all,\r\nSubject: budget\r\n"), "txt",
       type_code::kNoCategory},
      {"an indented poem", Text("  Subject: the sea\r\n  the waves\r\nand the shore\r\n"), "txt",
       type_code::kNoCategory},
      {"binary after two mail-looking lines cut short",
       [] { Bytes b = Text("Subject: x\r\nFrom: y");
            // After two header lines cut short, the NUL and the 0x01 byte make the sample binary,
            // unlike the mbox that ends in one NUL after complete lines.
            b.push_back(0);
            b.push_back(1);
            return b; }(),
       "dat", type_code::kBinary},
  };
  for (const Sample& s : near_misses) {
    SCOPED_TRACE(s.title);
    EXPECT_EQ(static_cast<int>(DetectBytes(s.bytes, s.extension).type_code), static_cast<int>(s.code));
  }
}

TEST(ContentDetection, TypesTheAntivirusTestFileAsADosProgramUnderAnyName) {
  const std::string file = AntivirusTestFile();
  // The rows below count on this length: 68 + 2 + 58 is exactly 128 bytes, and 68 + 61 is 129, one
  // past the limit.
  ASSERT_EQ(file.size(), 68u);
  // Holds std::string bytes so rows can be built with string concatenation; Text turns them into
  // Bytes when each row runs.
  struct Case {
    const char* title;
    std::string bytes;
    const char* extension;
    std::uint8_t code;
  };
  // Any name is recognised while the file stays whole or is followed only by whitespace up to 128
  // bytes; once it is longer or carries text, only the com extension still gives the DOS COM code.
  const Case cases[] = {
      {"named .com", file, "com", type_code::kDosCom},
      {"named .exe", file, "exe", type_code::kDosCom},
      {"named .txt", file, "txt", type_code::kDosCom},
      {"named .pif", file, "PIF", type_code::kDosCom},
      {"named .bat", file, "bat", type_code::kDosCom},
      {"named .vbs", file, "vbs", type_code::kDosCom},
      {"without extension", file, "", type_code::kDosCom},
      {"with a line end", file + "\r\n", "txt", type_code::kDosCom},
      {"with whitespace up to 128 bytes", file + "\t\x1A" + std::string(58, ' '), "txt", type_code::kDosCom},
      // Not the test file by its published form: typed by the other rules.
      {"129 bytes", file + std::string(61, ' '), "txt", type_code::kNoCategory},
      {"followed by text", file + " and more", "txt", type_code::kNoCategory},
      {"followed by text, named .com", file + " and more", "com", type_code::kDosCom},
      {"cut short", file.substr(0, 67), "txt", type_code::kNoCategory},
      {"inside a batch file", "@echo off\r\n" + file, "bat", type_code::kBatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const Detection d = DetectBytes(Text(c.bytes), c.extension);
    EXPECT_EQ(static_cast<int>(d.type_code), static_cast<int>(c.code));
    // For the DOS COM code the first two page origins must both be offset 0.
    if (c.code == type_code::kDosCom) {
      EXPECT_EQ(d.page_origin[0], 0u);
      EXPECT_EQ(d.page_origin[1], 0u);  // the program starts at its first byte
    }
  }
  // Only the whole file is the test file: a head cut from a larger file is not.
  const Bytes bytes = Text(file);
  // The head holds all 68 bytes, but the stated size of 4096 says the file is larger, so this is
  // no match.
  EXPECT_EQ(Detect({bytes, 4096, "txt"}).type_code, type_code::kNoCategory);
}

TEST(FileExtension, IsTheExtensionOfTheFileThePathOpens) {
  // Trailing dots and blanks are dropped, a dot in a folder name is ignored, a stream suffix or a
  // name made only of dots gives an empty extension, forward slashes count as separators, and the
  // case stays as written.
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"C:\\x\\eicar.com", L"com"},  {L"C:\\x\\eicar.com.", L"com"}, {L"C:\\x\\eicar.com. . ", L"com"},
      {L"C:\\x\\a.b.txt", L"txt"},    {L"C:\\x.y\\eicar", L""},        {L"C:\\x\\eicar.", L""},
      {L"eicar.pif", L"pif"},           {L"C:/x/run.BAT", L"BAT"},        {L"C:\\x\\data.txt:stream", L""},
      {L"C:\\x\\...", L""},            {L"", L""},
  };
  for (const auto& [path, extension] : cases) {
    // The path is printed through gtest's own printer, since a wide string would not print as
    // readable text otherwise.
    SCOPED_TRACE(testing::PrintToString(std::wstring(path)));
    EXPECT_EQ(FileExtension(path), std::wstring_view(extension));
  }
}

TEST(PageMap, PeHasEntryLastSectionOverlayAndEntrySection) {
  // The second argument adds 300 bytes after the image, which become the overlay starting at
  // 0x600.
  const Bytes file = Pe(0x1010, 300);
  const Detection d = DetectBytes(file);
  ASSERT_EQ(d.type_code, type_code::kWin32Exe);
  // Origins by index: 0 the file start, 1 the entry point, 2 the tail, 3 the last section, 4 the
  // overlay, 5 the section holding the entry.
  EXPECT_EQ(d.page_origin[0], 0u);
  EXPECT_EQ(d.page_origin[1], 0x410u);  // raw 0x400 + (0x1010 - 0x1000)
  EXPECT_EQ(d.page_origin[2], 0u);      // tail of a small file: its start
  EXPECT_EQ(d.page_origin[3], 0x400u);
  EXPECT_EQ(d.page_origin[4], 0x600u);  // overlay
  EXPECT_EQ(d.overlay_start, 0x600u);
  EXPECT_EQ(d.page_origin[5], 0x400u);
  // Without appended bytes there is no overlay page.
  EXPECT_FALSE(DetectBytes(Pe(0x1010)).page_origin[4]);
  EXPECT_FALSE(DetectBytes(Pe(0x1010)).overlay_start);
}

TEST(PageMap, ZeroEntryPeAndOtherFormatsFollowTheDocumentedOrigins) {
  // With no usable entry point, the entry page and the entry section's page are both left at zero.
  const Detection zero = DetectBytes(Pe(0));
  EXPECT_EQ(zero.type_code, type_code::kWin32ExeZeroEntry);
  EXPECT_FALSE(zero.page_origin[1]);
  EXPECT_FALSE(zero.page_origin[5]);

  const Detection dos = DetectBytes(DosExe(50));
  // A header of 2 paragraphs is 2 × 16 = 0x20 bytes; adding the initial IP of 0x10 puts the entry
  // at 0x30.
  EXPECT_EQ(dos.page_origin[1], 0x30u);  // 2 paragraphs + IP 0x10
  EXPECT_EQ(dos.page_origin[3], 100u);   // bytes after the load image
  EXPECT_EQ(dos.overlay_start, 100u);

  const Detection elf = DetectBytes(Elf());
  EXPECT_EQ(elf.page_origin[1], 0x78u);

  // For plain text the origins are fixed offsets, not read from any header: one page in, the last
  // page before the end, two pages in, and no last-section or overlay page.
  Bytes big(30000, 'a');
  const Detection text = DetectBytes(big, "txt");
  EXPECT_EQ(text.page_origin[1], kPageSize);
  EXPECT_EQ(text.page_origin[2], 30000u - kPageSize);
  EXPECT_FALSE(text.page_origin[3]);
  EXPECT_FALSE(text.page_origin[4]);
  EXPECT_EQ(text.page_origin[5], 2 * kPageSize);
}

TEST(ContentDetection, SurvivesTruncatedAndHostileHeaders) {
  Bytes pe = Pe(0x1010);
  // Offset 0x86 holds this sample's section count; detection must still type the file even though
  // that count points the table past the head.
  Put(pe, 0x86, 0xFFFF, 2);  // 65535 sections, table far past the head
  EXPECT_EQ(DetectBytes(pe).type_code, type_code::kWin32Exe);
  Bytes far = DosExe();
  // 0x3C holds the offset of the new header; pointed past the end of the file, the sample falls
  // back to a plain DOS program.
  Put(far, 0x3C, 0xFFFFFFF0, 4);  // new header beyond the file
  EXPECT_EQ(DetectBytes(far).type_code, type_code::kDosExe);
  const Bytes full = Pe(0x1010);
  // Cut to 0x90 bytes the PE signature survives but no section table does, so no entry can be
  // placed and the zero-entry code follows.
  const Bytes cut(full.begin(), full.begin() + 0x90);
  EXPECT_EQ(DetectBytes(cut).type_code, type_code::kWin32ExeZeroEntry);
  Bytes elf = Elf();
  // In a 64-bit ELF header, offset 56 holds the program header count and 32 holds the table's
  // offset; both are set out of range, and the result must still be ELF.
  Put(elf, 56, 0xFFFF, 2);
  Put(elf, 32, 0xFFFFFFFFFFFFFF00ull, 8);
  EXPECT_EQ(DetectBytes(elf).type_code, type_code::kElf);
}

}  // namespace
}  // namespace zarnkit::kernel
