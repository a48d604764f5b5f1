/*
 * Places, paints and handles input for a form's controls. Positions are kept in twips and turned
 * into pixels by Bounds. List box, label and image setters store a value and call Invalidate,
 * which hands the control's bounds to the form; Paint then draws the current state onto the form's
 * canvas. Drawing methods such as Print and PaintPicture work at once instead: they take pixels
 * from ClientView and report through Drawn, and PictureBox backs both with a window of its own.
 * That window exists from Attach on a form with a window until Detach or Abandon.
 */
#include "platform/toolkit/Controls.h"

#include <algorithm>
#include <cmath>

#include "platform/host/Host.h"
#include "platform/runtime/Assets.h"
#include "platform/runtime/Errors.h"
#include "platform/toolkit/Form.h"
#include "platform/toolkit/Paint.h"
#include "platform/toolkit/Twips.h"

namespace plat {

// ---------------------------------------------------------------------------------------------------
// Control

Control::Control(int leftTwips, int topTwips, int widthTwips, int heightTwips)
    : left_(leftTwips), top_(topTwips), width_(widthTwips), height_(heightTwips) {}

Control::~Control() = default;

// The new flag is stored before VisibilityChanged runs, because the overrides read visible_ to
// show or hide their window.
void Control::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    VisibilityChanged();
    Invalidate();
}

void Control::Move(int leftTwips, int topTwips, int widthTwips, int heightTwips) {
    // The old rectangle has to be taken before the fields change: the form repaints it to clear
    // the place the control leaves, and Invalidate then covers the new place.
    const RECT before = Bounds();
    left_ = leftTwips;
    top_ = topTwips;
    width_ = widthTwips;
    height_ = heightTwips;
    if (form_) {
        form_->Repaint(before);
        Invalidate();
    }
}

// Position and size are converted separately and then added, so the pixel size stays the same
// wherever the control sits.
RECT Control::Bounds() const {
    const int x = TwipsToPixels(left_), y = TwipsToPixels(top_);
    return RECT{x, y, x + TwipsToPixels(width_), y + TwipsToPixels(height_)};
}

void Control::OnMouse(int, int, int, int) {}

// The form is borrowed: the pointer is cleared again in Detach and nothing here deletes it.
void Control::Attach(Form* form) {
    form_ = form;
}
void Control::Detach() {
    form_ = nullptr;
}

// Without a form there is nothing to repaint, so properties can be set before Attach and are
// simply stored.
void Control::Invalidate() {
    if (form_) form_->Repaint(Bounds());
}

// ---------------------------------------------------------------------------------------------------
// DrawTarget

DrawTarget::DrawTarget() = default;
DrawTarget::~DrawTarget() = default;

double DrawTarget::FontSize() const {
    return font_.sizePt;
}
// The size is stored as SnapSize returns it, so FontSize may give back a different number from the
// one passed in.
void DrawTarget::SetFontSize(double points) {
    font_.sizePt = plat::Font::SnapSize(points);
}

// The print position moves on even when there is no valid view or the text is empty, so an empty
// Print leaves a blank line. Positions are floats and are rounded to the nearest pixel for drawing
// alone; the stored value keeps its fraction.
void DrawTarget::Print(const std::string& text) {
    const PixelView view = ClientView();
    if (view.Valid() && !text.empty()) {
        TextRenderer::Draw(view, static_cast<int>(std::lround(currentX_)),
                           static_cast<int>(std::lround(currentY_)), text, foreColor_, font_);
        view.MarkDirty();
        Drawn();
    }
    // The print position goes to the start of the next line, as after a Print without ";".
    currentX_ = 0;
    currentY_ += static_cast<float>(TextRenderer::LineHeight(font_));
}

float DrawTarget::TextWidth(const std::string& text) const {
    return static_cast<float>(TextRenderer::Width(text, font_));
}

// The text is ignored: the answer is one line of the current font, for an empty string or one with
// line breaks too.
float DrawTarget::TextHeight(const std::string&) const {
    return static_cast<float>(TextRenderer::LineHeight(font_));
}

void DrawTarget::Cls() {
    const PixelView view = ClientView();
    if (view.Valid()) {
        FillBlock(view, 0, 0, view.width, view.height, view.RawOf(backColor_));
        view.MarkDirty();
        Drawn();
    }
    currentX_ = 0;
    currentY_ = 0;
}

