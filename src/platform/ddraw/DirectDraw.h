// Our DirectDraw 7: the root object, the DirectDraw object, surfaces, clippers and palettes, with the
// shape and the rules the graphics module was written against.
//
// Objects are reference handles: copying a handle shares the object, and putting null into the last
// handle releases it. Calling a method through a null handle raises error 91, as calling a method on
// Nothing does. Methods that make or describe things raise a VbError carrying the result code when the
// platform refuses; the fills and blits return their result code instead (0 = DD_OK).
//
// Surfaces are pixel buffers in the display's format (8-bit palettised, 16-bit 5-6-5 or 5-5-5, 24-bit
// packed, 32-bit XRGB). The rules the game relies on hold exactly:
//   - BltFast refuses (DDERR_INVALIDRECT, nothing drawn) a rectangle not wholly inside its surface;
//     so does Blt on a destination without a clipper, and always for the source;
//   - an all-zero rectangle means the whole surface;
//   - a source colour key leaves out exactly the source pixels whose raw value equals it;
//   - Blt scales (nearest pixel), and the key is tested on the source pixel, so it stays transparent.
// The windowed primary surface is the screen: a blit onto it lands in the top-level window's canvas,
// cut to the clipper's clip list, and the canvas is shown at once. Full-screen mode keeps its flip
// chain in memory and shows the front buffer through the host (8-bit through its palette).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/Dc.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Pixels.h"
#include "platform/win/Window.h"

namespace plat {

using HRESULT = std::int32_t;
constexpr HRESULT DD_OK = 0;

// Failure codes. The callers only ever compare them with DD_OK.
constexpr HRESULT DdError(int n) {
    return static_cast<HRESULT>(0x88760000u | static_cast<unsigned>(n));
}
constexpr HRESULT DDERR_GENERIC = DdError(1), DDERR_INVALIDPARAMS = DdError(2),
                  DDERR_INVALIDRECT = DdError(3), DDERR_OUTOFMEMORY = DdError(4),
                  DDERR_OUTOFVIDEOMEMORY = DdError(5), DDERR_NOCOLORKEY = DdError(6),
                  DDERR_SURFACEBUSY = DdError(7), DDERR_NOTLOCKED = DdError(8),
                  DDERR_DCALREADYCREATED = DdError(9), DDERR_NODC = DdError(10),
                  DDERR_INVALIDMODE = DdError(11), DDERR_NOEXCLUSIVEMODE = DdError(12),
                  DDERR_NOCLIPLIST = DdError(13), DDERR_BLTFASTCANTCLIP = DdError(14),
                  DDERR_UNSUPPORTED = DdError(15), DDERR_INVALIDPIXELFORMAT = DdError(16),
                  DDERR_NOTFLIPPABLE = DdError(17), DDERR_NOHWND = DdError(18),
                  DDERR_INVALIDDIRECTDRAWGUID = DdError(19), DDERR_EXCLUSIVEMODEALREADYSET = DdError(20),
                  DDERR_NOCOOPERATIVELEVELSET = DdError(21), DDERR_NOTFOUND = DdError(22),
                  DDERR_PRIMARYSURFACEALREADYEXISTS = DdError(23), DDERR_NOTPALETTIZED = DdError(24);

// Surface description fields.
constexpr std::uint32_t DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8,
                        DDSD_BACKBUFFERCOUNT = 0x20, DDSD_CKSRCBLT = 0x10000, DDSD_PIXELFORMAT = 0x1000;
// Surface caps.
constexpr std::uint32_t DDSCAPS_BACKBUFFER = 0x4, DDSCAPS_COMPLEX = 0x8, DDSCAPS_FLIP = 0x10,
                        DDSCAPS_FRONTBUFFER = 0x20, DDSCAPS_OFFSCREENPLAIN = 0x40, DDSCAPS_PALETTE = 0x100,
                        DDSCAPS_PRIMARYSURFACE = 0x200, DDSCAPS_SYSTEMMEMORY = 0x800,
                        DDSCAPS_VIDEOMEMORY = 0x4000;
// Pixel format flags.
constexpr std::uint32_t DDPF_PALETTEINDEXED8 = 0x20, DDPF_RGB = 0x40;
// Cooperative levels.
constexpr std::uint32_t DDSCL_FULLSCREEN = 0x1, DDSCL_ALLOWREBOOT = 0x2, DDSCL_NORMAL = 0x8,
                        DDSCL_EXCLUSIVE = 0x10;
// Waits, flips, locks, colour keys, palettes.
constexpr std::uint32_t DDWAITVB_BLOCKBEGIN = 0x1, DDWAITVB_BLOCKBEGINEVENT = 0x2, DDWAITVB_BLOCKEND = 0x4;
constexpr std::uint32_t DDFLIP_WAIT = 0x1;
constexpr std::uint32_t DDLOCK_WAIT = 0x1;
constexpr std::uint32_t DDCKEY_SRCBLT = 0x8;
constexpr std::uint32_t DDPCAPS_8BIT = 0x4;
// Blit flags.
constexpr std::uint32_t DDBLTFAST_NOCOLORKEY = 0x0, DDBLTFAST_SRCCOLORKEY = 0x1, DDBLTFAST_DESTCOLORKEY = 0x2,
                        DDBLTFAST_WAIT = 0x10;
constexpr std::uint32_t DDBLT_KEYSRC = 0x8000, DDBLT_WAIT = 0x1000000;
// Capability bits.
constexpr std::uint32_t DDCAPS2_WIDESURFACES = 0x1000;

struct DDCOLORKEY {
    std::uint32_t low = 0, high = 0;  // raw pixel values; low = high keys exactly one value
};

struct DDPIXELFORMAT {
    std::uint32_t flags = 0;  // DDPF_RGB, DDPF_PALETTEINDEXED8
    std::uint32_t rgbBitCount = 0;
    std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;
};

struct DDSCAPS2 {
    std::uint32_t caps = 0;
};

struct DDSURFACEDESC2 {
    std::uint32_t flags = 0;  // which fields are valid (DDSD_*)
    std::int32_t height = 0, width = 0;
    std::int32_t pitch = 0;  // bytes per row
    std::int32_t backBufferCount = 0;
    DDPIXELFORMAT pixelFormat;
    DDSCAPS2 caps;
    DDCOLORKEY srcColorKey;
};

struct DDCAPS {
    std::uint32_t caps = 0, caps2 = 0;
    std::uint32_t videoMemoryTotal = 0, videoMemoryFree = 0;
};

namespace ddraw {
struct RootImpl;
struct DrawImpl;
struct SurfaceImpl;
struct ClipperImpl;
struct PaletteImpl;
}  // namespace ddraw

class DirectDrawClipper {
  public:
    DirectDrawClipper() = default;
    DirectDrawClipper(std::nullptr_t) {}
    explicit operator bool() const { return impl_ != nullptr; }
    bool operator==(const DirectDrawClipper& o) const { return impl_ == o.impl_; }

