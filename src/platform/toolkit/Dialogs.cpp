/*
 * Shows message and input boxes drawn pixel by pixel in a classic grey style, and blocks the
 * caller until one is answered. MsgBox and InputBox fill a BoxDescription and hand it to Ask,
 * which takes a scripted answer if the host has one and otherwise runs a ModalBox and records the
 * result. The box measures itself once, swaps the program's event handlers for its own, then
 * repaints and pumps events until a button, key or close sets the answer. With a visible form the
 * box is an overlay on that form's canvas; without one it borrows the host window. Text goes
 * through one shared font, and strings are UTF-8, so they are cut only between whole characters.
 */
#include "platform/toolkit/Dialogs.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/host/BoxDescription.h"
#include "platform/host/Host.h"
#include "platform/runtime/Input.h"
#include "platform/runtime/System.h"
#include "platform/win/Window.h"
#include "platform/win/WindowSystem.h"

namespace plat {
namespace {

constexpr char kProgramTitle[] = "ZorvekQR";
// The font has to cover Japanese, since the Cancel label is Japanese. If it cannot be opened the
// box still runs and takes keys and clicks, but draws no text.
constexpr char kFontFile[] = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";
// TTF_OpenFont counts points at 72 dpi, where one point is one pixel, so the pixel size goes in
// directly.
constexpr int kFontPx = 12;  // 9 points at 96 dpi, the system's dialog font size
// Limit on typed input in bytes, not characters: 341 kana of three bytes each come to 1023.
constexpr std::size_t kMaxInput = 1024;

// The classic grey scheme.
constexpr std::uint32_t kFace = 0xC0C0C0, kShadow = 0x808080, kDarkShadow = 0x000000, kHighlight = 0xFFFFFF,
                        kCaption = 0x000080, kCaptionText = 0xFFFFFF, kText = 0x000000,
                        kWindowBack = 0xFFFFFF;

// Pixels. Both layouts start the body at kBorder + kCaptionH + kMargin = 3 + 18 + 12 = 33 from the
// top.
constexpr int kCaptionH = 18, kBorder = 3, kButtonW = 75, kButtonH = 23, kMargin = 12;

// ---- the box's own picture ----

struct Picture {
    // Row-major pixels, w to a row without padding, each 0xRRGGBB with the top byte unused.
    // Coordinates are the box's own, with (0, 0) at its outer corner.
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    Picture(int width, int height)
        : w(width), h(height), px(static_cast<std::size_t>(width) * height, kFace) {}
    // Points outside the picture are dropped, so callers need not clip.
    void Put(int x, int y, std::uint32_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<std::size_t>(y) * w + x] = c;
    }
    // Clips to the picture first; a zero or negative size leaves the loops empty. HLine and VLine
    // go through here and so clip too.
    void Fill(int x, int y, int fw, int fh, std::uint32_t c) {
        for (int yy = std::max(0, y); yy < std::min(h, y + fh); ++yy)
            for (int xx = std::max(0, x); xx < std::min(w, x + fw); ++xx)
                px[static_cast<std::size_t>(yy) * w + xx] = c;
    }
    void HLine(int x, int y, int len, std::uint32_t c) { Fill(x, y, len, 1, c); }
    void VLine(int x, int y, int len, std::uint32_t c) { Fill(x, y, 1, len, c); }
    // Raised (buttons, the box) or sunken (the edit field) two-pixel edge.
    void Edge(int x, int y, int ew, int eh, bool raised) {
        // Suffix 1 is the outer line and 2 the inner one; tl is top and left, br bottom and right.
        // Swapping light and dark between the two pairs turns raised into sunken.
        std::uint32_t tl1 = raised ? kFace : kShadow, tl2 = raised ? kHighlight : kDarkShadow;
        std::uint32_t br1 = raised ? kDarkShadow : kHighlight, br2 = raised ? kShadow : kFace;
        HLine(x, y, ew, tl1);
        VLine(x, y, eh, tl1);
        HLine(x + 1, y + 1, ew - 2, tl2);
        VLine(x + 1, y + 1, eh - 2, tl2);
        // Bottom and right come after top and left, so they own the shared corner pixels at top
        // right and bottom left.
        HLine(x, y + eh - 1, ew, br1);
        VLine(x + ew - 1, y, eh, br1);
        HLine(x + 1, y + eh - 2, ew - 2, br2);
        VLine(x + ew - 2, y + 1, eh - 2, br2);
    }
};

// ---- text ----

class BoxFont {
  public:
    // Opened at first use and kept for the whole run. A failed open is not tried again, so the
    // message about it appears once at most.
    static BoxFont& Get() {
        static BoxFont f;
        return f;
    }
    bool Ok() const { return font_ != nullptr; }
    // Without a font the fallback of 12 + 2 = 14 pixels keeps the layout's heights sensible.
    int LineHeight() const { return font_ ? TTF_FontLineSkip(font_) : kFontPx + 2; }
    // Gives 0 without a font, so Wrap then never breaks a line for its width.
    int Width(const std::string& s, bool bold = false) const {
        if (!font_ || s.empty()) return 0;
        // The style stays set on the shared font object, so it is chosen again before each
        // measurement and each drawing. Otherwise a bold title would leave the body text bold.
        TTF_SetFontStyle(font_, bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
        int w = 0, h = 0;
        TTF_SizeUTF8(font_, s.c_str(), &w, &h);
        return w;
    }
    // Draws one line with its top at y, cut to the clip rectangle of the picture.
    void Draw(Picture& p, int x, int y, const std::string& s, std::uint32_t color, const RECT& clip,
              bool bold = false) const {
        if (!font_ || s.empty()) return;
        TTF_SetFontStyle(font_, bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
        SDL_Color c{static_cast<Uint8>(color >> 16), static_cast<Uint8>(color >> 8),
                    static_cast<Uint8>(color), 255};
        SDL_Surface* g = TTF_RenderUTF8_Blended(font_, s.c_str(), c);
        if (!g) return;
        // A fixed 32-bit format puts the glyph's coverage in the top byte of each pixel, which the
        // blending below reads. Both surfaces belong to this method and are freed on each way out.
        SDL_Surface* s32 = SDL_ConvertSurfaceFormat(g, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(g);
        if (!s32) return;
        SDL_LockSurface(s32);
        for (int gy = 0; gy < s32->h; ++gy) {
            int py = y + gy;
            if (py < clip.top || py >= clip.bottom || py < 0 || py >= p.h) continue;
            // Rows are stepped by pitch, in bytes, because a surface row can be longer than its
            // visible pixels.
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                static_cast<const Uint8*>(s32->pixels) + static_cast<std::ptrdiff_t>(gy) * s32->pitch);
            for (int gx = 0; gx < s32->w; ++gx) {
                int px = x + gx;
                if (px < clip.left || px >= clip.right || px < 0 || px >= p.w) continue;
                std::uint32_t a = row[gx] >> 24;
                if (a == 0) continue;
                std::uint32_t& d = p.px[static_cast<std::size_t>(py) * p.w + px];
                auto mix = [&](int shift) {
                    std::uint32_t sc = (color >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
                    // Weighted mean of text and background, with 127 added to round to nearest.
                    // Black at coverage 128 over a grey channel of 192 gives (0 + 192 * 127 + 127)
                    // / 255 = 96.
                    return ((sc * a + dc * (255 - a) + 127) / 255) << shift;
                };
                d = mix(16) | mix(8) | mix(0);
            }
        }
        SDL_UnlockSurface(s32);
        SDL_FreeSurface(s32);
    }

  private:
    BoxFont() {
        if (!TTF_WasInit() && TTF_Init() != 0) return;
        font_ = TTF_OpenFont(kFontFile, kFontPx);
        if (!font_) std::fprintf(stderr, "zorvekqr: cannot open the dialog font %s\n", kFontFile);
    }
    TTF_Font* font_ = nullptr;
};

// Returns the index just past the UTF-8 character that starts at i, which must be inside the
// string. Continuation bytes have the form 10xxxxxx, so for the bytes E3 81 82 an i of 0 gives 3.
std::size_t NextCodePoint(const std::string& s, std::size_t i) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

// Splits at line breaks, then wraps each line to the width: at the last space where there is one,
// else between any two characters (Japanese has no spaces).
std::vector<std::string> Wrap(const std::string& text, int maxWidth) {
    std::vector<std::string> out;
    const BoxFont& f = BoxFont::Get();
    std::string para;
    // Emits one paragraph as one or more lines. An empty paragraph still gives one empty line, so
    // blank lines in the prompt keep their height and the result is never empty.
    auto flush = [&](std::string line) {
        while (!line.empty() && f.Width(line) > maxWidth) {
            std::size_t cut = 0, lastSpace = std::string::npos;
            for (std::size_t i = 0; i < line.size();) {
                std::size_t n = NextCodePoint(line, i);
                // The first character is accepted even if it alone is too wide; otherwise cut
                // would stay 0 and the outer loop would never get shorter.
                if (cut != 0 && f.Width(line.substr(0, n)) > maxWidth) break;
                if (line[i] == ' ') lastSpace = i;
                cut = n;
                i = n;
            }
            // The space at the break is dropped. With 6-pixel characters and a width of 60, "aaaa
            // bbbb cccc" fits ten characters, has its last space at index 9, and gives "aaaa bbbb"
            // and "cccc". A space at index 0 is not used, as it would give an empty line.
            if (lastSpace != std::string::npos && lastSpace > 0 && lastSpace < cut) {
                out.push_back(line.substr(0, lastSpace));
                line = line.substr(lastSpace + 1);
            } else {
                out.push_back(line.substr(0, cut));
                line = line.substr(cut);
            }
        }
        out.push_back(line);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            // CR LF counts as one break; a lone CR or a lone LF is a break as well.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            flush(para);
            para.clear();
        } else if (text[i] == '\n') {
            flush(para);
            para.clear();
        } else {
            para += text[i];
        }
    }
    flush(para);
    return out;
}

// ---- icons, 32 x 32 ----

void DrawIcon(Picture& p, int x0, int y0, const std::string& icon) {
    const BoxFont& f = BoxFont::Get();
    // Pixels run from 0 to 31, so the centre lies between 15 and 16, at 15.5.
    auto inCircle = [](int x, int y, double r) {
        double dx = x - 15.5, dy = y - 15.5;
        return dx * dx + dy * dy <= r * r;
    };
    if (icon == "exclamation") {
        for (int y = 1; y < 31; ++y) {
            // Half the triangle's width grows from 0 at the top to 15 at y = 30. Row 16 has half =
            // 8 and spans x = 7 to 24; the base row spans 0 to 31 and is all edge.
            int half = (y * 15) / 30;
            for (int x = 16 - half - 1; x <= 15 + half + 1; ++x) {
                bool edge = x == 16 - half - 1 || x == 15 + half + 1 || y == 30;
                p.Put(x0 + x, y0 + y, edge ? 0x000000 : 0xFFFF00);
            }
        }
        p.Fill(x0 + 14, y0 + 9, 4, 13, 0x000000);
        p.Fill(x0 + 14, y0 + 25, 4, 3, 0x000000);
    } else if (icon == "critical") {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                if (inCircle(x, y, 15.5)) p.Put(x0 + x, y0 + y, inCircle(x, y, 14.5) ? 0xFF0000 : 0x800000);
            }
        // Two diagonals make the cross, each three pixels wide through t.
        for (int i = 9; i <= 22; ++i)
            for (int t = -1; t <= 1; ++t) {
                p.Put(x0 + i + t, y0 + i, 0xFFFFFF);
                p.Put(x0 + 31 - i + t, y0 + i, 0xFFFFFF);
            }
    } else if (icon == "question" || icon == "information") {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                if (inCircle(x, y, 15.5)) p.Put(x0 + x, y0 + y, inCircle(x, y, 14.5) ? 0xFFFFFF : 0x000000);
            }
        std::string mark = icon == "question" ? "?" : "i";
        int w = f.Width(mark, true);
        f.Draw(p, x0 + 16 - w / 2, y0 + 16 - f.LineHeight() / 2, mark, 0x0000FF, RECT{0, 0, p.w, p.h}, true);
    }
}

std::string IconName(int buttons) {
    // The icon is a number held in these bits, not a set of separate flags, so the whole field is
    // compared. With the standard Windows values 0x31 gives 0x30, the exclamation icon, and leaves
    // 1 in the low bits for the buttons.
    switch (buttons & 0x70) {
        case mb::Critical:
            return "critical";
        case mb::Question:
            return "question";
        case mb::Exclamation:
            return "exclamation";
        case mb::Information:
            return "information";
        default:
            return "none";
    }
}

// ---- the modal box, drawn by the toolkit ----

struct Button {
    // Top left corner in the box's pixels; the size is the same for all buttons.
    int x = 0, y = 0;
    std::string label;
    bool ok = true;
    // Right and bottom edges are outside: a button at x = 270 takes 270 to 344.
    bool Hit(int px, int py) const { return px >= x && px < x + kButtonW && py >= y && py < y + kButtonH; }
};

// One box for one question: build it, call Run once, and drop it. Layout appends to the button
// list, so a second Run would add the buttons again.
class ModalBox {
  public:
    ModalBox(const BoxDescription& d, bool input) : d_(d), input_(input), text_(d.defaultText) {}

