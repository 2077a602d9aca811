// Signature base file (".AVB"):
//
//   off  size content
//     0   250 banner: ANSI text, zero-filled; its lines end LF CR:
//               a free title line
//               "Build at mm/dd/yyyy hh:mm:ss (GMT +0200)"
//               "Base version 4.40"
//   250  rest body, by the base version:
//               "4.00", any other text or none: unpacked size (u32 LE), then an LZHUF stream
//               "4.20", "4.30", "4.40": one aPLib safe block filling the rest of the file
//
// A file may end with the four bytes 0A 0D 20 20 after the body; they are never read.
// The body unpacks to 103-byte signature records, back to back.
//
// The reader searches the whole banner for "Base version" and "Build at"
// rather than relying on the lines. Every problem is recorded as an error
// text and clears the success flag; the caller uses the body only on success.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_view.h"

namespace zarnkit {

// The banner at the start of every base file.
inline constexpr size_t kBaseBannerSize = 250;

enum class BaseBodyMethod { Lzhuf, Aplib };

struct BaseContainer {
  bool success = true;
  std::string last_error;
  std::vector<std::string> errors;  // every recorded error, in order
  std::string version;              // the four characters after "Base version ", or empty
  double build_date = 0;             // days since 30 December 1899 (the time as the fraction)
  BaseBodyMethod method = BaseBodyMethod::Lzhuf;
  std::vector<uint8_t> body;

  void SetError(const std::string& text);
};

// Reads a whole base file. `now` (local date and time, in the same day count)
// becomes the build date when the banner has no valid one.
BaseContainer DecompressBase(tuvora::ByteView file, double now);

// The day count of a calendar date, or a negative value when the date is not valid.
double DateValue(int year, int month, int day);

// The DOS date (high 16 bits) and time (low 16 bits) of a day count; 0 before 1980 or after 2107.
uint32_t DateValueToDos(double value);

// The method a base version selects.
BaseBodyMethod MethodOfVersion(const std::string& version);

}  // namespace zarnkit
