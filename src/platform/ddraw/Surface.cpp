// Surfaces: copies and fills with the platform's refusal rules, colour keys, locks, device contexts,
// attachments, flips, and text and lines.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ddraw/Blit.h"
#include "platform/ddraw/Internal.h"
#include "platform/host/Host.h"

namespace plat {
using namespace ddraw;

namespace ddraw {

// A view only borrows: its bits point into the store and its palette pointer into a PaletteImpl,
// so neither outlives its owner. Flip swaps stores between surfaces, so a view taken before a flip
// afterwards shows the pixels of another buffer in the chain. Take a new view for each operation
// instead of keeping one.
PixelView SurfaceImpl::View() {
    PixelView v;
    // The windowed primary has no store, so callers get an empty view. They test HasPixels or the
    // kind before drawing through it.
    if (!HasPixels()) return v;
    v.bits = reinterpret_cast<std::uint8_t*>(store.data());
    v.width = width;
    v.height = height;
    v.pitch = pitch;
    v.format = format;
    if (format.IsPalettised()) {
        if (palette) {
            v.palette = &palette->entries;
        } else if (owner) {
            // Without a palette of its own an 8-bit surface is seen through the display's.
            auto front = owner->primary.lock();
            // Looked up on each call, so a palette set on the primary later also applies here.
            // With no primary alive, or none with a palette, the palette pointer stays as
            // PixelView leaves it.
            if (front && front->palette) v.palette = &front->palette->entries;
        }
    }
    return v;
}

// Does nothing for other kinds of surface or without a host, so drawing into a front buffer still
// works in memory when there is no display.
void SurfaceImpl::Show() {
    if (kind != Kind::FrontBuffer || !HasHost()) return;
    // Kept between calls to save an allocation per frame, one per thread. Old contents need no
    // clearing: the stretch below covers the whole frame and has no key, so it leaves no pixel
    // unwritten.
    thread_local std::vector<std::uint32_t> frame;
    frame.resize(static_cast<std::size_t>(width) * height);
    PixelView out;
    out.bits = reinterpret_cast<std::uint8_t*>(frame.data());
    out.width = width;
    out.height = height;
    out.pitch = static_cast<std::ptrdiff_t>(width) * 4;
    out.format = PixelFormat::Xrgb8888();
    // Source and destination have the same size, so this scales nothing. It is used for its format
    // conversion, which takes 8-bit pixels through the palette of the view.
    StretchPixels(out, Bounds(), Bounds(), View(), Bounds(), nullptr);
    TheHost().Present(frame.data(), width, height, width);
}

}  // namespace ddraw

namespace {

bool IsZero(const RECT& r) {
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// Two handles to one surface give the same SurfaceImpl, so comparing addresses is enough. The
// edges are half-open: rectangles that merely touch, such as columns 0 to 10 and 10 to 20, do not
// overlap.
bool Overlap(const SurfaceImpl& a, const RECT& ra, const SurfaceImpl& b, const RECT& rb) {
    return &a == &b && ra.left < rb.right && rb.left < ra.right && ra.top < rb.bottom && rb.top < ra.bottom;
}

// A copy of a source rectangle of a surface, for copies of a surface onto itself.
struct Scratch {
    // The view points into this vector. Moving a Scratch keeps that pointer good because a vector
    // hands over its buffer, but a copied Scratch would still point at the original's store.
    std::vector<std::uint32_t> store;
    PixelView view;
    RECT rect;
};
// Takes the source pixels before any are overwritten, since a direct copy could read pixels it has
// already written. The caller must have checked that r lies inside s.
Scratch CopyOut(SurfaceImpl& s, const RECT& r) {
    Scratch c;
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Rows are rounded up to whole 32-bit words, because the store is made of them. Five 8-bit
    // pixels take (5 + 3) / 4 * 4 = 8 bytes, three 24-bit pixels take 12.
    const std::ptrdiff_t pitch = ((static_cast<std::ptrdiff_t>(w) * s.format.BytesPerPixel() + 3) / 4) * 4;
    c.store.assign(static_cast<std::size_t>(pitch) * h / 4, 0);
    // Starting from the surface's own view carries over its format and palette. The bits, size and
    // pitch are then replaced to describe the copy.
    c.view = s.View();
    c.view.bits = reinterpret_cast<std::uint8_t*>(c.store.data());
    c.view.width = w;
    c.view.height = h;
    c.view.pitch = pitch;
    const PixelView from = s.View();
    // Row by row, because the pitch of the surface usually differs from that of the copy.
    for (int y = 0; y < h; ++y)
        std::memcpy(c.view.At(0, y), from.At(r.left, r.top + y),
                    static_cast<std::size_t>(w) * s.format.BytesPerPixel());
    c.rect = RECT{0, 0, w, h};
    return c;
}

// Writes onto the windowed primary, that is onto the screen: the part of destRect (screen
// coordinates) inside the clip list, or inside the screen without a clipper, lands in the
// top-level window's canvas, which is then shown.
void ToScreen(SurfaceImpl& primary, const RECT& destRect, const PixelView& src, const RECT& srcRect,
              const KeyRange* key, const std::uint32_t* fillRaw) {
    // The clipper's window decides which canvas is drawn on. Only without a clipper is it the
    // window given with the cooperative level.
    const HWND window = primary.clipper ? primary.clipper->window : primary.owner->cooperativeWindow;
    // With no window to draw on the output is dropped silently, and the calling blit still returns
    // DD_OK. The same holds for an empty canvas below.
    if (window == 0 || !IsWindow(window)) return;
    const HWND top = TopLevelOf(window);
    Canvas& canvas = CanvasOf(top);
    // The pixel vector is checked as well as the size, because the view built below trusts width
    // times height pixels to be there.
    if (canvas.width <= 0 || canvas.height <= 0 ||
        canvas.pixels.size() < static_cast<std::size_t>(canvas.width) * canvas.height)
        return;
    const POINT origin = CanvasScreenOrigin(top);
    std::vector<RECT> clips;
    if (primary.clipper) {
        clips = VisibleClientRects(primary.clipper->window);
    } else {
        // One rectangle covering the whole canvas, in screen coordinates like a clip list, so the
        // loop below treats both cases alike.
        clips.push_back(RECT{origin.x, origin.y, origin.x + canvas.width, origin.y + canvas.height});
    }
    PixelView view;
    view.bits = reinterpret_cast<std::uint8_t*>(canvas.pixels.data());
    view.width = canvas.width;
    view.height = canvas.height;
    view.pitch = static_cast<std::ptrdiff_t>(canvas.width) * 4;
    view.format = PixelFormat::Xrgb8888();
    // From here on the work is in canvas pixels. With the canvas origin at (100, 50), a
    // destination of (110, 60, 210, 160) becomes (10, 10, 110, 110).
    const RECT dr{destRect.left - origin.x, destRect.top - origin.y, destRect.right - origin.x,
                  destRect.bottom - origin.y};
    bool drew = false;
    RECT changed{};  // canvas pixels, empty: nothing changed
    // Grows the changed area to the bounding box of what it held and r. The box can take in pixels
    // between two clip rectangles that were not written.
    auto add = [&changed](const RECT& r) {
        if (r.right <= r.left || r.bottom <= r.top) return;
        changed = changed.right <= changed.left
                      ? r
                      : RECT{std::min(changed.left, r.left), std::min(changed.top, r.top),
                             std::max(changed.right, r.right), std::max(changed.bottom, r.bottom)};
    };
    // A frame shown 1:1 without a key (every present of the game): copy only what differs from what
    // the canvas holds, so the host is handed only that.
    const bool plainCopy = !fillRaw && !key && src.format == view.format &&
                           srcRect.right - srcRect.left == dr.right - dr.left &&
                           srcRect.bottom - srcRect.top == dr.bottom - dr.top;
    for (const RECT& c : clips) {
        // Intersection of clip rectangle, destination and canvas. With the origin at (100, 50), a
        // clip starting at x = 150 and a destination starting at canvas x = 10, the left edge is
        // max(50, 10, 0) = 50.
        RECT cl{std::max({c.left - origin.x, dr.left, 0}), std::max({c.top - origin.y, dr.top, 0}),
                std::min({c.right - origin.x, dr.right, canvas.width}),
                std::min({c.bottom - origin.y, dr.bottom, canvas.height})};
        if (cl.left >= cl.right || cl.top >= cl.bottom) continue;
        if (plainCopy) {
            // The source start moves by as much as the clip cut off the destination: if dr starts
            // at x = 10 and cl at 50, reading starts 40 pixels into the source rectangle. This
            // holds only because plainCopy rules out scaling.
            const auto* from = reinterpret_cast<const std::uint32_t*>(
                src.At(srcRect.left + cl.left - dr.left, srcRect.top + cl.top - dr.top));
            // Comes back relative to the block just copied, hence the offset by cl when it is
            // added.
            PixelRect part;
            if (CopyChangedPixels(from, static_cast<int>(src.pitch / 4), canvas.Row(cl.top) + cl.left,
                                  canvas.width, cl.right - cl.left, cl.bottom - cl.top, &part))
                add(RECT{cl.left + part.x, cl.top + part.y, cl.left + part.x + part.w,
                         cl.top + part.y + part.h});
        } else if (fillRaw) {
            // The fill value is raw in the primary's format, while the canvas is 32-bit XRGB. It
            // goes through a COLORREF to be converted, so a 5-6-5 value gives the same colour on
            // the canvas.
            FillBlock(view, cl.left, cl.top, cl.right - cl.left, cl.bottom - cl.top,
                      view.RawOf(primary.format.ToColorRef(*fillRaw, nullptr)));
            add(cl);
        } else {
            // The full dr goes in along with the clip, so each piece samples the source at the
            // same scale and position. Passing cl as the destination would squeeze the whole
            // picture into every clip rectangle.
            StretchPixels(view, dr, cl, src, srcRect, key);
            add(cl);
        }
        drew = true;
    }
    // One flush for all clip rectangles together. The area may be empty here, when a plain copy
    // found no pixel that differed.
    if (drew) FlushCanvasPart(changed);
}

// The source colour key asked for by a copy, or DDERR_NOCOLORKEY.
HRESULT KeyOf(const SurfaceImpl& src, bool wanted, KeyRange* key, const KeyRange** use) {
    *use = nullptr;
    // A null *use means copy every pixel. Otherwise *use points at the caller's own KeyRange,
    // which must live as long as the pointer is used.
    if (!wanted) return DD_OK;
    if (!src.hasKey) return DDERR_NOCOLORKEY;
    *key = KeyRange{src.key.low, src.key.high};
    *use = key;
    return DD_OK;
}

// After writing into a full-screen front buffer, the display shows it.
void Shown(SurfaceImpl& d) {
    // Called at the end of each operation that may have changed pixels or colours; for other kinds
    // of surface it costs nothing.
    if (d.kind == SurfaceImpl::Kind::FrontBuffer) d.Show();
}

}  // namespace

SurfaceImpl& DirectDrawSurface7::Get() const {
    if (!impl_) Raise(err::ObjectMissing);
    return *impl_;
}

// The checks all come before the first pixel is written, so a refused copy leaves the destination
// as it was. Their order decides which code is returned when several apply. A null handle on
// either side raises instead of returning a code.
HRESULT DirectDrawSurface7::BltFast(int x, int y, const DirectDrawSurface7& src, const RECT& srcRect,
                                    std::uint32_t flags) const {
    SurfaceImpl& d = Get();
    SurfaceImpl& s = src.Get();
    // The wait flag is accepted but has no effect: a busy surface is refused at once, as nothing
    // here would wait for it to become free.
    if (flags & ~(DDBLTFAST_SRCCOLORKEY | DDBLTFAST_DESTCOLORKEY | DDBLTFAST_WAIT))
        return DDERR_INVALIDPARAMS;
    if (flags & DDBLTFAST_DESTCOLORKEY) return DDERR_UNSUPPORTED;
    if (d.clipper) return DDERR_BLTFASTCANTCLIP;
    if (!s.HasPixels()) return DDERR_UNSUPPORTED;
    const RECT sr = OrWhole(srcRect, s.width, s.height);
    if (!Inside(sr, s.width, s.height)) return DDERR_INVALIDRECT;
    // The size comes from the source alone, so BltFast cannot scale. A source of (8, 0, 24, 16)
    // copied to (100, 20) fills (100, 20, 116, 36).
    const RECT dr{x, y, x + (sr.right - sr.left), y + (sr.bottom - sr.top)};
    if (!Inside(dr, d.width, d.height)) return DDERR_INVALIDRECT;
    if (d.Busy() || s.Busy()) return DDERR_SURFACEBUSY;
    KeyRange key;
    const KeyRange* useKey;
    if (HRESULT hr = KeyOf(s, flags & DDBLTFAST_SRCCOLORKEY, &key, &useKey); hr != DD_OK) return hr;
    // Comes before the format test, because a copy to the screen may convert between formats;
    // between two surfaces the raw values are moved unchanged and the formats must match.
    if (d.kind == SurfaceImpl::Kind::WindowedPrimary) {
        ToScreen(d, dr, s.View(), sr, useKey, nullptr);
        return DD_OK;
    }
    if (!(d.format == s.format)) return DDERR_INVALIDPIXELFORMAT;
    if (Overlap(d, dr, s, sr)) {
        // The copy starts at (0, 0), so its right and bottom edges are also its width and height.
        Scratch c = CopyOut(s, sr);
        CopyPixels(d.View(), x, y, c.view, 0, 0, c.rect.right, c.rect.bottom, useKey);
    } else {
        CopyPixels(d.View(), x, y, s.View(), sr.left, sr.top, sr.right - sr.left, sr.bottom - sr.top, useKey);
    }
    Shown(d);
    return DD_OK;
}

HRESULT DirectDrawSurface7::Blt(const RECT& destRect, const DirectDrawSurface7& src, const RECT& srcRect,
                                std::uint32_t flags) const {
    SurfaceImpl& d = Get();
    SurfaceImpl& s = src.Get();
    if (flags & ~(DDBLT_KEYSRC | DDBLT_WAIT)) return DDERR_INVALIDPARAMS;
    if (!s.HasPixels()) return DDERR_UNSUPPORTED;
    const RECT sr = OrWhole(srcRect, s.width, s.height);
    if (!Inside(sr, s.width, s.height)) return DDERR_INVALIDRECT;
    const RECT dr = OrWhole(destRect, d.width, d.height);
    // Still needed with a clipper, where the inside test is skipped: an inverted or empty
    // destination would otherwise get through.
    if (dr.left >= dr.right || dr.top >= dr.bottom) return DDERR_INVALIDRECT;
    // Without a clipper the destination must be wholly inside; with one it is cut to it.
    if (!d.clipper && !Inside(dr, d.width, d.height)) return DDERR_INVALIDRECT;
    if (d.Busy() || s.Busy()) return DDERR_SURFACEBUSY;
    KeyRange key;
    const KeyRange* useKey;
    if (HRESULT hr = KeyOf(s, flags & DDBLT_KEYSRC, &key, &useKey); hr != DD_OK) return hr;
    if (d.kind == SurfaceImpl::Kind::WindowedPrimary) {
        ToScreen(d, dr, s.View(), sr, useKey, nullptr);
        return DD_OK;
    }
    if (!(d.format == s.format)) return DDERR_INVALIDPIXELFORMAT;
    // Off the screen, a clipper only lifts the inside rule. Its clip list is not consulted, and
    // the cut is at the surface's own edges.
    const RECT clip = d.Bounds();
    if (Overlap(d, dr, s, sr)) {
        Scratch c = CopyOut(s, sr);
        StretchPixels(d.View(), dr, clip, c.view, c.rect, useKey);
    } else {
        StretchPixels(d.View(), dr, clip, s.View(), sr, useKey);
    }
    Shown(d);
    return DD_OK;
}

HRESULT DirectDrawSurface7::BltColorFill(const RECT& rect, std::uint32_t fillValue) const {
    SurfaceImpl& d = Get();
    const RECT r = OrWhole(rect, d.width, d.height);
    if (r.left >= r.right || r.top >= r.bottom) return DDERR_INVALIDRECT;
    if (!d.clipper && !Inside(r, d.width, d.height)) return DDERR_INVALIDRECT;
    if (d.Busy()) return DDERR_SURFACEBUSY;
    // Bits the format cannot hold are dropped first, so the low bits decide the colour on narrow
    // surfaces.
    const std::uint32_t raw = fillValue & d.format.ValueMask();
    if (d.kind == SurfaceImpl::Kind::WindowedPrimary) {
        // The empty view and rectangle stand for no source. A non-null fill value makes ToScreen
        // take its fill branch, which reads neither.
        ToScreen(d, r, PixelView{}, RECT{}, nullptr, &raw);
        return DD_OK;
    }
    // Changes nothing without a clipper, since the rectangle was found to be inside. With one, a
    // fill wholly off the surface draws nothing and still succeeds.
    const RECT c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, d.width),
                 std::min(r.bottom, d.height)};
    if (c.left < c.right && c.top < c.bottom)
        FillBlock(d.View(), c.left, c.top, c.right - c.left, c.bottom - c.top, raw);
    Shown(d);
    return DD_OK;
}

