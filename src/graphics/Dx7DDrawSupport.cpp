// Dx7DDrawSupport: DirectDraw set-up, presentation, surfaces, fills and blits.
#include "graphics/Dx7DDrawSupport.h"

#include <cmath>
#include <limits>
#include <new>

#include "platform/gdi/Cursor.h"
#include "platform/runtime/Assets.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/System.h"

using namespace plat;

// Sets up DirectDraw on one window, hands finished frames to the display and makes, fills and
// copies the surfaces they are built from. InitDirectDraw has to succeed first, since surface
// creation goes through DDraw and the colour conversion through BackBuffer. Drawing then goes into
// a surface, and PresentSurface copies it to PrimarySurface, limited in windowed mode by
// WindowClipper. The clipped copies first reduce their rectangles in CutRectangles and then make a
// single blit. A separate frame timer turns the tick count into a frame index and compares it with
// LastFrame. TerminateDirectDraw drops the surfaces and DDraw and puts the window back.
DirectX7 DxRoot;
DirectDraw7 DDraw;
DirectDrawSurface7 PrimarySurface;
DirectDrawSurface7 BackBuffer;
DirectDrawClipper WindowClipper;
// Set by InitDirectDraw and read again by PresentSurface and TerminateDirectDraw, so it must keep
// describing the mode DDraw was set up in.
std::int16_t FullScreen = 0;
HWND TargetWindow = 0;
RECT SavedWindowRect;
std::int16_t CursorHidden = 0;
std::int32_t LastFrame = 0;
std::int32_t FramePeriod = 0;

namespace {

constexpr std::int16_t kTrue = -1, kFalse = 0;
constexpr int kResourceNotFound = 326;

// Turns a masked bit into -1 or 0. The test happens on the full value before narrowing, so a high
// bit of a 32-bit mask still counts.
std::int16_t Flag(bool b) {
    return b ? kTrue : kFalse;
}

// Edges are sums of 32-bit values; one that does not fit overflows as the runtime's arithmetic does.
std::int32_t Add(std::int32_t a, std::int32_t b) {
    // The sum is formed in 64 bits, where two 32-bit values cannot overflow, and then checked.
    // 2147483647 + 1 gives 2147483648 here and raises, where a 32-bit signed sum would be
    // undefined behaviour.
    const std::int64_t s = static_cast<std::int64_t>(a) + b;
    if (s < std::numeric_limits<std::int32_t>::min() || s > std::numeric_limits<std::int32_t>::max())
        Raise(err::Overflow);
    return static_cast<std::int32_t>(s);
}

// Same check as Add, for differences: -2147483648 - 1 raises instead of wrapping.
std::int32_t Sub(std::int32_t a, std::int32_t b) {
    const std::int64_t d = static_cast<std::int64_t>(a) - b;
    if (d < std::numeric_limits<std::int32_t>::min() || d > std::numeric_limits<std::int32_t>::max())
        Raise(err::Overflow);
    return static_cast<std::int32_t>(d);
}

// Turns position and size into edges; right and bottom lie one past the last pixel. Rect(10, 20,
// 32, 48) gives left 10, top 20, right 42, bottom 68.
RECT Rect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    return RECT{x, y, Add(x, width), Add(y, height)};
}

// Creates the DirectX root at the first call. The frame timer comes through here as well, so it
// works before DirectDraw is set up.
DirectX7& Root() {
    if (!DxRoot) DxRoot = DirectX7::Create();
    return DxRoot;
}

// The frame index of a tick count: the count over the period, to the nearest integer, halves to even.
std::int32_t CurrentFrame() {
    if (FramePeriod == 0) Raise(err::DivisionByZero);
    // With a period of 20, tick 50 is 2.5 and gives frame 2, while tick 70 is 3.5 and gives frame
    // 4. Frame 2 therefore covers ticks 30 to 50 and frame 3 ticks 51 to 69; single frames differ
    // slightly, but the average stays at the period.
    const double index = std::nearbyint(static_cast<double>(Root().TickCount()) / FramePeriod);
    return static_cast<std::int32_t>(index);
}

