// Dx7DDrawSupport: the program's layer over DirectDraw 7.
//
// Set-up on a window (windowed, or full screen with a flip chain), presenting a finished frame in the
// window, tear-down; off-screen surfaces, surfaces made from bitmaps with the top-left pixel as the
// transparent colour, colour to pixel conversion, surface and bitmap queries, palettes; fills and
// blits, plain, keyed, stretched and clipped.
//
// Flags are 16-bit: True = -1, False = 0, any non-zero value counts as True. Fill values and colour
// keys are raw pixel values of the surface's format; colours are COLORREF (0x00BBGGRR). Fills and
// blits return the platform's result code (0 = done); a null surface raises error 91.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/ddraw/DirectDraw.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"
#include "platform/win/Window.h"

using plat::DirectDraw7;
using plat::DirectDrawClipper;
using plat::DirectDrawPalette;
using plat::DirectDrawSurface7;
using plat::DirectX7;

// ---- module state ----
extern DirectX7 DxRoot;    // made on first use, kept for the whole run
extern DirectDraw7 DDraw;  // null unless DirectDraw is set up
extern DirectDrawSurface7 PrimarySurface;
extern DirectDrawSurface7 BackBuffer;    // the frame every screen draws into
extern DirectDrawClipper WindowClipper;  // windowed mode; kept by TerminateDirectDraw
extern std::int16_t FullScreen;
extern plat::HWND TargetWindow;
extern plat::RECT SavedWindowRect;  // the target window's outer rectangle before the set-up
extern std::int16_t CursorHidden;
extern std::int32_t LastFrame;    // frame timer
extern std::int32_t FramePeriod;  // frame timer, ms; 0 until InitFrameTimer

// ---- set-up, presentation, shutdown ----
// True when DirectDraw was set up on hWnd with a width x height back buffer. Fails (False, nothing
// undone, no message) also when it is already set up. bitDepth is read in full-screen mode only.
std::int16_t InitDirectDraw(plat::HWND hWnd, std::int32_t width, std::int32_t height,
                            std::int16_t useFullScreen, std::int32_t bitDepth);
void TerminateDirectDraw();
// Waits for the vertical blank, then copies the whole surface into the window's client area.
void PresentSurface(const DirectDrawSurface7& surface);
void ShowMouseCursor();
void HideMouseCursor();
std::int32_t WaitVBlankBegin();
std::int32_t WaitVBlankEnd();
void FlipPrimary();
std::int16_t GetWideSurfaceCaps(std::int16_t fromEmulation);
std::int32_t InitFrameTimer(std::int32_t periodMs);
std::int16_t IsNextFrame();
std::int16_t WaitNextFrame();

// ---- surfaces, bitmaps, colour keys, palettes ----
// Null when it cannot be made. Video memory first unless systemMemory.
DirectDrawSurface7 CreateOffscreenSurface(std::int32_t width, std::int32_t height, std::int16_t systemMemory);
// A copy of the whole bitmap whose top-left pixel's value is the source colour key.
DirectDrawSurface7 CreateSurfaceFromBitmap(plat::HBITMAP hBitmap, std::int16_t systemMemory);
void CopyBitmapToSurface(const DirectDrawSurface7& surface, plat::HBITMAP hBitmap);
// The raw value of a COLORREF in BackBuffer's format (its pixel (0, 0) is restored afterwards).
std::int32_t ColorToPixel(std::int32_t colorRef);
DirectDrawSurface7 CreateSurfaceFromFile(const std::string& fileName, std::int16_t systemMemory);
// A built-in picture of the program by name (the embedded files; the extension may be left out).
DirectDrawSurface7 CreateSurfaceFromResource(const std::string& resourceName);
std::int32_t GetSourceColorKey(const DirectDrawSurface7& surface);
void SetSourceColorKey(const DirectDrawSurface7& surface, std::int32_t colorKey);
std::int32_t GetSurfaceWidth(const DirectDrawSurface7& surface);
std::int32_t GetSurfaceHeight(const DirectDrawSurface7& surface);
std::int32_t GetSurfacePitch(const DirectDrawSurface7& surface);
std::int32_t GetSurfaceBitDepth(const DirectDrawSurface7& surface);
std::int16_t IsSurfaceInVideoMemory(const DirectDrawSurface7& surface);
std::int32_t GetBitmapWidth(plat::HBITMAP hBitmap);
std::int32_t GetBitmapHeight(plat::HBITMAP hBitmap);
plat::HDC GetSurfaceDC(const DirectDrawSurface7& surface);
void ReleaseSurfaceDC(const DirectDrawSurface7& surface, plat::HDC hdc);
void ReleaseSurface(DirectDrawSurface7& surface);
void ReleasePalette(DirectDrawPalette& palette);
DirectDrawPalette CreatePaletteFromEntries(std::span<const plat::PALETTEENTRY> entries);  // 256 entries
DirectDrawPalette LoadPaletteFromBitmapFile(const std::string& fileName);
DirectDrawPalette CreateRGB332Palette();
void SetSurfacePalette(const DirectDrawSurface7& surface, const DirectDrawPalette& palette);

