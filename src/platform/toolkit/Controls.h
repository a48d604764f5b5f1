// The window toolkit's controls: picture box, list box, label and image, as the game uses them.
//
// A control is placed on its form in twips (15 to a pixel) relative to the form's client area.
// Controls have no pixels of their own: a visible control paints itself onto the form's canvas,
// and the picture box's client area is where DirectDraw and GDI draw. Properties are read with
// Name() and written with SetName(), after the toolkit the game was written for.
//
// Controls are declared as members of their form and made real when the form is loaded, so they
// can be set up (caption, visibility, list entries) at any time; what is set before the load shows
// once the form is loaded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Pixels.h"
#include "platform/win/Window.h"

namespace plat {

class Form;

// Common colours of the toolkit (COLORREF).
constexpr COLORREF kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0x0000FF;

// Window states of a form.
constexpr int vbNormal = 0, vbMinimized = 1, vbMaximized = 2;

// Border styles of labels and picture boxes.
constexpr int vbBSNone = 0, vbFixedSingle = 1;

class Control {
  public:
    // Design placement in twips.
    Control(int leftTwips, int topTwips, int widthTwips, int heightTwips);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    // Placement in twips, relative to the form's client area.
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void Move(int leftTwips, int topTwips, int widthTwips, int heightTwips);

    // The outer rectangle in the form's client pixels.
    RECT Bounds() const;
    Form* Parent() const { return form_; }
    bool Loaded() const { return form_ != nullptr; }

    // ---- toolkit side ----
    // Paints the control onto its form's canvas (called by the form; only while loaded and visible).
    virtual void Paint() {}
    // Windowed controls cover the form's own drawing; windowless ones (labels) are drawn over it.
    virtual bool Windowed() const { return false; }
    // Mouse input inside Bounds(), in the control's own pixels (relative to Bounds()).
    virtual void OnMouse(int type, int x, int y, int button);
    // The form's font, which a control placed on it takes (labels and lists; a picture box keeps
    // the font of its own design).
    virtual void TakeFormFont(const plat::Font& /*font*/) {}
    // Called when the form loads or unloads the control.
    virtual void Attach(Form* form);
    virtual void Detach();
    // Forgets its window without destroying it (the platform has dropped every window).
    virtual void Abandon() { form_ = nullptr; }

  protected:
    // Asks the form to paint again what this control covers.
    void Invalidate();
    virtual void VisibilityChanged() {}

    Form* form_ = nullptr;
    bool visible_ = true;
    int left_, top_, width_, height_;
};

// Drawing with GDI on a window's client area, shared by forms and picture boxes: a current font,
// text colour and print position, printing, text measuring, clearing, picture copies, and a device
// context for GDI calls.
class DrawTarget {
  public:
    DrawTarget();
    virtual ~DrawTarget();

    // The font object (the Font property). Changing its size or name takes effect at the next print
    // and measure; surfaces given it with SetFont take it as it is at that call.
    plat::Font& Font() { return font_; }
    const plat::Font& Font() const { return font_; }
    // Shorthands for Font().Size (points).
    double FontSize() const;
    void SetFontSize(double points);

    COLORREF ForeColor() const { return foreColor_; }
    void SetForeColor(COLORREF color) { foreColor_ = color; }
    COLORREF BackColor() const { return backColor_; }
    void SetBackColor(COLORREF color) { backColor_ = color; }

    // The print position in pixels.
    float CurrentX() const { return currentX_; }
    float CurrentY() const { return currentY_; }
    void SetCurrentX(float x) { currentX_ = x; }
    void SetCurrentY(float y) { currentY_ = y; }

    // Prints one line at the print position in the current font and text colour, without a
    // background; the print position then moves to the start of the next line.
    void Print(const std::string& text);
    // Width and height of a text in the current font, in pixels.
    float TextWidth(const std::string& text) const;
    float TextHeight(const std::string& text) const;
    // Clears the client area to the background colour and moves the print position to (0, 0).
    void Cls();
    // Copies the part (srcX, srcY, srcW, srcH) of a picture onto the client area at (x, y), stretched
    // to w x h (plain source copy). Negative source sizes of -1 mean the whole picture.
    void PaintPicture(const Picture& picture, float x, float y, float w, float h, float srcX = 0,
                      float srcY = 0, float srcW = -1, float srcH = -1);
    // Shows what GDI drew (the form's persistent drawing, or a picture box's client area).
    void Refresh();

    // The client area's size in pixels (drawing scale in pixels).
    virtual int ScaleWidth() const = 0;
    virtual int ScaleHeight() const = 0;

    // ---- toolkit side ----
    // Where drawing lands: a view of the client area (the canvas, or the form's persistent image).
    virtual PixelView ClientView() = 0;
    // Drawing on the client area is done; show it.
    virtual void Drawn() = 0;

