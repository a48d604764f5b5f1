// The root object, the DirectDraw object, clippers and palettes.
#include <algorithm>
#include <new>

#include "platform/ddraw/Internal.h"
#include "platform/host/Host.h"

namespace plat {
namespace ddraw {
namespace {

// Video memory is only bookkeeping: these two counters decide whether a surface is granted, while
// its pixels sit in ordinary memory. SurfaceImpl's destructor gives the bytes back.
std::size_t g_videoTotal = 64u << 20;
std::size_t g_videoUsed = 0;
// The one DirectDraw object in exclusive mode. Weak, so that holding the mode does not keep the
// object alive.
std::weak_ptr<DrawImpl> g_exclusiveOwner;

constexpr int kMaxSurfaceSide = 16384;
// Needed besides the side limit: 16384 x 16384 at 32 bits would be 1 GiB. 8192 x 8192 at 32 bits
// is exactly 256 MiB and still passes.
constexpr std::size_t kMaxSurfaceBytes = 256u << 20;

// Pixel format of a surface description, or none (DDERR_INVALIDPIXELFORMAT).
bool FormatOf(const DDPIXELFORMAT& pf, PixelFormat* out) {
    // The palettised flag is looked at first and wins when DDPF_RGB is set too.
    if (pf.flags & DDPF_PALETTEINDEXED8) {
        if (pf.rgbBitCount != 8) return false;
        *out = PixelFormat::Palettised8();
        return true;
    }
    if (!(pf.flags & DDPF_RGB)) return false;
    const int bits = static_cast<int>(pf.rgbBitCount);
    if (bits != 16 && bits != 24 && bits != 32) return false;
    const PixelFormat f = PixelFormat::Direct(bits, pf.redMask, pf.greenMask, pf.blueMask);
    const std::uint32_t all = f.ValueMask();
    const std::uint32_t r = pf.redMask, g = pf.greenMask, b = pf.blueMask;
    // Each channel needs a mask, no two may share a bit, and none may reach outside the pixel's
    // value. 0xF800, 0x07E0 and 0x001F pass at 16 bits; overlapping masks would make a raw value
    // ambiguous.
    if (!r || !g || !b || (r & g) || (r & b) || (g & b) || ((r | g | b) & ~all)) return false;
    *out = f;
    return true;
}

// Storage for a w x h surface; sets pitch. Raises DDERR_OUTOFMEMORY.
void Allocate(SurfaceImpl& s, int w, int h, const PixelFormat& format) {
    s.width = w;
    s.height = h;
    s.format = format;
    // Rows are rounded up to a multiple of 4 bytes: 3 pixels of 24 bits take 9 bytes and get a
    // pitch of 12. This also makes the division by 4 for the store exact.
    s.pitch = ((static_cast<std::ptrdiff_t>(w) * format.BytesPerPixel() + 3) / 4) * 4;
    const std::size_t bytes = static_cast<std::size_t>(s.pitch) * h;
    if (bytes > kMaxSurfaceBytes) Fail(DDERR_OUTOFMEMORY, "CreateSurface");
    try {
        // The pixels start as zero.
        s.store.assign(bytes / 4, 0);
    } catch (const std::bad_alloc&) {
        Fail(DDERR_OUTOFMEMORY, "CreateSurface");
    }
}

// Takes video memory for a surface, or says there is not enough.
bool TakeVideoMemory(SurfaceImpl& s) {
    // Uses the pitch and height that Allocate sets, so Allocate has to run first.
    const std::size_t bytes = static_cast<std::size_t>(s.pitch) * s.height;
    // The first test keeps the unsigned subtraction from wrapping when the total was lowered below
    // what is in use. A refusal changes nothing.
    if (g_videoUsed > g_videoTotal || bytes > g_videoTotal - g_videoUsed) return false;
    g_videoUsed += bytes;
    s.videoBytes = bytes;
    return true;
}

}  // namespace

// Never returns. Callers rely on that and go on without a check of their own.
void Fail(HRESULT hr, const char* what) {
    throw VbError(hr, std::string("DirectDraw: ") + what + " failed");
}

// Surfaces are given the same state as their owner, so the exclusive and mode flags are cleared in
// it before the desktop is shown.
DrawImpl::~DrawImpl() {
    if (state->exclusive) {
        state->exclusive = false;
        g_exclusiveOwner.reset();
    }
    if (state->modeSet) {
        state->modeSet = false;
        state->ShowDesktop();
    }
}

void DeviceState::ShowDesktop() const {
    // Can be reached from a destructor, when the host or the window may already be gone; then
    // there is nothing to repaint.
    if (!HasHost() || cooperativeWindow == 0 || !IsWindow(cooperativeWindow)) return;
    // Marking the canvas dirty makes the flush present the window's picture again, over whatever
    // full-screen mode left on the display.
    CanvasOf(TopLevelOf(cooperativeWindow)).dirty = true;
    FlushCanvas();
}

}  // namespace ddraw

using namespace ddraw;

// ---- clipper ----

ClipperImpl& DirectDrawClipper::Get() const {
    if (!impl_) Raise(err::ObjectMissing);
    return *impl_;
}
void DirectDrawClipper::SetHWnd(HWND hWnd) const {
    ClipperImpl& c = Get();
    // 0 is accepted and detaches the window; GetClipList then raises DDERR_NOCLIPLIST.
    if (hWnd != 0 && !IsWindow(hWnd)) Fail(DDERR_NOHWND, "SetHWnd");
    c.window = hWnd;
}
HWND DirectDrawClipper::GetHWnd() const {
    return Get().window;
}
std::vector<RECT> DirectDrawClipper::GetClipList() const {
    ClipperImpl& c = Get();
    if (c.window == 0) Fail(DDERR_NOCLIPLIST, "GetClipList");
    // A window destroyed after SetHWnd counts as showing nothing, not as an error.
    if (!IsWindow(c.window)) return {};
    std::vector<RECT> rects = VisibleClientRects(c.window);
    // An all-zero rectangle is how an empty visible area is told.
    rects.erase(std::remove_if(rects.begin(), rects.end(),
                               [](const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }),
                rects.end());
    return rects;
}

// ---- palette ----

PaletteImpl& DirectDrawPalette::Get() const {
    if (!impl_) Raise(err::ObjectMissing);
    return *impl_;
}
void DirectDrawPalette::GetEntries(int start, std::span<PALETTEENTRY> out) const {
    PaletteImpl& p = Get();
    // The sign is tested first because the sum is unsigned. Start 250 with 6 entries reaches 256
    // and passes; 7 entries are refused before anything is copied.
    if (start < 0 || start + out.size() > 256) Fail(DDERR_INVALIDPARAMS, "GetEntries");
    std::copy_n(p.entries.begin() + start, out.size(), out.begin());
}
void DirectDrawPalette::SetEntries(int start, std::span<const PALETTEENTRY> entries) const {
    PaletteImpl& p = Get();
    if (start < 0 || start + entries.size() > 256) Fail(DDERR_INVALIDPARAMS, "SetEntries");
    std::copy(entries.begin(), entries.end(), p.entries.begin() + start);
    // A palette on the display changes the picture at once.
    if (auto front = p.shownBy.lock(); front && front->palette == impl_) front->Show();
}

// ---- DirectDraw ----

DrawImpl& DirectDraw7::Get() const {
    if (!impl_) Raise(err::ObjectMissing);
    return *impl_;
}

void DirectDraw7::SetCooperativeLevel(HWND hWnd, std::uint32_t flags) const {
    DeviceState& d = *Get().state;
    const bool full = flags & DDSCL_FULLSCREEN, excl = flags & DDSCL_EXCLUSIVE, normal = flags & DDSCL_NORMAL;
    // Two combinations pass: full screen together with exclusive (0x11), or normal alone (0x8).
    // DDSCL_ALLOWREBOOT is ignored.
    if (full != excl || (normal && excl) || (!normal && !excl))
        Fail(DDERR_INVALIDPARAMS, "SetCooperativeLevel");
    if (hWnd != 0 && !IsWindow(hWnd)) Fail(DDERR_NOHWND, "SetCooperativeLevel");
    if (excl) {
        if (hWnd == 0) Fail(DDERR_NOHWND, "SetCooperativeLevel");
        auto owner = g_exclusiveOwner.lock();
        // The present owner may ask again, for instance with another window; only a different
        // living object is refused. All the checks come before the first change, so a failed call
        // leaves the level as it was.
        if (owner && owner != impl_) Fail(DDERR_EXCLUSIVEMODEALREADYSET, "SetCooperativeLevel");
        g_exclusiveOwner = impl_;
    } else if (d.exclusive && g_exclusiveOwner.lock() == impl_) {
        g_exclusiveOwner.reset();
    }
    d.cooperativeSet = true;
    d.exclusive = excl;
    d.cooperativeWindow = hWnd;
}

// Makes one of three kinds: the windowed primary, which has no pixels of its own; a full-screen
// front buffer with up to three back buffers; or a plain off-screen surface. A failure part of the
// way frees what was built, and the surface destructors return its video memory.
DirectDrawSurface7 DirectDraw7::CreateSurface(const DDSURFACEDESC2& desc) const {
    DeviceState& d = *Get().state;
    if (!d.cooperativeSet) Fail(DDERR_NOCOOPERATIVELEVELSET, "CreateSurface");
    // Fields count only when their flag is set, so caps without DDSD_CAPS are taken as none.
    const std::uint32_t caps = (desc.flags & DDSD_CAPS) ? desc.caps.caps : 0;
    auto s = std::make_shared<SurfaceImpl>();
    s->owner = impl_->state;

    if (caps & DDSCAPS_PRIMARYSURFACE) {
        // The state refers to the primary weakly: once its last handle is released, a new one can
        // be made.
        if (!d.primary.expired()) Fail(DDERR_PRIMARYSURFACEALREADYEXISTS, "CreateSurface");
        if (!d.exclusive) {
            if (caps & (DDSCAPS_FLIP | DDSCAPS_COMPLEX)) Fail(DDERR_NOEXCLUSIVEMODE, "CreateSurface");
            // Neither Allocate nor TakeVideoMemory is called here, so this surface costs no video
            // memory although its caps name it.
            s->kind = SurfaceImpl::Kind::WindowedPrimary;
            s->width = d.screenWidth;
            s->height = d.screenHeight;
            s->format = d.desktopFormat;
            s->caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY;
            d.primary = s;
            return DirectDrawSurface7(s);
        }
        // Full screen: a front buffer of the display mode, and its back buffers when it flips.
        int backs = 0;
        if (caps & DDSCAPS_FLIP) {
            if (!(caps & DDSCAPS_COMPLEX) || !(desc.flags & DDSD_BACKBUFFERCOUNT) ||
                desc.backBufferCount < 1 || desc.backBufferCount > 3)
                Fail(DDERR_INVALIDPARAMS, "CreateSurface");
            backs = desc.backBufferCount;
        }
        // The size comes from the display mode, or from the screen when no mode is set; width and
        // height in the description are not read for a primary.
        const int w = d.modeSet ? d.modeWidth : d.screenWidth, h = d.modeSet ? d.modeHeight : d.screenHeight;
        s->kind = SurfaceImpl::Kind::FrontBuffer;
        Allocate(*s, w, h, d.SurfaceFormat());
        if (!TakeVideoMemory(*s)) Fail(DDERR_OUTOFVIDEOMEMORY, "CreateSurface");
        s->caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_VIDEOMEMORY |
                  (backs ? DDSCAPS_FLIP | DDSCAPS_COMPLEX : 0);
        for (int i = 0; i < backs; ++i) {
            auto b = std::make_shared<SurfaceImpl>();
            b->owner = impl_->state;
            b->kind = SurfaceImpl::Kind::BackBuffer;
            Allocate(*b, w, h, s->format);
            if (!TakeVideoMemory(*b)) Fail(DDERR_OUTOFVIDEOMEMORY, "CreateSurface");
            b->caps = DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY;
            // The front buffer owns its back buffers, so they live at least as long as it does.
            s->chain.push_back(std::move(b));
        }
        // Recorded only once the whole chain exists, so a failed attempt does not block the next
        // one.
        d.primary = s;
        s->Show();
        return DirectDrawSurface7(s);
    }

    if ((desc.flags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) || desc.width <= 0 ||
        desc.height <= 0)
        Fail(DDERR_INVALIDPARAMS, "CreateSurface");
    if (desc.width > kMaxSurfaceSide || desc.height > kMaxSurfaceSide)
        Fail(DDERR_OUTOFMEMORY, "CreateSurface");
    if ((caps & DDSCAPS_VIDEOMEMORY) && (caps & DDSCAPS_SYSTEMMEMORY))
        Fail(DDERR_INVALIDPARAMS, "CreateSurface");
    // Without a pixel format in the description, the surface gets the current display format.
    PixelFormat format = d.SurfaceFormat();
    if ((desc.flags & DDSD_PIXELFORMAT) && !FormatOf(desc.pixelFormat, &format))
        Fail(DDERR_INVALIDPIXELFORMAT, "CreateSurface");
    s->kind = SurfaceImpl::Kind::Plain;
    Allocate(*s, desc.width, desc.height, format);
    bool video = false;
    if (caps & DDSCAPS_VIDEOMEMORY) {
        // Video memory asked for by name is a demand and fails when short; with no preference the
        // surface falls back to system memory. The caps report which one it became.
        if (!TakeVideoMemory(*s)) Fail(DDERR_OUTOFVIDEOMEMORY, "CreateSurface");
        video = true;
    } else if (!(caps & DDSCAPS_SYSTEMMEMORY)) {
        video = TakeVideoMemory(*s);  // no preference: video memory while it lasts
    }
    s->caps = DDSCAPS_OFFSCREENPLAIN | (video ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
    if (desc.flags & DDSD_CKSRCBLT) {
        s->hasKey = true;
        // Masked to the bits a pixel of this format can hold, because blits compare the key with
        // raw pixel values.
        s->key =
            DDCOLORKEY{desc.srcColorKey.low & format.ValueMask(), desc.srcColorKey.high & format.ValueMask()};
    }
    return DirectDrawSurface7(s);
}

DirectDrawClipper DirectDraw7::CreateClipper(std::uint32_t flags) const {
    Get();
    if (flags != 0) Fail(DDERR_INVALIDPARAMS, "CreateClipper");
    return DirectDrawClipper(std::make_shared<ClipperImpl>());
}

DirectDrawPalette DirectDraw7::CreatePalette(std::uint32_t flags,
                                             std::span<const PALETTEENTRY> entries) const {
    Get();
    if (!(flags & DDPCAPS_8BIT) || entries.size() != 256) Fail(DDERR_INVALIDPARAMS, "CreatePalette");
    auto p = std::make_shared<PaletteImpl>();
    std::copy(entries.begin(), entries.end(), p->entries.begin());
    return DirectDrawPalette(p);
}

DirectDrawPalette DirectDraw7::LoadPaletteFromBitmap(const std::string& fileName) const {
    // Checked before the file is read, so a null handle raises its own error even when the file is
    // missing too.
    Get();
    const Palette256 entries = LoadBmpPalette(fileName);
    return CreatePalette(DDPCAPS_8BIT, entries);
}

// Only records the mode; surfaces created afterwards and GetDisplayMode go by it. The refresh rate
// is ignored.
void DirectDraw7::SetDisplayMode(int width, int height, int bitsPerPixel, int, std::uint32_t flags) const {
    DeviceState& d = *Get().state;
    if (!d.exclusive) Fail(DDERR_NOEXCLUSIVEMODE, "SetDisplayMode");
    if (flags != 0 || width <= 0 || height <= 0 || width > 4096 || height > 4096 ||
        (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32))
        Fail(DDERR_INVALIDMODE, "SetDisplayMode");
    d.modeSet = true;
    d.modeWidth = width;
    d.modeHeight = height;
    // A 16-bit mode keeps the desktop's 16-bit layout when it has one.
    d.modeFormat = (bitsPerPixel == 16 && d.desktopFormat.Bits() == 16) ? d.desktopFormat
                                                                        : PixelFormat::ForDepth(bitsPerPixel);
}

void DirectDraw7::RestoreDisplayMode() const {
    DeviceState& d = *Get().state;
    if (!d.modeSet) return;
    d.modeSet = false;
    d.ShowDesktop();
}

void DirectDraw7::FlipToGDISurface() const {
    DeviceState& d = *Get().state;
    // The display mode stays set, unlike in RestoreDisplayMode; outside exclusive mode this does
    // nothing.
    if (d.exclusive) d.ShowDesktop();
}

void DirectDraw7::GetDisplayMode(DDSURFACEDESC2& desc) const {
    DeviceState& d = *Get().state;
    const PixelFormat f = d.SurfaceFormat();
    // Everything the caller had in the description is discarded.
    desc = DDSURFACEDESC2{};
    desc.flags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc.width = d.modeSet ? d.modeWidth : d.screenWidth;
    desc.height = d.modeSet ? d.modeHeight : d.screenHeight;
    // The packed row, without the rounding Allocate does: 1366 pixels at 24 bits give 4098 here,
    // while a surface that wide has a pitch of 4100.
    desc.pitch = desc.width * f.BytesPerPixel();
    desc.pixelFormat.flags = f.IsPalettised() ? DDPF_PALETTEINDEXED8 : DDPF_RGB;
    desc.pixelFormat.rgbBitCount = static_cast<std::uint32_t>(f.Bits());
    desc.pixelFormat.redMask = f.RedMask();
    desc.pixelFormat.greenMask = f.GreenMask();
    desc.pixelFormat.blueMask = f.BlueMask();
}

HRESULT DirectDraw7::WaitForVerticalBlank(std::uint32_t flags, std::int32_t) const {
    Get();
    // The blank begins and ends at the same software boundary: waiting for either waits for it.
    if (flags == DDWAITVB_BLOCKBEGIN || flags == DDWAITVB_BLOCKEND) {
        TheHost().WaitForVerticalBlank();
        return DD_OK;
    }
    // The flags are compared whole, so a combination such as begin and end together is invalid.
    return flags == DDWAITVB_BLOCKBEGINEVENT ? DDERR_UNSUPPORTED : DDERR_INVALIDPARAMS;
}

void DirectDraw7::GetCaps(DDCAPS& hardware, DDCAPS& emulation) const {
    Get();
    // Our surfaces are all "emulated" memory of any width, so both sets of capabilities agree.
    hardware = DDCAPS{};
    hardware.caps2 = DDCAPS2_WIDESURFACES;
    // The counters may be wider than 32 bits, so larger sizes are reported as the highest 32-bit
    // value.
    hardware.videoMemoryTotal = static_cast<std::uint32_t>(std::min<std::size_t>(g_videoTotal, 0xFFFFFFFFu));
    hardware.videoMemoryFree =
        static_cast<std::uint32_t>(std::min<std::size_t>(VideoMemoryFree(), 0xFFFFFFFFu));
    emulation = DDCAPS{};
    // The video memory fields stay zero here; only the hardware set reports them.
    emulation.caps2 = DDCAPS2_WIDESURFACES;
}

// ---- root ----

RootImpl& DirectX7::Get() const {
    if (!impl_) Raise(err::ObjectMissing);
    return *impl_;
}

DirectX7 DirectX7::Create() {
    DirectX7 root;
    root.impl_ = std::make_shared<RootImpl>();
    return root;
}

DirectDraw7 DirectX7::DirectDrawCreate(const std::string& guid) const {
    Get();
    if (!guid.empty()) Fail(DDERR_INVALIDDIRECTDRAWGUID, "DirectDrawCreate");
    // The screen's size and format are read once, here, and copied into the new object's state.
    const DisplayInfo display = TheHost().Display();
    auto d = std::make_shared<DrawImpl>();
    d->state->desktopFormat = PixelFormat::FromDisplay(display);
    d->state->screenWidth = display.screenWidth;
    d->state->screenHeight = display.screenHeight;
    return DirectDraw7(d);
}

std::int32_t DirectX7::TickCount() const {
    Get();
    // Signed, so from 2147483648 ms (about 24.9 days) on the result is negative; take differences,
    // not comparisons.
    return static_cast<std::int32_t>(TheHost().TickCount());
}

// Surfaces that exist keep their memory even when the new total is smaller; further requests are
// refused until enough is released.
void SetVideoMemorySize(std::size_t bytes) {
    g_videoTotal = bytes;
}
std::size_t VideoMemoryFree() {
    // With 70 MiB in use and a total of 64 MiB this gives 0, where a plain subtraction would wrap.
    return g_videoUsed >= g_videoTotal ? 0 : g_videoTotal - g_videoUsed;
}

namespace ddraw {
SurfaceImpl::~SurfaceImpl() {
    // The min keeps the unsigned counter from wrapping below zero.
    g_videoUsed -= std::min(videoBytes, g_videoUsed);
}
}  // namespace ddraw

}  // namespace plat