BITMAP BitmapRecord(HBITMAP hBitmap) {
    BITMAP record;
    GetObjectA(hBitmap, static_cast<int>(sizeof record), &record);
    return record;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Set-up, presentation and shutdown

std::int16_t InitDirectDraw(HWND hWnd, std::int32_t width, std::int32_t height, std::int16_t useFullScreen,
                            std::int32_t bitDepth) {
    // A second set-up is refused while DDraw is held. This also applies after an attempt that
    // failed once DDraw was assigned: TerminateDirectDraw has to clear it before another try.
    if (DDraw) return kFalse;
    try {
        TargetWindow = hWnd;
        FullScreen = useFullScreen;
        DDraw = Root().DirectDrawCreate("");
        // Must be read before the resize below, because TerminateDirectDraw restores the window
        // from it.
        GetWindowRect(hWnd, &SavedWindowRect);
        if (!useFullScreen) {
            RECT client;
            GetClientRect(hWnd, &client);
            // A client rectangle starts at 0, 0, so its right and bottom are its size. An outer
            // size of 656 x 519 around a client area of 640 x 480 leaves borders of 16 and 39;
            // asking for 800 x 600 then sizes the window to 816 x 639.
            const std::int32_t borderWidth = SavedWindowRect.Width() - client.right;
            const std::int32_t borderHeight = SavedWindowRect.Height() - client.bottom;
            SetWindowPos(hWnd, 0, 0, 0, Add(width, borderWidth), Add(height, borderHeight),
                         SWP_NOMOVE | SWP_NOZORDER);
            DDraw.SetCooperativeLevel(hWnd, DDSCL_NORMAL);
            DDSURFACEDESC2 desc;
            desc.flags = DDSD_CAPS;
            desc.caps.caps = DDSCAPS_PRIMARYSURFACE;
            // In windowed mode the primary surface is the whole desktop, which is why a clipper
            // tied to the window is attached to it below.
            PrimarySurface = DDraw.CreateSurface(desc);
            BackBuffer = CreateOffscreenSurface(width, height, kFalse);
            // Without a back buffer there is nothing to draw into: that is a failed set-up, not a
            // success that fails at the first frame.
            if (!BackBuffer) return kFalse;
            WindowClipper = DDraw.CreateClipper(0);
            WindowClipper.SetHWnd(hWnd);
            PrimarySurface.SetClipper(WindowClipper);
        } else {
            // Exclusive full-screen access comes first: DirectDraw requires it for the mode change
            // and for the flipping primary surface that follow.
            DDraw.SetCooperativeLevel(hWnd, DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE);
            DDraw.SetDisplayMode(width, height, bitDepth, 0, 0);
            DDSURFACEDESC2 desc;
            desc.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
            desc.caps.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
            desc.backBufferCount = 1;
            PrimarySurface = DDraw.CreateSurface(desc);
            DDSCAPS2 caps;
            caps.caps = DDSCAPS_BACKBUFFER;
            // The back buffer is the one belonging to the flip chain, not a surface of its own, so
            // that FlipPrimary can exchange it with the primary.
            BackBuffer = PrimarySurface.GetAttachedSurface(caps);
        }
    } catch (const VbError&) {
        return kFalse;
    } catch (const std::bad_alloc&) {
        return kFalse;
    }
    // Lets the window handle messages waiting from the resize or mode change before the caller
    // starts drawing.
    DoEvents();
    return kTrue;
}

void TerminateDirectDraw() {
    // Makes a second call harmless, and keeps a call without a set-up from moving the window to an
    // unfilled SavedWindowRect.
    if (!DDraw) return;
    // The display mode is given back while DDraw still exists; after the releases below there
    // would be no object to ask.
    if (FullScreen) {
        DDraw.FlipToGDISurface();
        DDraw.RestoreDisplayMode();
    }
    PrimarySurface = nullptr;
    BackBuffer = nullptr;
    DDraw = nullptr;
    const std::int32_t savedWidth = SavedWindowRect.Width(), savedHeight = SavedWindowRect.Height();
    if (GetParent(TargetWindow) != 0) {
        // A child's screen rectangle is no position inside its parent: give back the size only.
        SetWindowPos(TargetWindow, 0, 0, 0, savedWidth, savedHeight, SWP_NOMOVE | SWP_NOZORDER);
    } else {
        SetWindowPos(TargetWindow, 0, SavedWindowRect.left, SavedWindowRect.top, savedWidth, savedHeight,
                     SWP_NOZORDER);
    }
    // Balances a HideMouseCursor still in effect, so the pointer does not stay hidden after
    // shutdown.
    ShowMouseCursor();
}

void PresentSurface(const DirectDrawSurface7& surface) {
    std::vector<RECT> clipList;
    if (!FullScreen) clipList = WindowClipper.GetClipList();
    // The clip list is fetched before this wait so that the copy can start as soon as the blank
    // begins. The wait also comes before the test for an empty list, so a covered window still
    // paces its caller by the display.
    DDraw.WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, 0);
    if (FullScreen) {
        // No clip list in full screen: the frame goes onto the whole display.
        PrimarySurface.Blt(RECT{}, surface, RECT{}, DDBLT_WAIT);
        return;
    }
    // Minimised or wholly covered: nothing of the window shows, so there is nowhere to copy to.
    if (clipList.empty()) return;
    // Always the first rectangle: a partly hidden window gets the whole frame squeezed into its visible
    // part, as the game has always shown it.
    PrimarySurface.Blt(clipList.front(), surface, RECT{}, DDBLT_WAIT);
}