void DirectDrawSurface7::Flip(const DirectDrawSurface7& target, std::uint32_t) const {
    SurfaceImpl& f = Get();
    if (f.kind != SurfaceImpl::Kind::FrontBuffer || f.chain.empty()) Fail(DDERR_NOTFLIPPABLE, "Flip");
    if (target && std::find(f.chain.begin(), f.chain.end(), target.impl_) == f.chain.end())
        Fail(DDERR_INVALIDPARAMS, "Flip");
    if (f.Busy()) Fail(DDERR_SURFACEBUSY, "Flip");
    // Each buffer in the chain has to be free, because the swaps below replace the pixels of all
    // of them, not just of the first two.
    for (const auto& b : f.chain)
        if (b->Busy()) Fail(DDERR_SURFACEBUSY, "Flip");
    // The display takes the next buffer at the vertical blank.
    TheHost().WaitForVerticalBlank();
    // Only the stores move, so handles keep their roles: the front handle stays the front. Pixels
    // A in front with B and C behind become B, C, A: this swap gives B, A, C and the loop carries
    // A to the end. Pitch and size stay behind, so the buffers must share them.
    std::swap(f.store, f.chain.front()->store);
    for (std::size_t i = 1; i < f.chain.size(); ++i)
        std::swap(f.chain[i - 1]->store, f.chain[i]->store);
    f.Show();
}

