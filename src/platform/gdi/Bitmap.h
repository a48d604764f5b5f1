// GDI bitmaps and the toolkit's picture object.
//
// A Bitmap holds 32-bit XRGB pixels, top row first, and has a handle (HBITMAP) for as long as it
// lives, so code written against handles (GetObjectA, SelectObject) can reach it. A Picture is what a
// picture file loads into: a reference to one bitmap, released when the last holder lets go.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/Pixels.h"

namespace plat {

using HGDIOBJ = std::int32_t;  // 0 = none
using HBITMAP = HGDIOBJ;

class Bitmap {
  public:
    // A black w x h bitmap with a fresh handle. Sizes below 1 are raised to 1.
    static std::shared_ptr<Bitmap> Create(int width, int height);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    HBITMAP Handle() const { return handle_; }
    std::uint32_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    const std::uint32_t* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    std::uint32_t* Pixels() { return pixels_.data(); }
    PixelView View();

  private:
    Bitmap(int width, int height);
    int width_, height_;
    std::vector<std::uint32_t> pixels_;
    HBITMAP handle_ = 0;
};

// The live bitmap behind a handle, or null.
std::shared_ptr<Bitmap> BitmapFromHandle(HBITMAP handle);

// GDI's BITMAP record, 24 bytes as on the original platform. bmBits is never filled.
struct BITMAP {
    std::int32_t bmType = 0;
    std::int32_t bmWidth = 0;
    std::int32_t bmHeight = 0;
    std::int32_t bmWidthBytes = 0;
    std::uint16_t bmPlanes = 0;
    std::uint16_t bmBitsPixel = 0;
    std::uint32_t bmBits = 0;
};
static_assert(sizeof(BITMAP) == 24);

// Fills a BITMAP record for a bitmap handle; returns the bytes written, 0 for anything else
// (including a buffer too small).
int GetObjectA(HGDIOBJ object, int bufferSize, void* buffer);

class Picture {
  public:
    Picture() = default;
    explicit Picture(std::shared_ptr<Bitmap> bitmap) : bitmap_(std::move(bitmap)) {}
    explicit operator bool() const { return bitmap_ != nullptr; }
    // The bitmap handle (Picture.Handle), 0 for an empty picture.
    HBITMAP Handle() const { return bitmap_ ? bitmap_->Handle() : 0; }
    int Width() const { return bitmap_ ? bitmap_->Width() : 0; }  // pixels
    int Height() const { return bitmap_ ? bitmap_->Height() : 0; }
    const std::shared_ptr<Bitmap>& GetBitmap() const { return bitmap_; }

  private:
    std::shared_ptr<Bitmap> bitmap_;
};

// Loads a BMP, PNG or JPEG file. The path may use backslashes and any letter case for its folders
// and name, as the game writes them. An empty path gives an empty picture.
// Raises VbError 53 when there is no such file and 481 when its contents are not a picture we can
// read (damaged, truncated, another format).
Picture LoadPicture(const std::string& path);
// The same for a picture in memory (embedded files); raises 481 when it cannot be read.
Picture LoadPictureFromMemory(std::span<const std::uint8_t> bytes);

// The colour table of a palettised BMP file (1, 4 or 8 bits); entries past its colour count are black.
// Raises 53 for a missing file and 481 when it is not a palettised BMP.
Palette256 LoadBmpPalette(const std::string& path);

// The path as it exists on disk: backslashes turned into slashes and, where the exact name is not
// there, each part matched without regard to letter case. Unchanged when nothing matches.
std::string ResolveFilePath(const std::string& path);

}  // namespace plat