// Copies by nearest sample, without blending: each target pixel is mapped back to one source
// pixel. Target pixels outside the view, or whose source falls outside the bitmap, are skipped and
// keep what they showed.
void DrawTarget::PaintPicture(const Picture& picture, float x, float y, float w, float h, float srcX,
                              float srcY, float srcW, float srcH) {
    if (!picture) return;
    const Bitmap& src = *picture.GetBitmap();
    // A negative source width or height stands for the whole bitmap's, counted from srcX or srcY;
    // whatever then runs past the edge is dropped by the range checks below.
    if (srcW < 0) srcW = static_cast<float>(src.Width());
    if (srcH < 0) srcH = static_cast<float>(src.Height());
    const PixelView view = ClientView();
    if (!view.Valid()) return;
    const int dx = static_cast<int>(std::lround(x)), dy = static_cast<int>(std::lround(y));
    const int dw = static_cast<int>(std::lround(w)), dh = static_cast<int>(std::lround(h));
    const int sx = static_cast<int>(std::lround(srcX)), sy = static_cast<int>(std::lround(srcY));
    const int sw = static_cast<int>(std::lround(srcW)), sh = static_cast<int>(std::lround(srcH));
    // Besides refusing empty areas, this keeps dw and dh from being zero where they divide below.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    const PixelFormat xrgb = PixelFormat::Xrgb8888();
    for (int row = 0; row < dh; ++row) {
        const int ty = dy + row;
        if (ty < 0 || ty >= view.height) continue;
        // Halving a height of 100 to 50 takes row 10 from source row 10 * 100 / 50 = 20. The
        // product is formed in long long because two large ints could overflow.
        const int fy = sy + static_cast<int>(static_cast<long long>(row) * sh / dh);
        if (fy < 0 || fy >= src.Height()) continue;
        const std::uint32_t* srcRow = src.Row(fy);
        for (int col = 0; col < dw; ++col) {
            const int tx = dx + col;
            if (tx < 0 || tx >= view.width) continue;
            const int fx = sx + static_cast<int>(static_cast<long long>(col) * sw / dw);
            if (fx < 0 || fx >= src.Width()) continue;
            // The mask drops the top byte, leaving the 24 colour bits for the conversion into the
            // view's own format.
            const COLORREF c = xrgb.ToColorRef(srcRow[fx] & 0xFFFFFF);
            view.SetRaw(tx, ty, view.RawOf(c));
        }
    }
    view.MarkDirty();
    Drawn();
}

void DrawTarget::Refresh() {
    Drawn();
}

// ---------------------------------------------------------------------------------------------------
// PictureBox

namespace {
// Two pixels on each side. The list box and label code also writes this edge as plain 2 and 4, so
// the numbers must change together.
constexpr Frame kSunkenFrame{2, 2, 2, 2};
}

PictureBox::PictureBox(int leftTwips, int topTwips, int widthTwips, int heightTwips, int borderStyle)
    : Control(leftTwips, topTwips, widthTwips, heightTwips), border_(borderStyle) {}

// The device context is fetched on first use and kept for later calls until Detach or Abandon.
// Without a window the result is 0.
HDC PictureBox::hDC() {
    if (hdc_ == 0 && hwnd_ != 0) hdc_ = GetDC(hwnd_);
    return hdc_;
}

// The picture is painted once, at its own size, into the box's window. The box is not cleared
// first, so a smaller picture leaves the earlier pixels around it.
void PictureBox::SetPicture(const plat::Picture& picture) {
    picture_ = picture;
    if (picture_ && hwnd_ != 0) {
        PaintPicture(picture_, 0, 0, static_cast<float>(picture_.Width()),
                     static_cast<float>(picture_.Height()));
    }
}

RECT PictureBox::ClientBounds() const {
    RECT r = Bounds();
    if (border_ != vbBSNone) {
        r.left += kSunkenFrame.left;
        r.top += kSunkenFrame.top;
        r.right -= kSunkenFrame.right;
        r.bottom -= kSunkenFrame.bottom;
    }
    return r;
}

void PictureBox::Attach(Form* form) {
    Control::Attach(form);
    if (form->hWnd() == 0) return;
    const RECT b = Bounds();
    hwnd_ = CreateWindowHandle(form->hWnd(), b.left, b.top, b.Width(), b.Height(),
                               border_ != vbBSNone ? kSunkenFrame : Frame{});
    // visible_ may have been changed while there was no window to tell, so the new window is given
    // the current state here.
    SetWindowVisible(hwnd_, visible_);
}