    // Runs the box until it is answered. A close of the form under it ends the program from the
    // pump (the guard puts the form's handlers back on the way out); with no form shown, a close is
    // the box's own close box, which is Cancel.
    BoxAnswer Run() {
        Host& host = TheHost();
        // Only a change from this count matters, so close requests made before the box opened do
        // not cancel it.
        const unsigned requests = CloseRequests();
        HWND form = HostWindowHandle();
        // The form has to be on screen and have a canvas with an area, since the overlay is
        // centred on that canvas. The result also decides what Guard has to undo.
        overlay_ =
            form != 0 && IsWindowVisible(form) && CanvasOf(form).width > 0 && CanvasOf(form).height > 0;
        Layout(overlay_ ? CanvasOf(form).width : 600);

        // Built before the handlers are replaced, because it copies the ones in place now. It also
        // runs when DoEvents leaves by an exception, so the handlers that point at this box never
        // outlive it.
        Guard guard(*this, form);
        (void)Input().TakeKeyPresses();  // presses from before the box are not meant for it
        EventHandlers& h = Handlers();
        h.onMouse = [this](int type, int x, int y, int button) { OnMouse(type, x, y, button); };
        h.onText = [this](const std::string& t) { OnText(t); };
        h.onListDoubleClick = nullptr;  // the form underneath takes no input while the box is up
        if (input_) host.StartTextInput();
        if (!overlay_) {
            // The position is read before the window is resized and centred, for Guard to put
            // back.
            host.WindowPosition(guard.savedX, guard.savedY);
            host.SetWindowClientSize(w_, h_);
            host.CenterWindow();
            host.ShowWindow(true);
        }
        host.Focus();

        bool caret = true;
        dirty_ = true;
        while (!answer_) {
            if (dirty_) Show(form, caret);
            DoEvents();
            if (!overlay_ && CloseRequests() != requests) {
                answer_ = BoxAnswer{false, {}};
                break;
            }
            for (int key : Input().TakeKeyPresses())
                OnKey(key);
            // The caret is on in the first half of each second: tick 1200 gives 2, even, so on;
            // tick 1700 gives 3, so off. Only a change asks for a repaint.
            bool blink = (GetTickCount() / 500) % 2 == 0;
            if (input_ && blink != caret) {
                caret = blink;
                dirty_ = true;
            }
        }
        BoxAnswer a = *answer_;
        if (!input_) a.text.clear();
        if (input_ && !a.ok) a.text.clear();
        return a;
    }