// The system's ShowCursor counts its calls up and down. CursorHidden lets through one show per
// hide, so repeated calls of either function cannot push the count out of step.
void ShowMouseCursor() {
    if (!CursorHidden) return;
    ShowCursor(true);
    CursorHidden = kFalse;
}

void HideMouseCursor() {
    if (CursorHidden) return;
    ShowCursor(false);
    CursorHidden = kTrue;
}

std::int32_t WaitVBlankBegin() {
    return DDraw.WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, 0);
}

std::int32_t WaitVBlankEnd() {
    return DDraw.WaitForVerticalBlank(DDWAITVB_BLOCKEND, 0);
}

// Needs the full-screen set-up: in windowed mode BackBuffer is a plain off-screen surface and not
// part of a flip chain.
void FlipPrimary() {
    PrimarySurface.Flip(BackBuffer, DDFLIP_WAIT);
}

// Asks for both capability sets in one call and tests the software emulation's or the hardware's,
// as the caller chooses.
std::int16_t GetWideSurfaceCaps(std::int16_t fromEmulation) {
    DDCAPS hardware, emulation;
    DDraw.GetCaps(hardware, emulation);
    const DDCAPS& caps = fromEmulation ? emulation : hardware;
    return Flag(caps.caps2 & DDCAPS2_WIDESURFACES);
}

std::int32_t InitFrameTimer(std::int32_t periodMs) {
    // The period must be stored before CurrentFrame divides by it; a period of 0 raises division
    // by zero. Storing the current index makes the first new frame the next change of index, not
    // the start itself.
    FramePeriod = periodMs;
    LastFrame = CurrentFrame();
    return -1;
}

// Asks without waiting. Skipped frames are not made up: if the index went from 5 to 9 since the
// last call, the answer is True once and LastFrame becomes 9.
std::int16_t IsNextFrame() {
    const std::int32_t frame = CurrentFrame();
    if (frame == LastFrame) return kFalse;
    LastFrame = frame;
    return kTrue;
}

// Polls the tick count until the index differs from LastFrame. If a frame boundary has already
// passed since the last call, it returns at once.
std::int16_t WaitNextFrame() {
    std::int32_t frame = CurrentFrame();
    while (frame == LastFrame)
        frame = CurrentFrame();
    LastFrame = frame;
    return kTrue;
}

// ---------------------------------------------------------------------------------------------------
// Surfaces, bitmaps, colour keys and palettes