  protected:
    plat::Font font_;
    COLORREF foreColor_ = kBlack;
    COLORREF backColor_ = kBlack;
    float currentX_ = 0, currentY_ = 0;
};

// The picture box: a bordered child window whose client area DirectDraw presents into and GDI
// draws on directly (no persistent copy).
class PictureBox : public Control, public DrawTarget {
  public:
    PictureBox(int leftTwips, int topTwips, int widthTwips, int heightTwips, int borderStyle = vbFixedSingle);

    // The child window handle (hWnd) and a device context on its client area (hDC).
    HWND hWnd() const { return hwnd_; }
    HDC hDC();

    // A picture box of a hidden picture holder only holds a picture.
    const plat::Picture& Picture() const { return picture_; }
    void SetPicture(const plat::Picture& picture);

    // The client area in the form's client pixels.
    RECT ClientBounds() const;
    int ScaleWidth() const override { return ClientBounds().Width(); }
    int ScaleHeight() const override { return ClientBounds().Height(); }

    void Paint() override;
    bool Windowed() const override { return true; }
    void Attach(Form* form) override;
    void Detach() override;
    void Abandon() override;
    PixelView ClientView() override;
    void Drawn() override;

  protected:
    void VisibilityChanged() override;

  private:
    int border_;
    HWND hwnd_ = 0;
    HDC hdc_ = 0;
    plat::Picture picture_;
};

// The list box: entries in the order added (duplicates allowed), one selected index set by a click,
// a double-click event, and a vertical scroll bar when the entries overflow.
class ListBox : public Control {
  public:
    ListBox(int leftTwips, int topTwips, int widthTwips, int heightTwips);

    void AddItem(const std::string& item);
    // Removes entry `index`; an index outside 0..ListCount()-1 raises error 5.
    void RemoveItem(int index);
    void Clear();
    int ListCount() const { return static_cast<int>(items_.size()); }
    // Entry `index`; outside 0..ListCount()-1 List() gives the empty text and SetList() raises 381.
    std::string List(int index) const;
    void SetList(int index, const std::string& text);
    // The selected entry, -1 for none.
    int ListIndex() const { return listIndex_; }
    void SetListIndex(int index);
    // The first entry shown.
    int TopIndex() const { return topIndex_; }
    void SetTopIndex(int index);

    COLORREF ForeColor() const { return foreColor_; }
    void SetForeColor(COLORREF c);
    COLORREF BackColor() const { return backColor_; }
    void SetBackColor(COLORREF c);

    // Runs on a double-click on an entry (after the click has selected it).
    std::function<void()> OnDblClick;

    // Entries that fit without scrolling.
    int VisibleRows() const;

    // The entries' font (the form's, unless set).
    const plat::Font& Font() const { return font_; }
    void SetFont(const plat::Font& font);
    void TakeFormFont(const plat::Font& font) override { SetFont(font); }

    HWND hWnd() const { return hwnd_; }
    void Paint() override;
    bool Windowed() const override { return true; }
    void OnMouse(int type, int x, int y, int button) override;
    void Attach(Form* form) override;
    void Detach() override;
    void Abandon() override;
    // A double-click on entry `index` from a scripted run.
    void DoubleClickEntry(int index);

  protected:
    void VisibilityChanged() override;

  private:
    int RowHeight() const;
    bool HasScrollBar() const;
    void ClampTop();

    std::vector<std::string> items_;
    int listIndex_ = -1;
    int topIndex_ = 0;
    COLORREF foreColor_ = kBlack, backColor_ = kWhite;
    HWND hwnd_ = 0;
    plat::Font font_;
};

// A label: one line of text (the Caption) on a background, with an optional fixed single border.
class Label : public Control {
  public:
    Label(int leftTwips, int topTwips, int widthTwips, int heightTwips, std::string caption = {});

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    COLORREF ForeColor() const { return foreColor_; }
    void SetForeColor(COLORREF c);
    COLORREF BackColor() const { return backColor_; }
    void SetBackColor(COLORREF c);
    int BorderStyle() const { return border_; }
    void SetBorderStyle(int style);
    // The caption's font (the form's, unless set).
    const plat::Font& Font() const { return font_; }
    void SetFont(const plat::Font& font);
    void TakeFormFont(const plat::Font& font) override { SetFont(font); }

    void Paint() override;
    void Attach(Form* form) override;

  private:
    std::string caption_;
    COLORREF foreColor_ = kBlack, backColor_ = kWhite;
    int border_ = vbBSNone;
    plat::Font font_;
};

// An image control: holds a picture. The game keeps its image controls hidden.
class Image : public Control {
  public:
    Image(int leftTwips, int topTwips, int widthTwips, int heightTwips);

    const plat::Picture& Picture() const { return picture_; }
    void SetPicture(const plat::Picture& picture);

    void Paint() override;

  private:
    plat::Picture picture_;
};

// A built-in picture of the program (a file of assets/ by name); a missing one raises 53 and one
// that cannot be read 481.
Picture LoadBuiltInPicture(const std::string& name);

}  // namespace plat