  private:
    // Puts back everything the box changed, however it ends.
    struct Guard {
        ModalBox& box;
        HWND form;
        EventHandlers saved;
        int savedX = 0, savedY = 0;
        Guard(ModalBox& b, HWND f) : box(b), form(f), saved(Handlers()) {}
        ~Guard() {
            Host& host = TheHost();
            // Handlers go back first, so nothing that follows can call into the box.
            Handlers() = saved;
            if (box.input_) host.StopTextInput();
            if (box.overlay_) {
                ClearHostOverlay();
                // With the overlay gone, the form's canvas has to be shown again to cover the
                // place where the box was.
                FlushCanvas();
            } else {
                host.ShowWindow(false);
                // There may have been no form, or it may have been destroyed while the box was up;
                // then there is no size to restore.
                if (IsWindow(form)) {
                    RECT c;
                    GetClientRect(form, &c);
                    host.SetWindowClientSize(c.right, c.bottom);
                    host.SetWindowPosition(savedX, savedY);
                }
            }
            (void)Input().TakeKeyPresses();
        }
    };

    // Works out all positions from the text; Paint and the mouse handling only read them. OK
    // always goes in first and Cancel second, which OnKey relies on.
    void Layout(int maxWidth) {
        const BoxFont& f = BoxFont::Get();
        lineH_ = f.LineHeight();
        // Room for the bold title, both borders and 40 pixels to spare, so a short prompt does not
        // cut a long title.
        int titleW = f.Width(d_.title, true) + 2 * kBorder + 40;
        if (!input_) {
            bool icon = d_.icon != "none";
            textX_ = kBorder + kMargin + (icon ? 32 + kMargin : 0);
            int nButtons = d_.buttons == "okcancel" ? 2 : 1;
            int buttonsW = nButtons * kButtonW + (nButtons - 1) * 6;
            int maxTextW = std::max(40, std::min(maxWidth, 600) - textX_ - kMargin - kBorder);
            lines_ = Wrap(d_.text, maxTextW);
            int textW = 0;
            for (const auto& l : lines_)
                textW = std::max(textW, f.Width(l));
            int textH = static_cast<int>(lines_.size()) * lineH_;
            // The widest of text, button row and title wins. A 100-pixel text without icon needs
            // 15 + 100 + 12 + 3 = 130, while OK and Cancel need 156 + 30 = 186.
            w_ = std::max({textX_ + textW + kMargin + kBorder, buttonsW + 2 * (kMargin + kBorder), titleW});
            w_ = std::min(w_, maxWidth);
            int bodyH = std::max(textH, icon ? 32 : 0);
            // Text shorter than the icon is centred beside it: one 14-pixel line next to 32 pixels
            // starts at 33 + 9 = 42.
            textY_ = kBorder + kCaptionH + kMargin + (bodyH - textH) / 2;
            int by = kBorder + kCaptionH + kMargin + bodyH + 14;
            h_ = by + kButtonH + 10 + kBorder;
            int bx = (w_ - buttonsW) / 2;
            buttons_.push_back(Button{bx, by, "OK", true});
            if (nButtons == 2) buttons_.push_back(Button{bx + kButtonW + 6, by, "キャンセル", false});
        } else {
            // Input boxes are 360 wide unless the title needs more or the form has less. At 360
            // the buttons stand at x = 270 and the prompt wraps at 270 - 12 - 15 = 243.
            w_ = std::min(std::max(360, titleW), maxWidth);
            textX_ = kBorder + kMargin;
            int bx = w_ - kBorder - kMargin - kButtonW;
            int maxTextW = std::max(40, bx - kMargin - textX_);
            lines_ = Wrap(d_.text, maxTextW);
            int top = kBorder + kCaptionH + kMargin;
            textY_ = top;
            int textH = static_cast<int>(lines_.size()) * lineH_;
            // The body is at least as tall as the two stacked buttons, 2 * 23 + 6 = 52, so the
            // edit field below never runs into them.
            int bodyH = std::max(textH, 2 * kButtonH + 6);
            buttons_.push_back(Button{bx, top, "OK", true});
            buttons_.push_back(Button{bx, top + kButtonH + 6, "キャンセル", false});
            editX_ = kBorder + kMargin;
            editY_ = top + bodyH + 10;
            editW_ = w_ - 2 * (kBorder + kMargin);
            editH_ = lineH_ + 6;
            h_ = editY_ + editH_ + kMargin + kBorder;
        }
    }