    void SetHWnd(HWND hWnd) const;
    HWND GetHWnd() const;
    // The visible parts of the window's client area, in screen coordinates; empty when none shows.
    std::vector<RECT> GetClipList() const;

    explicit DirectDrawClipper(std::shared_ptr<ddraw::ClipperImpl> impl) : impl_(std::move(impl)) {}
    const std::shared_ptr<ddraw::ClipperImpl>& Impl() const { return impl_; }

  private:
    ddraw::ClipperImpl& Get() const;
    std::shared_ptr<ddraw::ClipperImpl> impl_;
};

class DirectDrawPalette {
  public:
    DirectDrawPalette() = default;
    DirectDrawPalette(std::nullptr_t) {}
    explicit operator bool() const { return impl_ != nullptr; }
    bool operator==(const DirectDrawPalette& o) const { return impl_ == o.impl_; }

    // Entries [start, start + out.size()) of the 256.
    void GetEntries(int start, std::span<PALETTEENTRY> out) const;
    void SetEntries(int start, std::span<const PALETTEENTRY> entries) const;

    explicit DirectDrawPalette(std::shared_ptr<ddraw::PaletteImpl> impl) : impl_(std::move(impl)) {}
    const std::shared_ptr<ddraw::PaletteImpl>& Impl() const { return impl_; }

  private:
    ddraw::PaletteImpl& Get() const;
    std::shared_ptr<ddraw::PaletteImpl> impl_;
};

class DirectDrawSurface7 {
  public:
    DirectDrawSurface7() = default;
    DirectDrawSurface7(std::nullptr_t) {}
    explicit operator bool() const { return impl_ != nullptr; }
    bool operator==(const DirectDrawSurface7& o) const { return impl_ == o.impl_; }

    // ---- copies and fills: result codes ----
    // Same-size copy of srcRect to (x, y). Flags DDBLTFAST_SRCCOLORKEY, DDBLTFAST_WAIT.
    HRESULT BltFast(int x, int y, const DirectDrawSurface7& src, const RECT& srcRect,
                    std::uint32_t flags) const;
    // Copy of srcRect into destRect, scaled when the sizes differ. Flags DDBLT_KEYSRC, DDBLT_WAIT.
    HRESULT Blt(const RECT& destRect, const DirectDrawSurface7& src, const RECT& srcRect,
                std::uint32_t flags) const;
    HRESULT BltColorFill(const RECT& rect, std::uint32_t fillValue) const;

    // ---- flip chain ----
    // Shows the next buffer of a full-screen flip chain; target null or the back buffer.
    void Flip(const DirectDrawSurface7& target, std::uint32_t flags) const;
    DirectDrawSurface7 GetAttachedSurface(const DDSCAPS2& caps) const;

