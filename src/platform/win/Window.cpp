/*
 * Keeps the registry of windows, a map from handle to record, and answers placement questions by
 * walking from a window up through its parents. The oldest top-level window stands for the host's
 * window, and its size, position and visibility are passed on to the host when there is one.
 * Changes to the picture set the canvas's dirty flag; FlushCanvas later presents the canvas and
 * clears the flag, laying the overlay over a copy if one is set.
 */
#include "platform/win/Window.h"

#include <algorithm>
#include <map>

#include "platform/host/Host.h"
#include "platform/runtime/System.h"
#include "platform/win/WindowSystem.h"

namespace plat {
namespace {

struct Win {
    HWND parent = 0;
    // Outer rectangle: screen position for a top-level window, position in the parent's client area
    // for a child. The host's window keeps its own screen position (the user may drag it).
    int x = 0, y = 0, w = 0, h = 0;
    Frame frame;
    bool visible = false;
    Canvas canvas;  // top-level windows only
};

constexpr HWND kFirstHandle = 0x100;
// Ordered by handle, and handles only count up until ResetWindows, so walking the map meets the
// oldest window first. Adding or erasing other windows leaves a pointer from Find valid.
std::map<HWND, Win> g_windows;
HWND g_next = kFirstHandle;

struct Overlay {
    std::vector<std::uint32_t> pixels;
    int x = 0, y = 0, w = 0, h = 0;
};
Overlay g_overlay;
// Canvas and overlay merged for presenting; kept between flushes so its memory can be reused.
std::vector<std::uint32_t> g_composed;

Win* Find(HWND h) {
    auto it = g_windows.find(h);
    return it == g_windows.end() ? nullptr : &it->second;
}

int ClientW(const Win& w) {
    return std::max(0, w.w - w.frame.left - w.frame.right);
}
int ClientH(const Win& w) {
    return std::max(0, w.h - w.frame.top - w.frame.bottom);
}

bool IsHostWindow(HWND h) {
    return h != 0 && h == HostWindowHandle();
}

// Screen position of a window's outer rectangle.
POINT OuterScreen(HWND h) {
    const Win* w = Find(h);
    if (!w) return {};
    if (w->parent == 0) {
        // The host reports where the client area is, so the frame is taken off: a client at (103,
        // 122) with a frame of 3 and 22 has its outer corner at (100, 100). Without a host the
        // stored position serves.
        if (IsHostWindow(h) && HasHost()) {
            int cx = 0, cy = 0;
            TheHost().WindowPosition(cx, cy);
            return {cx - w->frame.left, cy - w->frame.top};
        }
        return {w->x, w->y};
    }
    const Win* p = Find(w->parent);
    POINT origin = OuterScreen(w->parent);
    // A child's position counts from its parent's client area. With the parent's outer corner at
    // (100, 100) and that same frame, a child at (10, 20) lies at (113, 142).
    if (p) origin = {origin.x + p->frame.left, origin.y + p->frame.top};
    return {origin.x + w->x, origin.y + w->y};
}

RECT ClientScreenRect(HWND h) {
    const Win* w = Find(h);
    if (!w) return {};
    POINT o = OuterScreen(h);
    int left = o.x + w->frame.left, top = o.y + w->frame.top;
    return {left, top, left + ClientW(*w), top + ClientH(*w)};
}

RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) return {};
    return r;
}

// Keeps what fits of the old picture; the rest starts black, the form's background.
void ResizeCanvas(Canvas& c, int w, int h) {
    if (c.width == w && c.height == h) return;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0);
    // Copied row by row because the row length changes: going from 4 to 6 pixels wide, row 1 moves
    // from index 4 to index 6.
    for (int y = 0; y < std::min(h, c.height); ++y)
        std::copy_n(c.pixels.begin() + static_cast<std::ptrdiff_t>(y) * c.width, std::min(w, c.width),
                    pixels.begin() + static_cast<std::ptrdiff_t>(y) * w);
    c.pixels = std::move(pixels);
    c.width = w;
    c.height = h;
    c.dirty = true;
}

void PushSizeToHost(HWND h) {
    const Win* w = Find(h);
    if (w && IsHostWindow(h) && HasHost()) TheHost().SetWindowClientSize(ClientW(*w), ClientH(*w));
}

}  // namespace

// ---- registry internals ----

int HostWindowHandle() {
    for (const auto& [h, w] : g_windows)
        if (w.parent == 0) return h;
    return 0;
}

void CloseHostWindow() {
    HWND h = HostWindowHandle();
    if (h) SetWindowVisible(h, false);
}

void InvalidateHostCanvas() {
    if (Win* w = Find(HostWindowHandle())) w->canvas.dirty = true;
}

// Forms are not told and still hold their old handles, which new windows may get again;
// Form::Abandon makes a form forget them.
void ResetWindows() {
    g_windows.clear();
    g_next = kFirstHandle;
    g_overlay = Overlay{};
}