    void Paint(Picture& p, bool caret) const {
        const BoxFont& f = BoxFont::Get();
        const RECT all{0, 0, p.w, p.h};
        p.Edge(0, 0, p.w, p.h, true);
        p.Fill(kBorder, kBorder, p.w - 2 * kBorder, kCaptionH, kCaption);
        f.Draw(p, kBorder + 4, kBorder + (kCaptionH - lineH_) / 2, d_.title, kCaptionText,
               RECT{kBorder, kBorder, p.w - kBorder, kBorder + kCaptionH}, true);
        if (!input_ && d_.icon != "none")
            DrawIcon(p, kBorder + kMargin, kBorder + kCaptionH + kMargin, d_.icon);
        const RECT body{kBorder, kBorder + kCaptionH, p.w - kBorder, p.h - kBorder};
        for (std::size_t i = 0; i < lines_.size(); ++i)
            f.Draw(p, textX_, textY_ + static_cast<int>(i) * lineH_, lines_[i], kText, body);
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            const Button& b = buttons_[i];
            bool focused = static_cast<int>(i) == focus_;
            bool down = static_cast<int>(i) == pressed_;
            int x = b.x, y = b.y, w = kButtonW, h = kButtonH;
            // The rim takes one pixel on each side, so the button's own edge is drawn one pixel
            // further in.
            if (focused) {  // the default button's black rim
                p.Fill(x, y, w, 1, kDarkShadow);
                p.Fill(x, y + h - 1, w, 1, kDarkShadow);
                p.Fill(x, y, 1, h, kDarkShadow);
                p.Fill(x + w - 1, y, 1, h, kDarkShadow);
                ++x, ++y, w -= 2, h -= 2;
            }
            if (down) {
                p.Fill(x, y, w, h, kFace);
                p.HLine(x, y, w, kShadow);
                p.VLine(x, y, h, kShadow);
            } else {
                p.Edge(x, y, w, h, true);
            }
            int tw = f.Width(b.label);
            // A pressed button's label moves one pixel right and down.
            int off = down ? 1 : 0;
            f.Draw(p, b.x + (kButtonW - tw) / 2 + off, b.y + (kButtonH - lineH_) / 2 + off, b.label, kText,
                   all);
            if (focused && !input_) {  // dotted focus rectangle
                for (int xx = b.x + 4; xx < b.x + kButtonW - 4; xx += 2) {
                    p.Put(xx, b.y + 4, kDarkShadow);
                    p.Put(xx, b.y + kButtonH - 5, kDarkShadow);
                }
                for (int yy = b.y + 4; yy < b.y + kButtonH - 4; yy += 2) {
                    p.Put(b.x + 4, yy, kDarkShadow);
                    p.Put(b.x + kButtonW - 5, yy, kDarkShadow);
                }
            }
        }
        if (input_) {
            p.Fill(editX_, editY_, editW_, editH_, kWindowBack);
            p.Edge(editX_, editY_, editW_, editH_, false);
            const RECT field{editX_ + 2, editY_ + 2, editX_ + editW_ - 2, editY_ + editH_ - 2};
            int tw = f.Width(text_);
            int room = field.right - field.left - 4;
            // The extra pixel is for the caret. With room for 322 pixels and a text of 400, the
            // text shifts left by 79 and the clip rectangle hides its start.
            int tx = field.left + 2 - std::max(0, tw + 1 - room);  // keep the end in view
            f.Draw(p, tx, editY_ + 3, text_, kText, field);
            if (caret) {
                int cx = std::min(tx + tw, field.right - 2);
                p.Fill(cx, editY_ + 3, 1, lineH_, kText);
            }
        }
    }

