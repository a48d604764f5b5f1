/*
 * Keeps a table of device context handles and turns a handle into a view of the pixels it draws
 * on. The creating calls add a record, DeleteDC or ReleaseDC removes it, and drawing goes through
 * DcView, which works the view out anew on each call. Coordinates are shifted by the origin DcView
 * reports before they are used on a view. No lock guards the table, so callers must not use it
 * from two threads at once.
 */
#include "platform/gdi/Dc.h"

#include <algorithm>
#include <unordered_map>

#include "platform/host/Host.h"

namespace plat {
namespace {

constexpr HDC kFirstDc = 0x0D000001;

// kind decides which field counts: bitmap for Memory, window for Window, target for Target, none
// for Screen. The shared pointers keep a selected bitmap or a target alive until the record is
// erased.
struct DcRecord {
    enum class Kind { Memory, Window, Target, Screen } kind = Kind::Memory;
    std::shared_ptr<Bitmap> bitmap;  // memory DC: the selected bitmap
    HWND window = 0;
    std::shared_ptr<DcTarget> target;
};

struct DcTable {
    std::unordered_map<HDC, DcRecord> live;
    HDC next = kFirstDc;
};
DcTable& Table() {
    static DcTable* table = new DcTable;
    return *table;
}

// One bitmap shared by all new memory DCs. It is never released, so the handle that the first
// SelectObject returns can be selected back at any later time.
const std::shared_ptr<Bitmap>& StockBitmap() {
    static const std::shared_ptr<Bitmap>* stock = new std::shared_ptr<Bitmap>(Bitmap::Create(1, 1));
    return *stock;
}

HDC Add(DcRecord record) {
    DcTable& t = Table();
    HDC h;
    do {
        h = t.next++;
        if (t.next <= 0) t.next = kFirstDc;
    } while (t.live.count(h));
    t.live.emplace(h, std::move(record));
    return h;
}

// The pointer holds until that record is erased; adding other records does not move it.
DcRecord* Find(HDC hdc) {
    DcTable& t = Table();
    auto it = t.live.find(hdc);
    return it == t.live.end() ? nullptr : &it->second;
}

}  // namespace

PixelView WindowClientView(HWND hWnd, POINT* clientOrigin) {
    if (clientOrigin) *clientOrigin = POINT{};
    RECT client;
    if (!IsWindow(hWnd) || !GetClientRect(hWnd, &client)) return PixelView{};
    Canvas& canvas = CanvasOf(hWnd);
    const POINT o = ClientOriginOnCanvas(hWnd);
    PixelView whole;
    whole.bits = reinterpret_cast<std::uint8_t*>(canvas.pixels.data());
    whole.width = canvas.width;
    whole.height = canvas.height;
    whole.pitch = static_cast<std::ptrdiff_t>(canvas.width) * 4;
    whole.format = PixelFormat::Xrgb8888();
    whole.dirty = &canvas.dirty;
    // A buffer shorter than its stated size would let the view reach past the end, so the result
    // is empty.
    if (canvas.pixels.size() < static_cast<std::size_t>(canvas.width) * std::max(canvas.height, 0))
        return PixelView{};
    // With the client area at (-5, 3) on the canvas this gives (-5, 0): client pixel (5, 0) is
    // then the view's first pixel.
    if (clientOrigin) *clientOrigin = POINT{std::min(o.x, 0), std::min(o.y, 0)};
    return whole.Sub(o.x, o.y, client.Width(), client.Height());
}

PixelView DcView(HDC hdc, POINT* origin) {
    if (origin) *origin = POINT{};
    DcRecord* r = Find(hdc);
    if (!r) return PixelView{};
    switch (r->kind) {
        case DcRecord::Kind::Memory:
            return r->bitmap ? r->bitmap->View() : PixelView{};
        case DcRecord::Kind::Window:
            return WindowClientView(r->window, origin);
        case DcRecord::Kind::Target:
            return r->target ? r->target->DcView() : PixelView{};
        case DcRecord::Kind::Screen:
            break;
    }
    return PixelView{};
}

HDC CreateCompatibleDC(HDC) {
    DcRecord r;
    r.kind = DcRecord::Kind::Memory;
    r.bitmap = StockBitmap();
    return Add(std::move(r));
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    DcRecord* r = Find(hdc);
    if (!r || r->kind != DcRecord::Kind::Memory) return 0;
    std::shared_ptr<Bitmap> b = BitmapFromHandle(object);
    if (!b) return 0;
    const HGDIOBJ previous = r->bitmap ? r->bitmap->Handle() : 0;
    // Drops the DC's hold on the old bitmap. If nobody else owns it, it dies here and the returned
    // handle finds nothing.
    r->bitmap = std::move(b);
    return previous;
}

bool DeleteDC(HDC hdc) {
    return Table().live.erase(hdc) > 0;
}

HDC GetDC(HWND hWnd) {
    DcRecord r;
    if (hWnd == 0) {
        r.kind = DcRecord::Kind::Screen;
    } else {
        if (!IsWindow(hWnd)) return 0;
        r.kind = DcRecord::Kind::Window;
        r.window = hWnd;
    }
    return Add(std::move(r));
}

int ReleaseDC(HWND, HDC hdc) {
    DcRecord* r = Find(hdc);
    // Only DCs that came from GetDC are released; memory and target DCs stay and give 0.
    if (!r || (r->kind != DcRecord::Kind::Window && r->kind != DcRecord::Kind::Screen)) return 0;
    Table().live.erase(hdc);
    return 1;
}

HDC CreateTargetDC(std::shared_ptr<DcTarget> target) {
    if (!target) return 0;
    DcRecord r;
    r.kind = DcRecord::Kind::Target;
    r.target = std::move(target);
    return Add(std::move(r));
}

bool BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, std::uint32_t rop) {
    if (!Find(dest)) return false;
    POINT dOrigin;
    const PixelView d = DcView(dest, &dOrigin);
    // An empty rectangle succeeds before rop and src are looked at. Further down, a known DC
    // without pixels, such as the screen's, also counts as success and draws nothing.
    if (width <= 0 || height <= 0) return true;
    switch (rop) {
        case BLACKNESS:
        case WHITENESS:
            if (d.Valid())
                FillBlock(d, x + dOrigin.x, y + dOrigin.y, width, height,
                          d.RawOf(rop == BLACKNESS ? 0 : 0xFFFFFF));
            return true;
        case SRCCOPY: {
            if (!Find(src)) return false;
            POINT sOrigin;
            const PixelView s = DcView(src, &sOrigin);
            if (d.Valid() && s.Valid())
                ConvertBlock(d, x + dOrigin.x, y + dOrigin.y, s, srcX + sOrigin.x, srcY + sOrigin.y, width,
                             height);
            return true;
        }
        default:
            return false;
    }
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    POINT o;
    const PixelView v = DcView(hdc, &o);
    x += o.x, y += o.y;
    if (!v.Valid() || !v.Contains(x, y)) return CLR_INVALID;
    return v.ColorOf(v.Raw(x, y));
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    POINT o;
    const PixelView v = DcView(hdc, &o);
    x += o.x, y += o.y;
    if (!v.Valid() || !v.Contains(x, y)) return CLR_INVALID;
    const std::uint32_t raw = v.RawOf(color & 0xFFFFFF);
    v.SetRaw(x, y, raw);
    v.MarkDirty();
    return v.ColorOf(raw);
}

int GetDeviceCaps(HDC hdc, int index) {
    const DisplayInfo display = TheHost().Display();
    int bits = display.bitsPerPixel;
    // Only a target DC reports its own depth; other handles, wrong ones too, get the display's.
    if (DcRecord* r = Find(hdc); r && r->kind == DcRecord::Kind::Target) {
        const PixelView v = DcView(hdc);
        if (v.Valid()) bits = v.format.Bits();
    }
    switch (index) {
        case BITSPIXEL:
            return bits;
        case PLANES:
            return 1;
        case HORZRES:
            return display.screenWidth;
        case VERTRES:
            return display.screenHeight;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return display.dpi;
        default:
            return 0;
    }
}

}  // namespace plat