void PictureBox::Detach() {
    // The device context goes back while its window still exists, so this must stay ahead of
    // DestroyWindowHandle.
    if (hdc_ != 0) ReleaseDC(hwnd_, hdc_);
    hdc_ = 0;
    if (hwnd_ != 0) DestroyWindowHandle(hwnd_);
    hwnd_ = 0;
    Control::Detach();
}

void PictureBox::VisibilityChanged() {
    if (hwnd_ != 0) SetWindowVisible(hwnd_, visible_);
}

// Unlike Detach, this forgets the handles without releasing or destroying them.
void PictureBox::Abandon() {
    hdc_ = 0;
    hwnd_ = 0;
    Control::Abandon();
}

// Just the edge is drawn here, on the form's canvas; the contents are drawn through ClientView and
// are not repeated.
void PictureBox::Paint() {
    if (!form_ || border_ == vbBSNone) return;
    PaintSunkenEdge(form_->CanvasView(), Bounds());
}

// An empty view makes Print, Cls and PaintPicture skip their pixels. A part view with a shifted
// origin is refused because drawing at 0, 0 would land in the wrong place.
PixelView PictureBox::ClientView() {
    if (hwnd_ == 0) return {};
    POINT origin;
    PixelView v = WindowClientView(hwnd_, &origin);
    // Only part of the client area shows (the form was made smaller): keep client coordinates.
    if (origin.x != 0 || origin.y != 0) return {};
    return v;
}

void PictureBox::Drawn() {
    if (hwnd_ != 0) CanvasOf(hwnd_).dirty = true;
}

// ---------------------------------------------------------------------------------------------------
// ListBox

namespace {
// Also the height of the arrow areas at both ends of the bar, as the hit test in OnMouse uses it.
constexpr int kScrollBarWidth = 16;
// A COLORREF holds blue in its high byte, so this is blue 128 with no red or green.
constexpr COLORREF kHighlight = 0x800000;  // navy selection bar
}  // namespace

ListBox::ListBox(int leftTwips, int topTwips, int widthTwips, int heightTwips)
    : Control(leftTwips, topTwips, widthTwips, heightTwips) {}

void ListBox::AddItem(const std::string& item) {
    items_.push_back(item);
    Invalidate();
}

// With entry 5 selected, removing entry 2 makes the selection 4, while removing entry 7 leaves it
// at 5. The shorter list may no longer reach the old scroll position, hence ClampTop.
void ListBox::RemoveItem(int index) {
    if (index < 0 || index >= ListCount()) Raise(err::Internal);
    items_.erase(items_.begin() + index);
    // The selection goes with the entry; the entries below move up one.
    if (listIndex_ == index) {
        listIndex_ = -1;
    } else if (listIndex_ > index) {
        --listIndex_;
    }
    ClampTop();
    Invalidate();
}

void ListBox::Clear() {
    items_.clear();
    listIndex_ = -1;
    topIndex_ = 0;
    Invalidate();
}

// Reading outside the list gives an empty string, whereas SetList raises an error for the same
// index.
std::string ListBox::List(int index) const {
    if (index < 0 || index >= ListCount()) return {};
    return items_[static_cast<std::size_t>(index)];
}

void ListBox::SetList(int index, const std::string& text) {
    if (index < 0 || index >= ListCount()) Raise(381, "invalid property array index");
    items_[static_cast<std::size_t>(index)] = text;
    Invalidate();
}

// An index of -1 clears the selection and leaves the scroll position alone. OnDblClick is not
// called from here.
void ListBox::SetListIndex(int index) {
    if (index < -1 || index >= ListCount()) Raise(380, "invalid property value");
    listIndex_ = index;
    if (index >= 0) {
        // Bring the selected entry into view.
        if (index < topIndex_) topIndex_ = index;
        // With 5 visible rows and the top at 0, selecting entry 7 gives 7 - 5 + 1 = 3, so entries
        // 3 to 7 show and the selected one is last.
        if (index >= topIndex_ + VisibleRows()) topIndex_ = index - VisibleRows() + 1;
        ClampTop();
    }
    Invalidate();
}

// Takes any index and limits it, so the scroll bar code can pass one step or page too far in
// either direction.
void ListBox::SetTopIndex(int index) {
    topIndex_ = index;
    ClampTop();
    Invalidate();
}

void ListBox::SetFont(const plat::Font& font) {
    font_ = font;
    // A new font changes the row height and with it the number of visible rows, which sets the
    // furthest top entry.
    ClampTop();
    Invalidate();
}