DirectDrawSurface7 DirectDrawSurface7::GetAttachedSurface(const DDSCAPS2& caps) const {
    SurfaceImpl& s = Get();
    if (caps.caps & (DDSCAPS_BACKBUFFER | DDSCAPS_FLIP)) {
        if (s.kind == SurfaceImpl::Kind::FrontBuffer && !s.chain.empty())
            return DirectDrawSurface7(s.chain.front());
        if (s.kind == SurfaceImpl::Kind::BackBuffer && s.owner) {
            // The next buffer of the chain after this one.
            if (auto front = s.owner->primary.lock()) {
                // Back buffers hold no link to their neighbours, so the position is searched for
                // in the front buffer's chain. The last one has no successor and ends in
                // DDERR_NOTFOUND. Writing i + 1 < size also keeps an empty chain from wrapping
                // around.
                for (std::size_t i = 0; i + 1 < front->chain.size(); ++i)
                    if (front->chain[i].get() == &s) return DirectDrawSurface7(front->chain[i + 1]);
            }
        }
    }
    Fail(DDERR_NOTFOUND, "GetAttachedSurface");
}

void DirectDrawSurface7::GetSurfaceDesc(DDSURFACEDESC2& desc) const {
    SurfaceImpl& s = Get();
    desc = DDSURFACEDESC2{};
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | (s.HasPixels() ? DDSD_PITCH : 0) |
                 (s.hasKey ? DDSD_CKSRCBLT : 0);
    desc.width = s.width;
    desc.height = s.height;
    desc.pitch = static_cast<std::int32_t>(s.pitch);
    desc.backBufferCount = static_cast<std::int32_t>(s.chain.size());
    desc.pixelFormat.flags = s.format.IsPalettised() ? DDPF_PALETTEINDEXED8 : DDPF_RGB;
    desc.pixelFormat.rgbBitCount = static_cast<std::uint32_t>(s.format.Bits());
    desc.pixelFormat.redMask = s.format.RedMask();
    desc.pixelFormat.greenMask = s.format.GreenMask();
    desc.pixelFormat.blueMask = s.format.BlueMask();
    // The palette bit is worked out from the present attachment, not stored, so it follows
    // SetPalette.
    desc.caps.caps = s.caps | (s.palette ? DDSCAPS_PALETTE : 0);
    desc.srcColorKey = s.key;
}