// ---- fills and blits ----
std::int32_t FillSurface(const DirectDrawSurface7& surface, std::int32_t fillValue);
std::int32_t FillSurfaceRect(const DirectDrawSurface7& surface, std::int32_t x, std::int32_t y,
                             std::int32_t width, std::int32_t height, std::int32_t fillValue);
std::int32_t FillSurfaceLTRB(const DirectDrawSurface7& surface, std::int32_t left, std::int32_t top,
                             std::int32_t right, std::int32_t bottom, std::int32_t fillValue);
// Cuts the rectangle to (0, 0)-(clipWidth, clipHeight) first; a bound of 0 is no bound.
std::int32_t FillSurfaceRectClipped(const DirectDrawSurface7& surface, std::int32_t x, std::int32_t y,
                                    std::int32_t width, std::int32_t height, std::int32_t clipWidth,
                                    std::int32_t clipHeight, std::int32_t fillValue);
std::int32_t BltFastRect(const DirectDrawSurface7& destSurface, std::int32_t x, std::int32_t y,
                         std::int32_t width, std::int32_t height, const DirectDrawSurface7& srcSurface,
                         std::int32_t srcX, std::int32_t srcY, std::int16_t useColorKey);
std::int32_t BltRect(const DirectDrawSurface7& destSurface, std::int32_t x, std::int32_t y,
                     std::int32_t width, std::int32_t height, const DirectDrawSurface7& srcSurface,
                     std::int32_t srcX, std::int32_t srcY, std::int16_t useColorKey);
std::int32_t BltStretch(const DirectDrawSurface7& destSurface, std::int32_t x, std::int32_t y,
                        std::int32_t width, std::int32_t height, const DirectDrawSurface7& srcSurface,
                        std::int32_t srcX, std::int32_t srcY, std::int32_t srcWidth, std::int32_t srcHeight,
                        std::int16_t useColorKey);
// Cut the destination to its bounds, then the source to its bounds (0 = no bound), then copy.
std::int32_t BltFastClipped(const DirectDrawSurface7& destSurface, std::int32_t x, std::int32_t y,
                            std::int32_t width, std::int32_t height, std::int32_t destClipWidth,
                            std::int32_t destClipHeight, const DirectDrawSurface7& srcSurface,
                            std::int32_t srcX, std::int32_t srcY, std::int32_t srcClipWidth,
                            std::int32_t srcClipHeight, std::int16_t useColorKey);
std::int32_t BltClipped(const DirectDrawSurface7& destSurface, std::int32_t x, std::int32_t y,
                        std::int32_t width, std::int32_t height, std::int32_t destClipWidth,
                        std::int32_t destClipHeight, const DirectDrawSurface7& srcSurface, std::int32_t srcX,
                        std::int32_t srcY, std::int32_t srcClipWidth, std::int32_t srcClipHeight,
                        std::int16_t useColorKey);
