// Decoder of the Windows bitmap files the skins are stored as. Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "ui/skin/pixel_grid.h"

namespace tuvora::ui {

// Decodes a whole .bmp file (the 14-byte file header first). Accepts uncompressed
// 1, 4, 8, 24 and 32 bits per pixel, bottom-up or top-down rows. Anything else, or
// a file shorter than its header says, answers nothing and a reason in error.
std::optional<PixelGrid> DecodeBmp(std::span<const std::uint8_t> file, std::string* error = nullptr);

// Encodes a grid as a 24-bit bottom-up .bmp file (used by tests and tools).
std::string EncodeBmp24(const PixelGrid& grid);

}  // namespace tuvora::ui