void DirectDrawSurface7::SetColorKey(std::uint32_t flags, const DDCOLORKEY& key) const {
    SurfaceImpl& s = Get();
    if (!(flags & DDCKEY_SRCBLT)) Fail(DDERR_UNSUPPORTED, "SetColorKey");
    const std::uint32_t mask = s.format.ValueMask();
    // Masked like the pixel values written by fills and SetLockedPixel, so stray high bits cannot
    // keep the key from matching.
    s.key = DDCOLORKEY{key.low & mask, key.high & mask};
    // A reversed range shrinks to the single value low: low = 5 with high = 0 keys exactly 5.
    if (s.key.high < s.key.low) s.key.high = s.key.low;
    s.hasKey = true;
}

void DirectDrawSurface7::GetColorKey(std::uint32_t flags, DDCOLORKEY& key) const {
    SurfaceImpl& s = Get();
    if (!(flags & DDCKEY_SRCBLT)) Fail(DDERR_UNSUPPORTED, "GetColorKey");
    if (!s.hasKey) Fail(DDERR_NOCOLORKEY, "GetColorKey");
    key = s.key;
}

void DirectDrawSurface7::Lock(const RECT& rect, DDSURFACEDESC2& desc, std::uint32_t, std::int32_t) const {
    SurfaceImpl& s = Get();
    if (!s.HasPixels()) Fail(DDERR_UNSUPPORTED, "Lock");
    // The rectangle is only checked. It does not limit which pixels can be reached while the lock
    // is held, and Unlock ignores its own.
    if (!IsZero(rect) && !Inside(rect, s.width, s.height)) Fail(DDERR_INVALIDRECT, "Lock");
    if (s.dc) Fail(DDERR_SURFACEBUSY, "Lock");
    // Locks are counted, so each Lock needs its own Unlock before blits and GetDC are accepted
    // again. The failures above come first and leave the count unchanged.
    ++s.locks;
    GetSurfaceDesc(desc);
}

