// Reading and writing 8-bit RGB PNG files for the picture tests (Debian's
// libpng), with pixels as 0x00RRGGBB in rows from the top.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace corvane::testing {

// Moves pictures between memory and PNG files through libpng. Both functions open the file, create
// libpng's two structs, work inside a setjmp branch and end in one shared cleanup, which an error
// from libpng also reaches. Their result flag is set after the last libpng call of that branch, so
// a jump out of it leaves the flag false. A pixel (x, y) lies at y * width + x, and pixels must
// hold width * height entries.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// Writes the image; false when the file cannot be written.
inline bool writePng(const std::string& path, const RgbImage& image) {
  // Opening empties an existing file, so a failed write does not leave the earlier picture in
  // place.
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool written = false;
  std::vector<png_byte> row(static_cast<size_t>(image.width) * 3);
  // setjmp gives 0 when first called and another value when libpng jumps back here on an error. A
  // null info also covers a png that could not be created.
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + x];
        // The casts keep the low eight bits: 0x00123456 becomes the bytes 0x12, 0x34, 0x56.
        row[3 * x] = static_cast<png_byte>(p >> 16);
        row[3 * x + 1] = static_cast<png_byte>(p >> 8);
        row[3 * x + 2] = static_cast<png_byte>(p);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(&png, &info);
  // Closing comes first so that it happens even after a failed write. It flushes buffered bytes,
  // and a failure there also gives false.
  return std::fclose(file) == 0 && written;
}

// Reads an 8-bit RGB or RGBA PNG (alpha dropped); false when the file is
// missing or of another kind.
inline bool readPng(const std::string& path, RgbImage& image) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool read = false;
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    const int type = png_get_color_type(png, info);
    // Palette, grey and 16-bit files end here, with the image untouched.
    if (png_get_bit_depth(png, info) == 8 &&
        (type == PNG_COLOR_TYPE_RGB || type == PNG_COLOR_TYPE_RGB_ALPHA)) {
      image.width = static_cast<int>(png_get_image_width(png, info));
      image.height = static_cast<int>(png_get_image_height(png, info));
      const int channels = type == PNG_COLOR_TYPE_RGB ? 3 : 4;
      std::vector<png_byte> row(static_cast<size_t>(image.width) * channels);
      image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
      for (int y = 0; y < image.height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < image.width; ++x) {
          const png_byte* p = &row[static_cast<size_t>(x) * channels];
          image.pixels[static_cast<size_t>(y) * image.width + x] =
              (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        }
      }
      // An error in the middle of the rows leaves the image resized and partly filled, so callers
      // must go by the result.
      read = true;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return read;
}

}  // namespace corvane::testing
