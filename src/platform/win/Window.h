// Windows as the platform calls see them: handles, outer and client rectangles, parents, placement.
//
// There is one top-level window (the form) with child windows inside it (the picture box, the list
// box, labels, the movie area). The top-level window owns the canvas: one persistent XRGB8888 picture
// of its client area, onto which the children and GDI paint, and which the host shows. Child windows
// have no pixels of their own; drawing "into" a child means drawing into the canvas at the child's
// client area.
#pragma once

#include <cstdint>
#include <vector>

namespace plat {

using HWND = std::int32_t;  // 0 = none

struct RECT {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
};
struct POINT {
    std::int32_t x = 0, y = 0;
};

// Frame of a window: how far its client area sits inside its outer rectangle.
struct Frame {
    int left = 0, top = 0, right = 0, bottom = 0;
};
// The fixed nominal frame of the form (fixed single border with a caption): 3 pixels of border,
// 19 of caption. The form's outer sizes in the game are mapped to client sizes with it.
constexpr Frame kFormFrame{3, 22, 3, 3};

// The canvas of the top-level window.
struct Canvas {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // XRGB8888, width * height
    bool dirty = false;
    std::uint32_t* Row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
};

// Creates a window. For a top-level window (parent 0) the position is the screen position of its outer
// rectangle and the host window follows its client size; for a child it is relative to the parent's
// client area. Sizes are outer sizes.
HWND CreateWindowHandle(HWND parent, int x, int y, int outerWidth, int outerHeight, Frame frame);
void DestroyWindowHandle(HWND hWnd);
bool IsWindow(HWND hWnd);

// Win32 placement calls, with Win32's meaning. Rectangles of GetWindowRect are outer rectangles in
// screen coordinates; GetClientRect gives (0, 0, client width, client height).
bool GetWindowRect(HWND hWnd, RECT* rect);
bool GetClientRect(HWND hWnd, RECT* rect);
bool ClientToScreen(HWND hWnd, POINT* point);
HWND GetParent(HWND hWnd);
constexpr unsigned SWP_NOSIZE = 1, SWP_NOMOVE = 2, SWP_NOZORDER = 4;
bool SetWindowPos(HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy, unsigned flags);
void SetWindowVisible(HWND hWnd, bool visible);
bool IsWindowVisible(HWND hWnd);

// The part of a window's client area that shows, in screen coordinates: the client rectangle
// cut to its ancestors' client areas and to the screen. Empty (all zero) when the window is hidden or
// the form is minimised. This is what a DirectDraw clipper's clip list holds.
std::vector<RECT> VisibleClientRects(HWND hWnd);

// The top-level window's canvas and the offset of a window's client area on it.
HWND TopLevelOf(HWND hWnd);
Canvas& CanvasOf(HWND hWnd);
POINT ClientOriginOnCanvas(HWND hWnd);
// Screen position of a top-level window's canvas (its client area's top-left corner).
POINT CanvasScreenOrigin(HWND topLevel);
// Shows the canvas through the host if it changed since it was last shown.
void FlushCanvas();
// Shows the canvas after a write that changed it only inside `part` (canvas pixels; empty: nowhere),
// so the host need only take that part when nothing else is waiting to be shown.
void FlushCanvasPart(const RECT& part);

}  // namespace plat