void DirectDrawSurface7::Unlock(const RECT&) const {
    SurfaceImpl& s = Get();
    if (s.locks == 0) Fail(DDERR_NOTLOCKED, "Unlock");
    --s.locks;
    // A front buffer is shown after each Unlock, since SetLockedPixel itself does not update the
    // display.
    Shown(s);
}

std::uint32_t DirectDrawSurface7::GetLockedPixel(int x, int y) const {
    SurfaceImpl& s = Get();
    if (s.locks == 0) Fail(DDERR_NOTLOCKED, "GetLockedPixel");
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) Fail(DDERR_INVALIDPARAMS, "GetLockedPixel");
    return s.View().Raw(x, y);
}

void DirectDrawSurface7::SetLockedPixel(int x, int y, std::uint32_t value) const {
    SurfaceImpl& s = Get();
    if (s.locks == 0) Fail(DDERR_NOTLOCKED, "SetLockedPixel");
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) Fail(DDERR_INVALIDPARAMS, "SetLockedPixel");
    s.View().SetRaw(x, y, value & s.format.ValueMask());
}

HDC DirectDrawSurface7::GetDC() const {
    SurfaceImpl& s = Get();
    if (!s.HasPixels()) Fail(DDERR_UNSUPPORTED, "GetDC");
    if (s.dc) Fail(DDERR_DCALREADYCREATED, "GetDC");
    // A device context and a lock exclude each other: Lock refuses while dc is set, and this
    // refuses while a lock is held.
    if (s.locks) Fail(DDERR_SURFACEBUSY, "GetDC");
    s.dc = CreateTargetDC(impl_);
    return s.dc;
}