    void Show(HWND form, bool caret) {
        Picture p(w_, h_);
        Paint(p, caret);
        dirty_ = false;
        if (!overlay_) {
            TheHost().Present(p.px.data(), p.w, p.h, p.w);
            return;
        }
        // Over the form's picture, which stays as it is: what the form draws meanwhile shows around
        // the box and is all there when the box goes.
        const Canvas& c = CanvasOf(form);
        // Centred, but never off the top or left: a 360-pixel box on an 800-pixel canvas starts at
        // 220. OnMouse uses the same offsets, and the first Show comes before the first event
        // pump, so they are set in time.
        ox_ = std::max(0, (c.width - w_) / 2);
        oy_ = std::max(0, (c.height - h_) / 2);
        SetHostOverlay(std::move(p.px), ox_, oy_, w_, h_);
    }

    // Setting the answer is what ends the loop in Run. The handlers check it too, so input
    // arriving after it in the same pass changes nothing.
    void Press(const Button& b) { answer_ = BoxAnswer{b.ok, b.ok ? text_ : std::string()}; }

    void OnKey(int key) {
        if (answer_) return;
        const bool hasCancel = buttons_.size() > 1;
        switch (key) {
            case vk::Return:
                // In an input box Return is always OK. Focus stays on button 0 there, so the black
                // rim agrees with it.
                Press(input_ ? buttons_[0] : buttons_[focus_]);
                return;
            case vk::Escape:
                // With OK alone, Esc is OK.
                Press(buttons_[hasCancel ? 1 : 0]);
                return;
            case vk::Space:
                // In an input box a space is text and comes in through OnText, so the key itself
                // does nothing.
                if (!input_) Press(buttons_[focus_]);
                return;
            case vk::Tab:
            case vk::Left:
            case vk::Right:
                if (!input_ && hasCancel) {
                    // With two buttons either direction is the same move: 0 becomes 1 and 1
                    // becomes 0.
                    focus_ = 1 - focus_;
                    dirty_ = true;
                }
                return;
            case vk::Back:
                if (input_ && !text_.empty()) {
                    std::size_t i = text_.size() - 1;
                    // Steps back over continuation bytes to the character's first byte, so one
                    // press removes a whole kana of three bytes. The field has no cursor position;
                    // editing happens at the end.
                    while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80)
                        --i;
                    text_.erase(i);
                    dirty_ = true;
                }
                return;
            default:
                return;
        }
    }

    void OnText(const std::string& t) {
        if (!input_ || answer_) return;
        // Whole characters only, so the cut at the length limit never splits one.
        for (std::size_t i = 0; i < t.size();) {
            std::size_t n = NextCodePoint(t, i);
            unsigned char c = static_cast<unsigned char>(t[i]);
            // Control characters, among them tab, line breaks and delete, are skipped; the field
            // holds one line.
            if (n - i == 1 && (c < 0x20 || c == 0x7F)) {
                i = n;
                continue;
            }
            // The first character that does not fit ends the insertion, and the rest of t is
            // dropped with it.
            if (text_.size() + (n - i) > kMaxInput) break;
            text_.append(t, i, n - i);
            i = n;
        }
        dirty_ = true;
    }

    void OnMouse(int type, int x, int y, int button) {
        if (answer_ || button != 1) return;
        // Mouse positions come in canvas pixels when the box is an overlay and are shifted to the
        // box's own pixels. A box in its own window starts at (0, 0).
        int bx = x - (overlay_ ? ox_ : 0), by = y - (overlay_ ? oy_ : 0);
        const auto down = static_cast<int>(HostEvent::Type::MouseDown);
        const auto dbl = static_cast<int>(HostEvent::Type::MouseDoubleClick);
        const auto up = static_cast<int>(HostEvent::Type::MouseUp);
        // A double-click counts as a press, so the second of two quick clicks on a button is not
        // lost.
        if (type == down || type == dbl) {
            pressed_ = -1;
            for (std::size_t i = 0; i < buttons_.size(); ++i)
                if (buttons_[i].Hit(bx, by)) pressed_ = static_cast<int>(i);
            if (pressed_ >= 0 && !input_) focus_ = pressed_;
            dirty_ = true;
        } else if (type == up) {
            int was = pressed_;
            pressed_ = -1;
            dirty_ = true;
            // The answer comes on release, and only over the button that was pressed; sliding off
            // before letting go takes the click back.
            if (was >= 0 && buttons_[was].Hit(bx, by)) Press(buttons_[was]);
        }
    }

    BoxDescription d_;
    bool input_;
    std::string text_;
    bool overlay_ = false;
    int w_ = 0, h_ = 0, lineH_ = 0, textX_ = 0, textY_ = 0;
    int editX_ = 0, editY_ = 0, editW_ = 0, editH_ = 0;
    std::vector<std::string> lines_;
    std::vector<Button> buttons_;
    // Both are indexes into buttons_; pressed_ is -1 while no button is held down.
    int focus_ = 0, pressed_ = -1;
    bool dirty_ = true;
    int ox_ = 0, oy_ = 0;
    // Empty while the box is open.
    std::optional<BoxAnswer> answer_;
};