void ListBox::SetForeColor(COLORREF c) {
    foreColor_ = c;
    Invalidate();
}
void ListBox::SetBackColor(COLORREF c) {
    backColor_ = c;
    Invalidate();
}

// At least 1, because VisibleRows and OnMouse divide by it and Paint steps by it.
int ListBox::RowHeight() const {
    return std::max(1, TextRenderer::LineHeight(font_));
}

// Counts whole rows: a box 100 pixels high with rows of 15 gives (100 - 4) / 15 = 6. The minimum
// of 1 keeps paging and scrolling moving in a box lower than one row.
int ListBox::VisibleRows() const {
    const RECT b = Bounds();
    return std::max(1, (b.Height() - kSunkenFrame.top - kSunkenFrame.bottom) / RowHeight());
}

bool ListBox::HasScrollBar() const {
    return ListCount() > VisibleRows();
}

// Ten entries with 4 visible allow a top of 0 to 6, so the last page is full; a list that fits
// stays at 0.
void ListBox::ClampTop() {
    const int maxTop = std::max(0, ListCount() - VisibleRows());
    topIndex_ = std::clamp(topIndex_, 0, maxTop);
}

void ListBox::Attach(Form* form) {
    Control::Attach(form);
    if (form->hWnd() == 0) return;
    const RECT b = Bounds();
    hwnd_ = CreateWindowHandle(form->hWnd(), b.left, b.top, b.Width(), b.Height(), kSunkenFrame);
    SetWindowVisible(hwnd_, visible_);
}

void ListBox::Detach() {
    if (hwnd_ != 0) DestroyWindowHandle(hwnd_);
    hwnd_ = 0;
    Control::Detach();
}

void ListBox::VisibilityChanged() {
    if (hwnd_ != 0) SetWindowVisible(hwnd_, visible_);
}

void ListBox::Abandon() {
    hwnd_ = 0;
    Control::Abandon();
}

// Draws onto the form's canvas, not through the list's own window. The loop runs on into a partly
// visible last row, which VisibleRows does not count: its highlight is cut by the min and its text
// by the clip view.
void ListBox::Paint() {
    if (!form_) return;
    const PixelView canvas = form_->CanvasView();
    const RECT b = Bounds();
    PaintSunkenEdge(canvas, b);
    const RECT inner{b.left + 2, b.top + 2, b.right - 2, b.bottom - 2};
    const bool bar = HasScrollBar();
    const RECT rows{inner.left, inner.top, bar ? inner.right - kScrollBarWidth : inner.right, inner.bottom};
    FillRect(canvas, rows, backColor_);
    const PixelView clip = canvas.Sub(rows.left, rows.top, rows.Width(), rows.Height());
    const int rh = RowHeight();
    for (int i = topIndex_, y = 0; i < ListCount() && y < rows.Height(); ++i, y += rh) {
        COLORREF text = foreColor_;
        if (i == listIndex_) {
            FillRect(canvas,
                     RECT{rows.left, rows.top + y, rows.right, std::min(rows.bottom, rows.top + y + rh)},
                     kHighlight);
            text = kWhite;
        }
        if (clip.Valid()) TextRenderer::Draw(clip, 1, y, items_[static_cast<std::size_t>(i)], text, font_);
    }
    if (bar) {
        const RECT sb{rows.right, inner.top, inner.right, inner.bottom};
        PaintScrollBar(canvas, sb, topIndex_, VisibleRows(), ListCount());
    }
    canvas.MarkDirty();
}

// x and y count from the control's outer corner, so the 2-pixel edge is taken off first and
// presses on it are ignored.
void ListBox::OnMouse(int type, int x, int y, int) {
    const int downType = static_cast<int>(HostEvent::Type::MouseDown);
    const int dblType = static_cast<int>(HostEvent::Type::MouseDoubleClick);
    if (type != downType && type != dblType) return;
    const RECT b = Bounds();
    const int innerW = b.Width() - 4, innerH = b.Height() - 4;
    const int ix = x - 2, iy = y - 2;
    if (ix < 0 || iy < 0 || ix >= innerW || iy >= innerH) return;
    if (HasScrollBar() && ix >= innerW - kScrollBarWidth) {
        if (type != downType) return;
        // Arrows step one entry; the track pages.
        if (iy < kScrollBarWidth) {
            SetTopIndex(topIndex_ - 1);
        } else if (iy >= innerH - kScrollBarWidth) {
            SetTopIndex(topIndex_ + 1);
        } else {
            const int track = innerH - 2 * kScrollBarWidth;
            const int thumbY =
                kScrollBarWidth + ScrollThumbOffset(track, topIndex_, VisibleRows(), ListCount());
            // Just the thumb's top is compared: a press above it pages up, one on or below it
            // pages down.
            SetTopIndex(iy < thumbY ? topIndex_ - VisibleRows() : topIndex_ + VisibleRows());
        }
        return;
    }
    // With entry 3 at the top and rows of 15, a press at iy 32 gives 3 + 32 / 15 = 5.
    const int row = topIndex_ + iy / RowHeight();
    if (row >= ListCount()) return;  // below the last entry: nothing is selected or used
    SetListIndex(row);
    if (type == dblType && OnDblClick) {
        // The handler may assign OnDblClick or do away with this list. Calling a copy keeps the
        // function alive while it runs, and no member is touched afterwards.
        auto handler = OnDblClick;
        handler();
    }
}