// The caller must supply at least w * h pixels, since FlushCanvas indexes them by w without
// checking. An empty vector counts as no overlay.
void SetHostOverlay(std::vector<std::uint32_t> pixels, int x, int y, int w, int h) {
    g_overlay = Overlay{std::move(pixels), x, y, w, h};
    InvalidateHostCanvas();
}

void ClearHostOverlay() {
    // With no overlay set, nothing changes on screen, so the canvas is not marked for a needless
    // present.
    if (g_overlay.pixels.empty()) return;
    g_overlay = Overlay{};
    InvalidateHostCanvas();
}

// ---- Window.h ----

HWND CreateWindowHandle(HWND parent, int x, int y, int outerWidth, int outerHeight, Frame frame) {
    // An unknown parent gives 0, the value for no window.
    if (parent != 0 && !Find(parent)) return 0;
    HWND h = g_next++;
    Win w;
    w.parent = parent;
    w.x = x;
    w.y = y;
    w.w = std::max(0, outerWidth);
    w.h = std::max(0, outerHeight);
    w.frame = frame;
    // A top-level window appears when shown; controls show with their window.
    w.visible = parent != 0;
    if (parent == 0) ResizeCanvas(w.canvas, ClientW(w), ClientH(w));
    // Stored before the host is told, because IsHostWindow and PushSizeToHost look the window up
    // in the map. A second top-level window gets a canvas too, but the host does not follow it.
    g_windows[h] = std::move(w);
    if (IsHostWindow(h) && HasHost()) {
        PushSizeToHost(h);
        TheHost().SetWindowPosition(x + frame.left, y + frame.top);
    }
    return h;
}

void DestroyWindowHandle(HWND hWnd) {
    if (!Find(hWnd)) return;
    // Children go with their parent.
    std::vector<HWND> children;
    // Collected first, since the recursive calls erase from the map and would break a loop still
    // running over it.
    for (const auto& [h, w] : g_windows)
        if (w.parent == hWnd) children.push_back(h);
    for (HWND c : children)
        DestroyWindowHandle(c);
    // Asked before the erase; afterwards the handle is gone and the answer would be false.
    bool wasHost = IsHostWindow(hWnd);
    g_windows.erase(hWnd);
    if (wasHost && HasHost()) TheHost().ShowWindow(false);
}

bool IsWindow(HWND hWnd) {
    return Find(hWnd) != nullptr;
}

bool GetWindowRect(HWND hWnd, RECT* rect) {
    const Win* w = Find(hWnd);
    if (!w || !rect) return false;
    POINT o = OuterScreen(hWnd);
    *rect = RECT{o.x, o.y, o.x + w->w, o.y + w->h};
    return true;
}

bool GetClientRect(HWND hWnd, RECT* rect) {
    const Win* w = Find(hWnd);
    if (!w || !rect) return false;
    *rect = RECT{0, 0, ClientW(*w), ClientH(*w)};
    return true;
}

bool ClientToScreen(HWND hWnd, POINT* point) {
    if (!Find(hWnd) || !point) return false;
    RECT c = ClientScreenRect(hWnd);
    point->x += c.left;
    point->y += c.top;
    return true;
}

HWND GetParent(HWND hWnd) {
    const Win* w = Find(hWnd);
    return w ? w->parent : 0;
}

bool SetWindowPos(HWND hWnd, HWND /*insertAfter: one level of windows, no z-order to keep*/, int x, int y,
                  int cx, int cy, unsigned flags) {
    Win* w = Find(hWnd);
    if (!w) return false;
    if (!(flags & SWP_NOSIZE)) {
        // Negative sizes become 0. A top-level window's canvas is resized along with it, so
        // references to its pixels taken earlier no longer hold.
        w->w = std::max(0, cx);
        w->h = std::max(0, cy);
        if (w->parent == 0) {
            ResizeCanvas(w->canvas, ClientW(*w), ClientH(*w));
            PushSizeToHost(hWnd);
        } else if (Win* top = Find(TopLevelOf(hWnd))) {
            top->canvas.dirty = true;
        }
    }
    if (!(flags & SWP_NOMOVE)) {
        w->x = x;
        w->y = y;
        if (IsHostWindow(hWnd) && HasHost()) TheHost().SetWindowPosition(x + w->frame.left, y + w->frame.top);
    }
    return true;
}

void SetWindowVisible(HWND hWnd, bool visible) {
    Win* w = Find(hWnd);
    if (!w) return;
    w->visible = visible;
    // Only flags change here: the pixels a hidden child left on the canvas stay until something
    // repaints them.
    if (Win* top = Find(TopLevelOf(hWnd))) top->canvas.dirty = true;
    if (IsHostWindow(hWnd) && HasHost()) TheHost().ShowWindow(visible);
}