    // ---- description and colour key ----
    void GetSurfaceDesc(DDSURFACEDESC2& desc) const;
    void SetColorKey(std::uint32_t flags, const DDCOLORKEY& key) const;
    void GetColorKey(std::uint32_t flags, DDCOLORKEY& key) const;  // raises DDERR_NOCOLORKEY when none

    // ---- direct pixel access ----
    void Lock(const RECT& rect, DDSURFACEDESC2& desc, std::uint32_t flags, std::int32_t event) const;
    void Unlock(const RECT& rect) const;
    // The raw value of a pixel while the surface is locked (zero-extended for narrow formats).
    std::uint32_t GetLockedPixel(int x, int y) const;
    void SetLockedPixel(int x, int y, std::uint32_t value) const;

    // ---- GDI ----
    HDC GetDC() const;
    void ReleaseDC(HDC hdc) const;

    // ---- attachments ----
    void SetClipper(const DirectDrawClipper& clipper) const;
    DirectDrawClipper GetClipper() const;
    void SetPalette(const DirectDrawPalette& palette) const;  // 8-bit surfaces only
    DirectDrawPalette GetPalette() const;

    // ---- text and lines, in the surface's own colour and font ----
    // Until they are set: black, and "ＭＳ Ｐゴシック" at 9.75 points, as a fresh device context has.
    void SetForeColor(std::int32_t color) const;  // COLORREF
    void SetFont(const Font& font) const;         // a snapshot: later changes to `font` do not apply
    // One line with the top-left corner of its first character cell at (x, y), cut to the surface,
    // no background. With useLastPosition set, it goes on where the previous text ended instead.
    void DrawText(int x, int y, const std::string& text, std::int16_t useLastPosition) const;
    // One pixel wide, from (x1, y1) up to but not including (x2, y2), as GDI draws lines.
    void DrawLine(int x1, int y1, int x2, int y2) const;

    // ---- for the platform and tests ----
    // The pixels as they are now (an empty view for the windowed primary, which is the screen).
    PixelView View() const;

    explicit DirectDrawSurface7(std::shared_ptr<ddraw::SurfaceImpl> impl) : impl_(std::move(impl)) {}
    const std::shared_ptr<ddraw::SurfaceImpl>& Impl() const { return impl_; }

  private:
    ddraw::SurfaceImpl& Get() const;
    std::shared_ptr<ddraw::SurfaceImpl> impl_;
};

class DirectDraw7 {
  public:
    DirectDraw7() = default;
    DirectDraw7(std::nullptr_t) {}
    explicit operator bool() const { return impl_ != nullptr; }
    bool operator==(const DirectDraw7& o) const { return impl_ == o.impl_; }

    void SetCooperativeLevel(HWND hWnd, std::uint32_t flags) const;
    DirectDrawSurface7 CreateSurface(const DDSURFACEDESC2& desc) const;
    DirectDrawClipper CreateClipper(std::uint32_t flags) const;
    // Exactly 256 entries; flags must hold DDPCAPS_8BIT.
    DirectDrawPalette CreatePalette(std::uint32_t flags, std::span<const PALETTEENTRY> entries) const;
    // The colour table of a palettised BMP file (errors 53 and 481 as for pictures).
    DirectDrawPalette LoadPaletteFromBitmap(const std::string& fileName) const;
    // Full-screen display modes (exclusive mode only): 8, 16, 24 or 32 bits per pixel.
    void SetDisplayMode(int width, int height, int bitsPerPixel, int refreshRate, std::uint32_t flags) const;
    void RestoreDisplayMode() const;
    void FlipToGDISurface() const;
    void GetDisplayMode(DDSURFACEDESC2& desc) const;
    HRESULT WaitForVerticalBlank(std::uint32_t flags, std::int32_t event) const;
    // Hardware and emulation capabilities.
    void GetCaps(DDCAPS& hardware, DDCAPS& emulation) const;

    explicit DirectDraw7(std::shared_ptr<ddraw::DrawImpl> impl) : impl_(std::move(impl)) {}
    const std::shared_ptr<ddraw::DrawImpl>& Impl() const { return impl_; }

  private:
    ddraw::DrawImpl& Get() const;
    std::shared_ptr<ddraw::DrawImpl> impl_;
};

// The root object of the DirectX interfaces.
class DirectX7 {
  public:
    DirectX7() = default;
    DirectX7(std::nullptr_t) {}
    static DirectX7 Create();
    explicit operator bool() const { return impl_ != nullptr; }

    // "" is the primary display driver; any other name is refused.
    DirectDraw7 DirectDrawCreate(const std::string& guid) const;
    // Milliseconds, the same clock as GetTickCount.
    std::int32_t TickCount() const;

  private:
    ddraw::RootImpl& Get() const;
    std::shared_ptr<ddraw::RootImpl> impl_;
};

// The simulated display card's video memory in bytes (64 MiB unless set). Surfaces asked for in video
// memory take from it and give it back when released; when it is used up they are refused.
void SetVideoMemorySize(std::size_t bytes);
std::size_t VideoMemoryFree();

}  // namespace plat
