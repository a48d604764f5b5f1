/*
 * Keeps a form's own drawing in a back bitmap and composes it with the form's controls onto the
 * canvas of its window. Load makes the window and bitmap and attaches the controls; Destroy undoes
 * that but keeps the list of controls, so the form can load again. Drawing goes into the bitmap
 * through ClientView or hDC, and RepaintAll then carries it to the canvas.
 */
#include "platform/toolkit/Form.h"

#include <algorithm>

#include "platform/host/Host.h"
#include "platform/runtime/System.h"
#include "platform/toolkit/Paint.h"
#include "platform/toolkit/Twips.h"

namespace plat {
namespace {

// Rectangles that merely touch, such as 0..10 and 10..20, share no pixel and give the all-zero
// rectangle, so Overlaps need test the width alone.
RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) return RECT{};
    return r;
}
bool Overlaps(const RECT& a, const RECT& b) {
    return Intersect(a, b).Width() > 0;
}
bool Inside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

Form::Form(int widthTwips, int heightTwips) : widthTwips_(widthTwips), heightTwips_(heightTwips) {
    font_ = kFormFont;
}

// Forms live as long as the program; their windows go with Unload.
Form::~Form() = default;

int Form::ClientWidth() const {
    // 6250 twips round to 417 pixels; less 3 of frame on either side the client is 411 wide. A
    // size smaller than the frame gives 0.
    return std::max(0, TwipsToPixels(widthTwips_) - kFormFrame.left - kFormFrame.right);
}
int Form::ClientHeight() const {
    return std::max(0, TwipsToPixels(heightTwips_) - kFormFrame.top - kFormFrame.bottom);
}

// The form keeps a bare pointer and does not own the control, which must stay alive as long as the
// form uses it. Before Load the control is just listed; Load attaches it.
void Form::AddControl(Control& control) {
    controls_.push_back(&control);
    control.TakeFormFont(font_);
    if (loaded_) {
        control.Attach(this);
        RepaintAll();
    }
}

void Form::Load() {
    if (loaded_) return;
    // Set before the rest, so that a Load reached again from Loading returns at once instead of
    // making a second window.
    loaded_ = true;
    if (HasWindow()) {
        const int ow = TwipsToPixels(widthTwips_), oh = TwipsToPixels(heightTwips_);
        const DisplayInfo d = TheHost().Display();
        hwnd_ =
            CreateWindowHandle(0, (d.screenWidth - ow) / 2, (d.screenHeight - oh) / 2, ow, oh, kFormFrame);
        SetWindowVisible(hwnd_, false);
        image_ = Bitmap::Create(ClientWidth(), ClientHeight());
        FillBlock(image_->View(), 0, 0, image_->Width(), image_->Height(), image_->View().RawOf(backColor_));
        TheHost().SetWindowTitle(caption_);
        if (icon_) SetIcon(icon_);
    }
    for (Control* c : controls_)
        c->Attach(this);
    Loading();
    if (hwnd_ != 0) RepaintAll();
}

void Form::Unload() {
    if (!loaded_) return;
    int cancel = 0;
    QueryUnload(cancel, vbFormCode);
    if (cancel != 0) return;
    Destroy();
}

void Form::Destroy() {
    if (!loaded_) return;
    Hide();
    // The controls let go while the form's window still exists, because DestroyWindowHandle below
    // takes any child windows with it. Unloading also still finds the window and the drawing.
    for (Control* c : controls_)
        c->Detach();
    Unloading();
    if (hdc_ != 0) DeleteDC(hdc_);
    hdc_ = 0;
    if (hwnd_ != 0) DestroyWindowHandle(hwnd_);
    hwnd_ = 0;
    image_.reset();
    loaded_ = false;
    shown_ = false;
}

void Form::Abandon() {
    for (Control* c : controls_)
        c->Abandon();
    // The handles are zeroed, not released: ResetWindows starts numbering again, so a stale handle
    // could name a newer window.
    hdc_ = 0;
    hwnd_ = 0;
    image_.reset();
    loaded_ = false;
    shown_ = false;
}

void Form::Show() {
    Load();
    if (hwnd_ == 0) return;
    if (!shown_) {
        SetWindowVisible(hwnd_, true);
        shown_ = true;
    }
    RepaintAll();
}

void Form::Hide() {
    if (hwnd_ != 0) SetWindowVisible(hwnd_, false);
    shown_ = false;
}

void Form::SetFocus() {
    if (hwnd_ != 0) TheHost().Focus();
}

void Form::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (hwnd_ != 0) TheHost().SetWindowTitle(caption_);
}

void Form::SetIcon(const Picture& icon) {
    icon_ = icon;
    if (hwnd_ == 0 || !icon_) return;
    // The icon's background is its top-left colour, which shows as transparent.
    const Bitmap& bmp = *icon_.GetBitmap();
    const std::uint32_t key = bmp.Row(0)[0] & 0xFFFFFF;
    std::vector<std::uint32_t> rgba(static_cast<std::size_t>(bmp.Width()) * bmp.Height());
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) {
            const std::uint32_t p = bmp.Row(y)[x] & 0xFFFFFF;
            // Packed with red in the top byte and alpha in the lowest: 0x112233 becomes
            // 0x112233FF, opaque. The key colour becomes 0 wherever it occurs, inside the icon
            // too.
            rgba[static_cast<std::size_t>(y) * bmp.Width() + x] = p == key ? 0 : (p << 8) | 0xFF;
        }
    TheHost().SetWindowIcon(rgba, bmp.Width(), bmp.Height());
}

