/*
 * Reads a base file: a fixed-size text banner, then a body that LZHUF or aPLib unpacks according
 * to the version text found in the banner. DecompressBase parses whatever part of the banner
 * exists, picks the method and unpacks the rest of the file. SetError records every error text in
 * order, keeps the newest as last_error and clears success. Later steps still run after an error.
 * Dates are day counts from 30 December 1899, with the time as the fraction.
 */
#include "engine/bases/base_container.h"

#include "common/civil_date.h"

#include "engine/bases/aplib.h"
#include "engine/bases/lzhuf.h"
#include "engine/api/limits.h"

namespace zarnkit {
namespace {

constexpr const char* kErrorReading = "Lzrw1 : Error reading from input stream !";
constexpr const char* kErrorSizeMismatch = "Lzrw1 (LZH decompression) : Original and compressed sizes do not match !";
constexpr const char* kErrorTooLarge = "Lzrw1 (LZH decompression) : Unpacked size too large !";

constexpr std::string_view kVersionMark = "Base version";
// 13 is the length of "Base version " including its space, so the four characters read are the
// version itself, such as "4.40".
constexpr size_t kVersionSkip = 13;
constexpr size_t kVersionLength = 4;
constexpr std::string_view kBuildMark = "Build at";
// Offsets into "Build at mm/dd/yyyy": the month starts after the 9-character mark and its space,
// the day at 12 and the year at 15. The time is not read.
constexpr size_t kMonthAt = 9, kDayAt = 12, kYearAt = 15;

// Decimal digits only; -1 when the text is not all digits (or empty).
int Digits(std::string_view text) {
  if (text.empty()) return -1;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string_view Field(std::string_view banner, size_t at, size_t length) {
  // substr clamps the length, so a field at the banner's end comes back shorter, and a field past
  // the end comes back empty.
  return at < banner.size() ? banner.substr(at, length) : std::string_view();
}

void ReadBanner(std::string_view banner, double now, BaseContainer& base) {
  if (const size_t at = banner.find(kVersionMark); at != std::string_view::npos)
    base.version = std::string(Field(banner, at + kVersionSkip, kVersionLength));
  base.build_date = now;
  if (const size_t at = banner.find(kBuildMark); at != std::string_view::npos) {
    const double date = DateValue(Digits(Field(banner, at + kYearAt, 4)), Digits(Field(banner, at + kMonthAt, 2)),
                                  Digits(Field(banner, at + kDayAt, 2)));
    // Any non-digit field gives -1, which DateValue refuses, so the build date stays now.
    if (date >= 0) base.build_date = date;
  }
}

void UnpackLzhufBody(tuvora::ByteView body, BaseContainer& base) {
  const auto size = body.Le32(0);
  if (!size) return base.SetError(kErrorReading);
  if (*size > limits::kMaxUnpackedBaseSize) return base.SetError(kErrorTooLarge);
  LzhufOutput out = DecodeLzhuf(body.Rest(4), *size);
  base.body = std::move(out.bytes);
  // A stream cut short is reported before the size check, and the bytes produced so far stay in
  // body.
  if (out.input_exhausted) return base.SetError(kErrorReading);  // the stream was cut short
  if (base.body.size() != *size) base.SetError(kErrorSizeMismatch);
}

void UnpackAplibBody(tuvora::ByteView body, BaseContainer& base) {
  AplibBlock block = UnpackAplibBlock(body, limits::kMaxUnpackedBaseSize);
  if (!block.error.empty()) return base.SetError(block.error);
  base.body = std::move(block.data);
}

}  // namespace

void BaseContainer::SetError(const std::string& text) {
  last_error = text;
  errors.push_back(text);
  success = false;
}

double DateValue(int year, int month, int day) {
  if (!tuvora::IsCivilDate(year, month, day)) return -1;
  return static_cast<double>(
      tuvora::DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
      tuvora::kDaysFrom1899To1970);
}

uint32_t DateValueToDos(double value) {
  // The negated test also rejects NaN.
  if (!(value >= 0) || value > 3e6) return 0;
  const long days = static_cast<long>(value);
  const tuvora::CivilDate civil = tuvora::CivilFromDays(days - tuvora::kDaysFrom1899To1970);
  const long year = static_cast<long>(civil.year), month = static_cast<long>(civil.month),
             day = static_cast<long>(civil.day);
  if (year < 1980 || year > 2107) return 0;
  // Rounds to whole seconds: a fraction of 0.5 gives 43200 s, which is hour 12. DOS stores the
  // seconds halved.
  const long seconds = static_cast<long>((value - days) * 86400.0 + 0.5);
  const long hour = seconds / 3600 % 24, minute = seconds / 60 % 60, second = seconds % 60;
  const uint32_t date = static_cast<uint32_t>((year - 1980) << 9 | month << 5 | day);
  const uint32_t time = static_cast<uint32_t>(hour << 11 | minute << 5 | second / 2);
  return date << 16 | time;
}

BaseBodyMethod MethodOfVersion(const std::string& version) {
  return version == "4.20" || version == "4.30" || version == "4.40" ? BaseBodyMethod::Aplib : BaseBodyMethod::Lzhuf;
}

BaseContainer DecompressBase(tuvora::ByteView file, double now) {
  BaseContainer base;
  // A short file still has its banner read; its body is then empty and unpacks with a further
  // error.
  const size_t banner_size = file.size() < kBaseBannerSize ? file.size() : kBaseBannerSize;
  if (banner_size < kBaseBannerSize) base.SetError(kErrorReading);
  ReadBanner(file.Slice(0, banner_size)->AsText(), now, base);
  base.method = MethodOfVersion(base.version);
  const tuvora::ByteView body = file.Rest(banner_size);
  if (base.method == BaseBodyMethod::Lzhuf)
    UnpackLzhufBody(body, base);
  else
    UnpackAplibBody(body, base);
  return base;
}

}  // namespace zarnkit
