// Device contexts: GDI's drawing handles on bitmaps, surfaces and windows.
//
// A memory DC (CreateCompatibleDC) draws on the bitmap selected into it; a window DC (GetDC) draws on
// the window's client area on the top-level window's canvas; a surface lends its pixels through a
// DcTarget (DirectDrawSurface7::GetDC). BitBlt converts between formats as GDI does.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Pixels.h"
#include "platform/win/Window.h"

namespace plat {

using HDC = std::int32_t;  // 0 = none

constexpr std::uint32_t SRCCOPY = 0x00CC0020, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
// GetDeviceCaps indices.
constexpr int HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, PLANES = 14, LOGPIXELSX = 88, LOGPIXELSY = 90;

// What a device context draws on besides bitmaps and windows.
class DcTarget {
  public:
    virtual ~DcTarget() = default;
    virtual PixelView DcView() = 0;
};

// A memory DC compatible with the screen, holding a 1 x 1 stock bitmap until another is selected.
HDC CreateCompatibleDC(HDC hdc);
// Puts a bitmap into a memory DC; returns the object it held before, 0 when either handle is wrong.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
bool DeleteDC(HDC hdc);

// A DC on a window's client area (its part of the canvas); GetDC(0) is the screen, which can be asked
// about but not drawn on.
HDC GetDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hdc);

// A DC on a surface or anything else that lends its pixels. Deleted with DeleteDC.
HDC CreateTargetDC(std::shared_ptr<DcTarget> target);

// Raster operations SRCCOPY, BLACKNESS and WHITENESS; false for others or a wrong handle. The copy is
// cut to both device contexts.
bool BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, std::uint32_t rop);
// CLR_INVALID outside the DC.
COLORREF GetPixel(HDC hdc, int x, int y);
// Returns the colour actually set (the nearest the format holds), or CLR_INVALID outside.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
// BITSPIXEL, PLANES, HORZRES, VERTRES and LOGPIXELSX/Y of the display.
int GetDeviceCaps(HDC hdc, int index);

// The pixels a DC draws on now (an empty view for the screen or a wrong handle). origin receives
// where the DC's (0, 0) lies in the view; it is (0, 0) except for a window reaching off its canvas.
PixelView DcView(HDC hdc, POINT* origin = nullptr);
// A window's client area on its canvas, cut to the canvas, with the canvas's dirty flag attached.
// clientOrigin receives where the client area's (0, 0) lies in the view: (0, 0) unless part of the
// client area lies left of or above the canvas.
PixelView WindowClientView(HWND hWnd, POINT* clientOrigin = nullptr);

}  // namespace plat
