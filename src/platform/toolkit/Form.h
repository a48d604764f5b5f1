// A form: a top-level window with a caption, an icon, a fixed single border and a persistent
// drawing of its own (what is printed or painted on it is kept in a back copy, so it survives being
// covered and comes back when a control over it is hidden).
//
// Width and Height are the outer size in twips, as the game sets them; the client area is the outer
// size less the fixed nominal frame (kFormFrame). The window state (normal or minimised) and the
// focus come from the host. A form that is never shown (a picture holder) only keeps its controls'
// pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/Controls.h"
#include "platform/win/Window.h"

namespace plat {

// The font a form has unless its design says otherwise, and so the font of the labels and lists
// placed on it: the system's 9-point gothic.
inline const plat::Font kFormFont{.sizePt = 9.0};

class Form : public DrawTarget {
  public:
    // Design outer size in twips.
    Form(int widthTwips, int heightTwips);
    ~Form() override;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Load makes the window (hidden) and its controls; Unload asks QueryUnload, then destroys them.
    // Loading a loaded form does nothing; unloading an unloaded one does nothing.
    void Load();
    void Unload();
    // The program ends: the window and its controls go without asking QueryUnload.
    void Destroy();
    bool Loaded() const { return loaded_; }
    // Shows the window (loading it first if needed), centred on the screen the first time.
    void Show();
    void Hide();
    bool Shown() const { return shown_; }
    // Gives the window the keyboard focus.
    void SetFocus();

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    void SetIcon(const Picture& icon);

    // Outer size in twips. Setting one resizes the window at once.
    int Width() const { return widthTwips_; }
    int Height() const { return heightTwips_; }
    void SetWidth(int twips);
    void SetHeight(int twips);
    // vbNormal or vbMinimized, as the host reports it.
    int WindowState() const;

    HWND hWnd() const { return hwnd_; }
    // A device context on the persistent drawing.
    HDC hDC();

    // The controls, in the order they were added (the later ones lie on top).
    void AddControl(Control& control);
    const std::vector<Control*>& Controls() const { return controls_; }

    // The window's closing handler. It may set cancel to keep the window open; unloadMode tells why
    // it closes (vbFormControlMenu for the close box, vbFormCode for Unload).
    virtual void QueryUnload(int& cancel, int unloadMode);
    static constexpr int vbFormControlMenu = 0, vbFormCode = 1;
    // The user closed the window (close box): QueryUnload. The pump then hides the window.
    void CloseRequested();
    // Forgets the window and its controls' windows without destroying them (after the platform has
    // dropped every window, as between test runs).
    void Abandon();

    // ---- toolkit side ----
    // Client size in pixels.
    int ClientWidth() const;
    int ClientHeight() const;
    int ScaleWidth() const override { return ClientWidth(); }
    int ScaleHeight() const override { return ClientHeight(); }
    // Paints the form's drawing and its controls onto the canvas within `area` (client pixels).
    void Repaint(const RECT& area);
    void RepaintAll();
    // Routes mouse input (client pixels) to the control under it.
    void RouteMouse(int type, int x, int y, int button);
    PixelView ClientView() override;
    void Drawn() override;
    // The canvas (what the host shows), client size; empty while the form has no window.
    PixelView CanvasView();
    // The persistent drawing (client size).
    Bitmap& Drawing() { return *image_; }

  protected:
    // Called after the window and controls are made, before the form is shown.
    virtual void Loading() {}
    // Called when the form unloads, after its controls are gone.
    virtual void Unloading() {}
    // Picture holders have no window at all; their controls only keep pictures.
    virtual bool HasWindow() const { return true; }

  private:
    void ApplySize();

    std::string caption_;
    Picture icon_;
    int widthTwips_, heightTwips_;
    HWND hwnd_ = 0;
    bool loaded_ = false;
    bool shown_ = false;
    HDC hdc_ = 0;
    std::shared_ptr<Bitmap> image_;
    std::vector<Control*> controls_;
};

}  // namespace plat