// A scripted answer returns at once, with no box shown and nothing recorded here. Otherwise the
// description, taken by value, gets the user's answer filled in before it is encoded for the
// record.
BoxAnswer Ask(const char* kind, BoxDescription d, bool input) {
    Host& host = TheHost();
    if (auto a = host.ScriptedBoxAnswer(kind, EncodeBox(d))) return *a;
    BoxAnswer a = ModalBox(d, input).Run();
    d.answer = a.ok ? "ok" : "cancel";
    d.answerText = a.text;
    host.Record(kind, EncodeBox(d, true));
    return a;
}

}  // namespace

int MsgBox(const std::string& prompt, int buttons, const std::string& title) {
    BoxDescription d;
    d.text = prompt;
    d.title = title.empty() ? kProgramTitle : title;
    d.icon = IconName(buttons);
    // Any button set other than OK alone is shown as OK and Cancel, so the result is IDOK or
    // IDCANCEL.
    d.buttons = (buttons & 0x0F) == mb::OKOnly ? "ok" : "okcancel";
    BoxAnswer a = Ask("msgbox", d, false);
    return a.ok ? IDOK : IDCANCEL;
}

std::string InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText) {
    BoxDescription d;
    d.text = prompt;
    d.title = title.empty() ? kProgramTitle : title;
    d.buttons = "okcancel";
    d.defaultText = defaultText;
    BoxAnswer a = Ask("inputbox", d, true);
    // Cancel and an empty text confirmed with OK both give the empty string; the caller cannot
    // tell them apart.
    return a.ok ? a.text : std::string();
}

}  // namespace plat