DirectDrawSurface7 CreateOffscreenSurface(std::int32_t width, std::int32_t height,
                                          std::int16_t systemMemory) {
    DDSURFACEDESC2 desc;
    desc.flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.width = width;
    desc.height = height;
    // Errors end as an empty surface instead of leaving the function, so callers have to test the
    // result, as InitDirectDraw does.
    try {
        if (systemMemory) {
            desc.caps.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
            return DDraw.CreateSurface(desc);
        }
        // The inner handler covers the video memory attempt alone. A VbError there falls through
        // to the system memory attempt, while running out of program memory goes to the outer
        // handler and gives null.
        try {
            desc.caps.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
            return DDraw.CreateSurface(desc);
        } catch (const VbError&) {
            // No room in video memory: system memory will do.
        }
        desc.caps.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        return DDraw.CreateSurface(desc);
    } catch (const VbError&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Sizes the surface from the bitmap, copies the picture and then takes the transparent colour from
// the copy, so the picture's top-left pixel has to be background.
DirectDrawSurface7 CreateSurfaceFromBitmap(HBITMAP hBitmap, std::int16_t systemMemory) {
    const BITMAP record = BitmapRecord(hBitmap);
    DirectDrawSurface7 surface = CreateOffscreenSurface(record.bmWidth, record.bmHeight, systemMemory);
    CopyBitmapToSurface(surface, hBitmap);
    DDSURFACEDESC2 desc;
    // The pixel is read from the surface and not from the bitmap, because the key must be in the
    // surface's own format. That is why the copy comes first.
    surface.Lock(RECT{}, desc, DDLOCK_WAIT, 0);
    const std::uint32_t value = surface.GetLockedPixel(0, 0);
    surface.Unlock(RECT{});
    surface.SetColorKey(DDCKEY_SRCBLT, DDCOLORKEY{value, value});
    return surface;
}

void CopyBitmapToSurface(const DirectDrawSurface7& surface, HBITMAP hBitmap) {
    const BITMAP record = BitmapRecord(hBitmap);
    const HDC memoryDc = CreateCompatibleDC(0);
    // GDI wants the earlier object selected back before the memory DC is deleted, so it is kept
    // here and restored below.
    const HGDIOBJ previous = SelectObject(memoryDc, hBitmap);
    const HDC surfaceDc = surface.GetDC();
    BitBlt(surfaceDc, 0, 0, record.bmWidth, record.bmHeight, memoryDc, 0, 0, SRCCOPY);
    // Has to be released before the surface is locked or blitted again; CreateSurfaceFromBitmap
    // locks it right after this function.
    surface.ReleaseDC(surfaceDc);
    SelectObject(memoryDc, previous);
    DeleteDC(memoryDc);
}

std::int32_t ColorToPixel(std::int32_t colorRef) {
    // Let GDI write the colour into pixel (0, 0) and read back what it became.
    HDC dc = BackBuffer.GetDC();
    // Kept so that the frame being drawn comes out unchanged; the last step writes it back.
    const COLORREF saved = GetPixel(dc, 0, 0);
    SetPixel(dc, 0, 0, static_cast<COLORREF>(colorRef));
    // GDI access and a lock exclude each other on a surface, so the DC is released before Lock and
    // fetched anew for the restore.
    BackBuffer.ReleaseDC(dc);
    DDSURFACEDESC2 desc;
    BackBuffer.Lock(RECT{}, desc, DDLOCK_WAIT, 0);
    std::uint32_t value = BackBuffer.GetLockedPixel(0, 0);
    // Clears bits belonging to neighbouring pixels: at 16 bits the mask is 0xFFFF. A depth of 32
    // is left out because it needs no mask and shifting a 32-bit value by 32 is undefined.
    if (desc.pixelFormat.rgbBitCount < 32) value &= (1u << desc.pixelFormat.rgbBitCount) - 1;
    BackBuffer.Unlock(RECT{});
    dc = BackBuffer.GetDC();
    SetPixel(dc, 0, 0, saved);
    BackBuffer.ReleaseDC(dc);
    return static_cast<std::int32_t>(value);
}

DirectDrawSurface7 CreateSurfaceFromFile(const std::string& fileName, std::int16_t systemMemory) {
    // The picture object stays in scope until the copy is done, so its bitmap handle is still
    // valid while it is read.
    const Picture picture = LoadPicture(fileName);
    return CreateSurfaceFromBitmap(picture.Handle(), systemMemory);
}

DirectDrawSurface7 CreateSurfaceFromResource(const std::string& resourceName) {
    // The program's resources are its embedded pictures; a name may come without its extension.
    std::span<const std::uint8_t> bytes = FindAsset(resourceName);
    // The exact name is tried first, then the extensions in this order. Once something is found
    // the remaining ones are passed over, so a .bmp wins over a .png of the same name.
    for (const char* ext : {".bmp", ".png", ".jpg"})
        if (bytes.empty()) bytes = FindAsset(resourceName + ext);
    if (bytes.empty()) Raise(kResourceNotFound, "resource not found: " + resourceName);
    const Picture picture = LoadPictureFromMemory(bytes);
    return CreateSurfaceFromBitmap(picture.Handle(), kFalse);
}

std::int32_t GetSourceColorKey(const DirectDrawSurface7& surface) {
    DDCOLORKEY key;
    surface.GetColorKey(DDCKEY_SRCBLT, key);
    // Returns the low end of the key range. For keys set in this code that is the whole key, since
    // low and high are equal.
    return static_cast<std::int32_t>(key.low);
}

void SetSourceColorKey(const DirectDrawSurface7& surface, std::int32_t colorKey) {
    const auto value = static_cast<std::uint32_t>(colorKey);
    surface.SetColorKey(DDCKEY_SRCBLT, DDCOLORKEY{value, value});
}

namespace {
DDSURFACEDESC2 DescOf(const DirectDrawSurface7& surface) {
    DDSURFACEDESC2 desc;
    surface.GetSurfaceDesc(desc);
    return desc;
}
}  // namespace

std::int32_t GetSurfaceWidth(const DirectDrawSurface7& surface) {
    return DescOf(surface).width;
}
std::int32_t GetSurfaceHeight(const DirectDrawSurface7& surface) {
    return DescOf(surface).height;
}
// Bytes from one row to the next, which can be more than width times pixel size; use it to step
// between rows of a locked surface.
std::int32_t GetSurfacePitch(const DirectDrawSurface7& surface) {
    return DescOf(surface).pitch;
}
std::int32_t GetSurfaceBitDepth(const DirectDrawSurface7& surface) {
    return static_cast<std::int32_t>(DescOf(surface).pixelFormat.rgbBitCount);
}
std::int16_t IsSurfaceInVideoMemory(const DirectDrawSurface7& surface) {
    return Flag(DescOf(surface).caps.caps & DDSCAPS_VIDEOMEMORY);
}

std::int32_t GetBitmapWidth(HBITMAP hBitmap) {
    return BitmapRecord(hBitmap).bmWidth;
}
std::int32_t GetBitmapHeight(HBITMAP hBitmap) {
    return BitmapRecord(hBitmap).bmHeight;
}

HDC GetSurfaceDC(const DirectDrawSurface7& surface) {
    return surface.GetDC();
}
void ReleaseSurfaceDC(const DirectDrawSurface7& surface, HDC hdc) {
    surface.ReleaseDC(hdc);
}

// Takes the variable by reference so that the caller's own reference becomes empty.
void ReleaseSurface(DirectDrawSurface7& surface) {
    surface = nullptr;
}
void ReleasePalette(DirectDrawPalette& palette) {
    palette = nullptr;
}

DirectDrawPalette CreatePaletteFromEntries(std::span<const PALETTEENTRY> entries) {
    return DDraw.CreatePalette(DDPCAPS_8BIT, entries);
}

DirectDrawPalette LoadPaletteFromBitmapFile(const std::string& fileName) {
    return DDraw.LoadPaletteFromBitmap(fileName);
}

// Builds the palette in which the index itself holds the colour: three bits red, three green, two
// blue, each stretched to 0..255. Index 0x92 has red 4, green 4 and blue 2, which gives 146, 146
// and 170.
DirectDrawPalette CreateRGB332Palette() {
    Palette256 entries;
    for (int i = 0; i < 256; ++i) {
        entries[i].peRed = static_cast<std::uint8_t>(std::lround((i & 0xE0) / 32.0 * 255.0 / 7.0));
        entries[i].peGreen = static_cast<std::uint8_t>(std::lround((i & 0x1C) / 4.0 * 255.0 / 7.0));
        entries[i].peBlue = static_cast<std::uint8_t>(std::lround((i & 3) * 255.0 / 3.0));
        entries[i].peFlags = 0;
    }
    return DDraw.CreatePalette(DDPCAPS_8BIT, entries);
}

void SetSurfacePalette(const DirectDrawSurface7& surface, const DirectDrawPalette& palette) {
    surface.SetPalette(palette);
}

// ---------------------------------------------------------------------------------------------------
// Fills and blits

std::int32_t FillSurface(const DirectDrawSurface7& surface, std::int32_t fillValue) {
    // The empty rectangle stands for the whole surface.
    return surface.BltColorFill(RECT{}, static_cast<std::uint32_t>(fillValue));
}

std::int32_t FillSurfaceRect(const DirectDrawSurface7& surface, std::int32_t x, std::int32_t y,
                             std::int32_t width, std::int32_t height, std::int32_t fillValue) {
    return surface.BltColorFill(Rect(x, y, width, height), static_cast<std::uint32_t>(fillValue));
}

// Takes the edges as they are, so unlike FillSurfaceRect it forms no sums that could overflow.
std::int32_t FillSurfaceLTRB(const DirectDrawSurface7& surface, std::int32_t left, std::int32_t top,
                             std::int32_t right, std::int32_t bottom, std::int32_t fillValue) {
    return surface.BltColorFill(RECT{left, top, right, bottom}, static_cast<std::uint32_t>(fillValue));
}

std::int32_t FillSurfaceRectClipped(const DirectDrawSurface7& surface, std::int32_t x, std::int32_t y,
                                    std::int32_t width, std::int32_t height, std::int32_t clipWidth,
                                    std::int32_t clipHeight, std::int32_t fillValue) {
    // Moving the left edge to 0 shortens the width by the same amount. With x -10, width 50 and
    // clipWidth 30, the width becomes 40 and is then cut to 30.
    if (x < 0) {
        width = Add(width, x);
        x = 0;
    }
    if (y < 0) {
        height = Add(height, y);
        y = 0;
    }
    if (width <= 0 || height <= 0) return 0;
    if (clipWidth != 0 && Add(x, width) > clipWidth) width = Sub(clipWidth, x);
    if (clipHeight != 0 && Add(y, height) > clipHeight) height = Sub(clipHeight, y);
    // Catches a rectangle starting beyond the bound: x 700, width 20 and clipWidth 640 give a
    // width of -60. Nothing is drawn, and 0 reports this as done.
    if (width <= 0 || height <= 0) return 0;
    return surface.BltColorFill(Rect(x, y, width, height), static_cast<std::uint32_t>(fillValue));
}

// BltFast cannot scale, so the destination is just a position and the size applies to the source.
// DirectDraw's BltFast does not work with a clipper attached to the destination, so the rectangle
// must already fit.
std::int32_t BltFastRect(const DirectDrawSurface7& destSurface, std::int32_t x, std::int32_t y,
                         std::int32_t width, std::int32_t height, const DirectDrawSurface7& srcSurface,
                         std::int32_t srcX, std::int32_t srcY, std::int16_t useColorKey) {
    return destSurface.BltFast(x, y, srcSurface, Rect(srcX, srcY, width, height),
                               useColorKey ? DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY : DDBLTFAST_WAIT);
}

// Same size on both sides, so nothing is stretched. Unlike BltFastRect it passes no wait flag.
std::int32_t BltRect(const DirectDrawSurface7& destSurface, std::int32_t x, std::int32_t y,
                     std::int32_t width, std::int32_t height, const DirectDrawSurface7& srcSurface,
                     std::int32_t srcX, std::int32_t srcY, std::int16_t useColorKey) {
    return destSurface.Blt(Rect(x, y, width, height), srcSurface, Rect(srcX, srcY, width, height),
                           useColorKey ? DDBLT_KEYSRC : 0);
}

// Source and destination sizes are independent, and Blt scales between them: a 32 x 32 source
// drawn at 64 x 64 is doubled.
std::int32_t BltStretch(const DirectDrawSurface7& destSurface, std::int32_t x, std::int32_t y,
                        std::int32_t width, std::int32_t height, const DirectDrawSurface7& srcSurface,
                        std::int32_t srcX, std::int32_t srcY, std::int32_t srcWidth, std::int32_t srcHeight,
                        std::int16_t useColorKey) {
    return destSurface.Blt(Rect(x, y, width, height), srcSurface, Rect(srcX, srcY, srcWidth, srcHeight),
                           useColorKey ? DDBLT_KEYSRC : 0);
}

namespace {

// One width and height serve both sides because the clipped copies do not scale; a cut on one side
// therefore has to shift the other.
struct Cut {
    std::int32_t x, y, width, height, srcX, srcY;
};

// The cuts of the clipped copies, destination first, then source; false when nothing is left.
bool CutRectangles(Cut& c, std::int32_t destClipWidth, std::int32_t destClipHeight, std::int32_t srcClipWidth,
                   std::int32_t srcClipHeight) {
    // What is cut off on the left is skipped in the source too, or the picture would slide. With x
    // -8, width 32 and srcX 64, the result is x 0, width 24 and srcX 72.
    if (c.x < 0) {
        c.width = Add(c.width, c.x);
        c.srcX = Sub(c.srcX, c.x);
        c.x = 0;
    }
    if (c.y < 0) {
        c.height = Add(c.height, c.y);
        c.srcY = Sub(c.srcY, c.y);
        c.y = 0;
    }
    if (c.width <= 0 || c.height <= 0) return false;
    if (destClipWidth != 0 && Add(c.x, c.width) > destClipWidth) c.width = Sub(destClipWidth, c.x);
    if (destClipHeight != 0 && Add(c.y, c.height) > destClipHeight) c.height = Sub(destClipHeight, c.y);
    if (c.width <= 0 || c.height <= 0) return false;
    // With x 10, width 20 and srcX -5, the result is x 15, width 15 and srcX 0. The right edge
    // stays at 30, so the destination bounds checked above still hold.
    if (c.srcX < 0) {
        // The destination moves right by what is cut off the source.
        c.width = Add(c.width, c.srcX);
        c.x = Sub(c.x, c.srcX);
        c.srcX = 0;
    }
    if (c.srcY < 0) {
        c.height = Add(c.height, c.srcY);
        c.y = Sub(c.y, c.srcY);
        c.srcY = 0;
    }
    if (c.width <= 0 || c.height <= 0) return false;
    // Trims on the right and bottom without moving either origin, so this last step cannot undo
    // the earlier cuts.
    if (srcClipWidth != 0 && Add(c.srcX, c.width) > srcClipWidth) c.width = Sub(srcClipWidth, c.srcX);
    if (srcClipHeight != 0 && Add(c.srcY, c.height) > srcClipHeight) c.height = Sub(srcClipHeight, c.srcY);
    return c.width > 0 && c.height > 0;
}

}  // namespace

std::int32_t BltFastClipped(const DirectDrawSurface7& destSurface, std::int32_t x, std::int32_t y,
                            std::int32_t width, std::int32_t height, std::int32_t destClipWidth,
                            std::int32_t destClipHeight, const DirectDrawSurface7& srcSurface,
                            std::int32_t srcX, std::int32_t srcY, std::int32_t srcClipWidth,
                            std::int32_t srcClipHeight, std::int16_t useColorKey) {
    Cut c{x, y, width, height, srcX, srcY};
    // A copy clipped away completely returns 0, the same as a finished one, so callers need no
    // check of their own for sprites outside the view.
    if (!CutRectangles(c, destClipWidth, destClipHeight, srcClipWidth, srcClipHeight)) return 0;
    return destSurface.BltFast(c.x, c.y, srcSurface, Rect(c.srcX, c.srcY, c.width, c.height),
                               useColorKey ? DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY : DDBLTFAST_WAIT);
}

std::int32_t BltClipped(const DirectDrawSurface7& destSurface, std::int32_t x, std::int32_t y,
                        std::int32_t width, std::int32_t height, std::int32_t destClipWidth,
                        std::int32_t destClipHeight, const DirectDrawSurface7& srcSurface, std::int32_t srcX,
                        std::int32_t srcY, std::int32_t srcClipWidth, std::int32_t srcClipHeight,
                        std::int16_t useColorKey) {
    // Same cuts as BltFastClipped, but copied with Blt, which takes a full destination rectangle
    // and honours a clipper on the destination.
    Cut c{x, y, width, height, srcX, srcY};
    if (!CutRectangles(c, destClipWidth, destClipHeight, srcClipWidth, srcClipHeight)) return 0;
    return destSurface.Blt(Rect(c.x, c.y, c.width, c.height), srcSurface,
                           Rect(c.srcX, c.srcY, c.width, c.height), useColorKey ? DDBLT_KEYSRC : 0);
}