void DirectDrawSurface7::ReleaseDC(HDC hdc) const {
    SurfaceImpl& s = Get();
    // Only the context this surface handed out is taken back, so a wrong or repeated release fails
    // without deleting anything.
    if (s.dc == 0 || hdc != s.dc) Fail(DDERR_NODC, "ReleaseDC");
    DeleteDC(s.dc);
    s.dc = 0;
    // Whatever was drawn through the context reaches the display only now.
    Shown(s);
}

void DirectDrawSurface7::SetClipper(const DirectDrawClipper& clipper) const {
    Get().clipper = clipper.Impl();
}
DirectDrawClipper DirectDrawSurface7::GetClipper() const {
    SurfaceImpl& s = Get();
    if (!s.clipper) Fail(DDERR_NOTFOUND, "GetClipper");
    return DirectDrawClipper(s.clipper);
}

void DirectDrawSurface7::SetPalette(const DirectDrawPalette& palette) const {
    SurfaceImpl& s = Get();
    if (!s.format.IsPalettised()) Fail(DDERR_NOTPALETTIZED, "SetPalette");
    s.palette = palette.Impl();
    // The surface owns the palette and the palette points back weakly, so the two do not keep each
    // other alive.
    if (s.palette && s.kind == SurfaceImpl::Kind::FrontBuffer) s.palette->shownBy = impl_;
    // New colours change the look of a front buffer without touching its pixels, so it is shown
    // again.
    Shown(s);
}
DirectDrawPalette DirectDrawSurface7::GetPalette() const {
    SurfaceImpl& s = Get();
    if (!s.palette) Fail(DDERR_NOTFOUND, "GetPalette");
    return DirectDrawPalette(s.palette);
}