bool IsWindowVisible(HWND hWnd) {
    // Visible only when it and every window above it are.
    for (const Win* w = Find(hWnd); w; w = w->parent ? Find(w->parent) : nullptr)
        if (!w->visible) return false;
    // The loop does not run for an unknown handle, so this turns that case into false.
    return Find(hWnd) != nullptr;
}

std::vector<RECT> VisibleClientRects(HWND hWnd) {
    if (!IsWindowVisible(hWnd)) return {};
    HWND top = TopLevelOf(hWnd);
    if (IsHostWindow(top) && WindowMinimized()) return {};
    // Cut to each ancestor in turn: a client spanning 50 to 500 across in a form's client of 103
    // to 403 leaves 103 to 403.
    RECT r = ClientScreenRect(hWnd);
    for (HWND a = GetParent(hWnd); a != 0; a = GetParent(a))
        r = Intersect(r, ClientScreenRect(a));
    DisplayInfo d = HasHost() ? TheHost().Display() : DisplayInfo{};
    r = Intersect(r, RECT{0, 0, d.screenWidth, d.screenHeight});
    if (r.Width() <= 0 || r.Height() <= 0) return {};
    return {r};
}

// A top-level window yields its own handle; an unknown handle yields 0.
HWND TopLevelOf(HWND hWnd) {
    const Win* w = Find(hWnd);
    while (w && w->parent != 0) {
        hWnd = w->parent;
        w = Find(hWnd);
    }
    return w ? hWnd : 0;
}

Canvas& CanvasOf(HWND hWnd) {
    if (Win* top = Find(TopLevelOf(hWnd))) return top->canvas;
    // Drawing into a window that is gone draws nowhere.
    static Canvas nowhere;
    // Emptied on every such call, so nothing an earlier caller left in it, size or pixels, reaches
    // the next one.
    nowhere = Canvas{};
    return nowhere;
}

POINT ClientOriginOnCanvas(HWND hWnd) {
    POINT p;
    // Stops at the top-level window, whose own position and frame do not count because the canvas
    // starts at its client corner. A frameless child at (10, 20) holding a window at (5, 5) with a
    // 2-pixel frame gives (17, 27) for the inner one.
    for (const Win* w = Find(hWnd); w && w->parent != 0; w = Find(w->parent)) {
        p.x += w->x + w->frame.left;
        p.y += w->y + w->frame.top;
    }
    return p;
}

POINT CanvasScreenOrigin(HWND topLevel) {
    RECT c = ClientScreenRect(topLevel);
    return {c.left, c.top};
}

void FlushCanvasPart(const RECT& part) {
    Win* w = Find(HostWindowHandle());
    if (!w) return;
    Canvas& c = w->canvas;
    // Other changes waiting, a box over the canvas or no host to show it now: the whole canvas, later
    // if need be.
    if (c.dirty || !g_overlay.pixels.empty() || !HasHost() || !w->visible || c.width <= 0 || c.height <= 0) {
        // Set before the call, as FlushCanvas skips a clean canvas. If it cannot present now, the
        // flag stays set and the change shows with a later flush.
        c.dirty = true;
        FlushCanvas();
        return;
    }
    // Cut to the canvas: on one 411 wide and 392 high, a part from (10, 10) to (700, 50) becomes
    // 401 x 40 pixels. If nothing is left, the host is still called, with an empty part.
    const RECT r{std::max(0, part.left), std::max(0, part.top), std::min(c.width, part.right),
                 std::min(c.height, part.bottom)};
    const bool empty = r.right <= r.left || r.bottom <= r.top;
    TheHost().PresentPart(c.pixels.data(), c.width, c.height, c.width, empty ? 0 : r.left, empty ? 0 : r.top,
                          empty ? 0 : r.Width(), empty ? 0 : r.Height());
}

void FlushCanvas() {
    HWND h = HostWindowHandle();
    Win* w = Find(h);
    if (!w || !HasHost() || !w->visible) return;
    Canvas& c = w->canvas;
    if (!c.dirty || c.width <= 0 || c.height <= 0) return;
    // Cleared only once the canvas is sure to be presented; the early returns above leave a
    // waiting change waiting.
    c.dirty = false;
    const Overlay& o = g_overlay;
    if (o.pixels.empty()) {
        TheHost().Present(c.pixels.data(), c.width, c.height, c.width);
        return;
    }
    // The overlay goes onto a copy, so the canvas keeps what lies beneath and clearing the overlay
    // needs no repaint.
    g_composed = c.pixels;
    // Only the part of the overlay on the canvas is copied. With o.x at -5, canvas column 0 takes
    // overlay column 5.
    for (int y = std::max(0, o.y); y < std::min(c.height, o.y + o.h); ++y)
        for (int x = std::max(0, o.x); x < std::min(c.width, o.x + o.w); ++x)
            g_composed[static_cast<std::size_t>(y) * c.width + x] =
                o.pixels[static_cast<std::size_t>(y - o.y) * o.w + (x - o.x)];
    TheHost().Present(g_composed.data(), c.width, c.height, c.width);
}

}  // namespace plat