// Does what a double click on the entry does, without a mouse position. A bad index is ignored
// here, before SetListIndex could raise an error for it.
void ListBox::DoubleClickEntry(int index) {
    if (index < 0 || index >= ListCount()) return;
    SetListIndex(index);
    if (OnDblClick) {
        auto handler = OnDblClick;
        handler();
    }
}

// ---------------------------------------------------------------------------------------------------
// Label

Label::Label(int leftTwips, int topTwips, int widthTwips, int heightTwips, std::string caption)
    : Control(leftTwips, topTwips, widthTwips, heightTwips), caption_(std::move(caption)) {}

void Label::SetCaption(const std::string& caption) {
    if (caption_ == caption) return;
    caption_ = caption;
    Invalidate();
}
void Label::SetForeColor(COLORREF c) {
    foreColor_ = c;
    Invalidate();
}
void Label::SetBackColor(COLORREF c) {
    backColor_ = c;
    Invalidate();
}
void Label::SetFont(const plat::Font& font) {
    font_ = font;
    Invalidate();
}
void Label::SetBorderStyle(int style) {
    border_ = style;
    Invalidate();
}

void Label::Attach(Form* form) {
    Control::Attach(form);
}

void Label::Paint() {
    if (!form_) return;
    const PixelView canvas = form_->CanvasView();
    const RECT b = Bounds();
    FillRect(canvas, b, backColor_);
    RECT inner = b;
    if (border_ != vbBSNone) {
        PaintSunkenEdge(canvas, b);
        inner = RECT{b.left + 2, b.top + 2, b.right - 2, b.bottom - 2};
    }
    // The view starts inside the edge, so the caption is drawn at 0, 0 and is cut off at the inner
    // rectangle.
    const PixelView clip = canvas.Sub(inner.left, inner.top, inner.Width(), inner.Height());
    if (clip.Valid() && !caption_.empty()) TextRenderer::Draw(clip, 0, 0, caption_, foreColor_, font_);
    canvas.MarkDirty();
}

// ---------------------------------------------------------------------------------------------------
// Image

Image::Image(int leftTwips, int topTwips, int widthTwips, int heightTwips)
    : Control(leftTwips, topTwips, widthTwips, heightTwips) {}

void Image::SetPicture(const plat::Picture& picture) {
    picture_ = picture;
    Invalidate();
}

void Image::Paint() {
    if (!form_ || !picture_) return;
    // An image shows its picture unstretched at its place, cut to its size.
    const PixelView canvas = form_->CanvasView();
    const RECT b = Bounds();
    const Bitmap& src = *picture_.GetBitmap();
    const PixelFormat xrgb = PixelFormat::Xrgb8888();
    // A box of 100 by 80 with a picture of 120 by 60 draws 100 by 60 pixels; the rest of the box
    // is left untouched. The Contains test covers an image that reaches past the canvas.
    for (int y = 0; y < std::min(b.Height(), src.Height()); ++y)
        for (int x = 0; x < std::min(b.Width(), src.Width()); ++x)
            if (canvas.Contains(b.left + x, b.top + y))
                canvas.SetRaw(b.left + x, b.top + y, canvas.RawOf(xrgb.ToColorRef(src.Row(y)[x] & 0xFFFFFF)));
    canvas.MarkDirty();
}

// ---------------------------------------------------------------------------------------------------

Picture LoadBuiltInPicture(const std::string& name) {
    const auto bytes = FindAsset(name);
    // An asset of zero length counts as missing too, since emptiness is the sole sign checked.
    if (bytes.empty()) Raise(err::FileNotFound, "built-in picture missing: " + name);
    return LoadPictureFromMemory(bytes);
}

}  // namespace plat