void DirectDrawSurface7::SetForeColor(std::int32_t color) const {
    Get().foreColor = static_cast<COLORREF>(color) & 0xFFFFFF;
}

void DirectDrawSurface7::SetFont(const Font& font) const {
    Get().font = font;
}

void DirectDrawSurface7::DrawText(int x, int y, const std::string& text, std::int16_t useLastPosition) const {
    SurfaceImpl& s = Get();
    if (!s.HasPixels()) Fail(DDERR_UNSUPPORTED, "DrawText");
    if (s.Busy()) Fail(DDERR_SURFACEBUSY, "DrawText");
    // Replaces both coordinates, so the x and y passed in are ignored. Before any text has been
    // drawn the position is (0, 0).
    if (useLastPosition) x = s.textEndX, y = s.textEndY;
    const int advance = TextRenderer::Draw(s.View(), x, y, text, s.foreColor, s.font);
    // Stored for plain calls too, so any text can be continued. The end lies on the same y, as a
    // text never moves down a line.
    s.textEndX = x + advance;
    s.textEndY = y;
    Shown(s);
}

void DirectDrawSurface7::DrawLine(int x1, int y1, int x2, int y2) const {
    SurfaceImpl& s = Get();
    if (!s.HasPixels()) Fail(DDERR_UNSUPPORTED, "DrawLine");
    if (s.Busy()) Fail(DDERR_SURFACEBUSY, "DrawLine");
    const PixelView v = s.View();
    const std::uint32_t raw = v.RawOf(s.foreColor);
    // Widened before subtracting, as the difference of two 32-bit ends can need 33 bits.
    const std::int64_t dx = static_cast<std::int64_t>(x2) - x1, dy = static_cast<std::int64_t>(y2) - y1;
    // The longer axis moves one pixel per step, which leaves no gaps along the line.
    const std::int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    if (n == 0) return;  // the end point is never drawn, so nothing is
    // Step i is at (x1 + dx*i/n, y1 + dy*i/n), rounded; only the steps that can fall inside the
    // surface are visited, however far away the ends lie.
    double lo = 0, hi = static_cast<double>(n);
    // Narrows lo and hi to the steps where one coordinate lies between -1 and size. The extra
    // pixel allows for rounding. From x1 = -10 with dx = 20, n = 20 and width 5, a = 9 and b = 15,
    // while the visible steps are 10 to 14.
    auto limit = [&](double start, double delta, double size) {
        if (delta == 0) {
            // The coordinate never changes, so the line is either always or never in range on this
            // axis. Setting hi to -1 puts it below lo, which ends the drawing.
            if (start < -1 || start > size) hi = -1;
            return;
        }
        double a = (-1 - start) * n / delta, b = (size - start) * n / delta;
        // A line running towards smaller coordinates meets the far edge first, so its limits come
        // out reversed.
        if (a > b) std::swap(a, b);
        lo = std::max(lo, a);
        hi = std::min(hi, b);
    };
    limit(x1, static_cast<double>(dx), v.width);
    limit(y1, static_cast<double>(dy), v.height);
    if (hi < lo) return;
    // One step more on each side makes up for inexact doubles; the pixel test in the loop has the
    // last word. Stopping at n - 1 leaves out the end point.
    const std::int64_t first = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(lo)) - 1);
    const std::int64_t last = std::min<std::int64_t>(n - 1, static_cast<std::int64_t>(std::ceil(hi)) + 1);
    auto step = [n](std::int64_t start, std::int64_t delta, std::int64_t i) {
        // 128 bits: the product of two 33-bit spans does not fit in 64.
        const __int128 num = static_cast<__int128>(2 * delta) * i + (delta >= 0 ? n : -n);
        // Adding n with the sign of delta before dividing by 2n rounds to nearest, halves away
        // from zero, because integer division truncates. From (0, 0) to (4, 2), n is 4 and y goes
        // (0 + 4) / 8 = 0, 8 / 8 = 1, 12 / 8 = 1, 16 / 8 = 2.
        return start + static_cast<std::int64_t>(num / (2 * static_cast<__int128>(n)));
    };
    bool drew = false;
    for (std::int64_t i = first; i <= last; ++i) {
        const std::int64_t px = step(x1, dx, i), py = step(y1, dy, i);
        if (px >= 0 && py >= 0 && px < v.width && py < v.height) {
            v.SetRaw(static_cast<int>(px), static_cast<int>(py), raw);
            drew = true;
        }
    }
    // A line that missed the surface changed nothing, so the display is left alone.
    if (drew) Shown(s);
}

PixelView DirectDrawSurface7::View() const {
    return Get().View();
}

}  // namespace plat