void Form::SetWidth(int twips) {
    widthTwips_ = twips;
    ApplySize();
}
void Form::SetHeight(int twips) {
    heightTwips_ = twips;
    ApplySize();
}

void Form::ApplySize() {
    // Before Load the new size is simply remembered; Load builds the window from it.
    if (hwnd_ == 0) return;
    // The canvas keeps what still fits (the picture box's last frame); the form's drawing likewise.
    SetWindowPos(hwnd_, 0, 0, 0, TwipsToPixels(widthTwips_), TwipsToPixels(heightTwips_),
                 SWP_NOMOVE | SWP_NOZORDER);

    auto image = Bitmap::Create(ClientWidth(), ClientHeight());
    FillBlock(image->View(), 0, 0, image->Width(), image->Height(), image->View().RawOf(backColor_));
    if (image_) {
        for (int y = 0; y < std::min(image_->Height(), image->Height()); ++y)
            std::copy_n(image_->Row(y), std::min(image_->Width(), image->Width()), image->Row(y));
    }
    image_ = std::move(image);
    // The device context still has the old bitmap selected; without this, drawing through it would
    // miss the new one.
    if (hdc_ != 0) SelectObject(hdc_, image_->Handle());
    RepaintAll();
}

int Form::WindowState() const {
    return WindowMinimized() ? vbMinimized : vbNormal;
}

HDC Form::hDC() {
    // Made on first use and kept until the form is destroyed; without a drawing the result is 0.
    if (hdc_ == 0 && image_) {
        hdc_ = CreateCompatibleDC(0);
        SelectObject(hdc_, image_->Handle());
    }
    return hdc_;
}

void Form::QueryUnload(int&, int) {}

void Form::CloseRequested() {
    int cancel = 0;
    QueryUnload(cancel, vbFormControlMenu);
}

PixelView Form::CanvasView() {
    if (hwnd_ == 0) return {};
    Canvas& c = CanvasOf(hwnd_);
    PixelView v;
    // The view points straight into the canvas's pixel vector, so it must not be kept across a
    // resize or the window's end.
    v.bits = reinterpret_cast<std::uint8_t*>(c.pixels.data());
    v.width = c.width;
    v.height = c.height;
    v.pitch = static_cast<std::ptrdiff_t>(c.width) * 4;
    v.format = PixelFormat::Xrgb8888();
    v.dirty = &c.dirty;
    return v;
}

PixelView Form::ClientView() {
    if (!image_) return {};
    return image_->View();
}

void Form::Drawn() {
    RepaintAll();
}

void Form::RepaintAll() {
    Repaint(RECT{0, 0, ClientWidth(), ClientHeight()});
}

void Form::Repaint(const RECT& area) {
    const PixelView canvas = CanvasView();
    if (!canvas.Valid() || !image_) return;
    // Cut to both pictures, as the loops below index their rows without further checks.
    const RECT a = Intersect(Intersect(area, RECT{0, 0, canvas.width, canvas.height}),
                             RECT{0, 0, image_->Width(), image_->Height()});
    std::vector<RECT> covered;
    for (Control* c : controls_)
        if (c->Visible() && c->Windowed() && Overlaps(c->Bounds(), a)) covered.push_back(c->Bounds());
    // The form's own drawing, except where a windowed control covers it.
    for (int y = a.top; y < a.bottom; ++y) {
        const std::uint32_t* src = image_->Row(y);
        auto* dst = reinterpret_cast<std::uint32_t*>(canvas.bits + y * canvas.pitch);
        for (int x = a.left; x < a.right; ++x) {
            bool hidden = false;
            for (const RECT& r : covered)
                if (Inside(r, x, y)) {
                    hidden = true;
                    // The loop's own step adds 1: for a control spanning 10 to 60, x becomes 59
                    // here and the next pixel tested is 60.
                    x = r.right - 1;  // skip the rest of the control's row
                    break;
                }
            if (!hidden) dst[x] = src[x] & 0xFFFFFF;
        }
    }
    // Windowless controls over the drawing, then the windowed ones.
    for (int pass = 0; pass < 2; ++pass)
        for (Control* c : controls_)
            if (c->Visible() && c->Windowed() == (pass == 1) && Overlaps(c->Bounds(), area)) c->Paint();
    canvas.MarkDirty();
}

void Form::RouteMouse(int type, int x, int y, int button) {
    // Newest first, so where two controls overlap the later one alone gets the event. A control at
    // (10, 20) sees a click at (15, 22) as (5, 2); a click that hits no visible control is
    // dropped.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        Control* c = *it;
        const RECT b = c->Bounds();
        if (c->Visible() && Inside(b, x, y)) {
            c->OnMouse(type, x - b.left, y - b.top, button);
            return;
        }
    }
}

}  // namespace plat
