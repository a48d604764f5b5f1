// frmPic and frmPic2: hidden forms that only carry built-in pictures. Neither is ever shown; each is
// loaded just while a picture is taken from it (Load, read the picture, Unload).
//
//   frmPic:  Picture3 (300 x 200, the background of room 0), Picture2 (300 x 200, the ending)
//   frmPic2: imgChr (168 x 200, the player sheet), imgEnemy (208 x 200, the enemy sheet)
//
// The pictures are there while the form is loaded. A picture taken from it (put into imgBack, made
// into a surface) stays valid after the unload.
#pragma once

#include "platform/toolkit/Controls.h"
#include "platform/toolkit/Form.h"

class FrmPic : public plat::Form {
  public:
    FrmPic();
    plat::PictureBox Picture3;
    plat::PictureBox Picture2;

  protected:
    void Loading() override;
    void Unloading() override;
    bool HasWindow() const override { return false; }
};

class FrmPic2 : public plat::Form {
  public:
    FrmPic2();
    plat::Image imgChr;
    plat::Image imgEnemy;

  protected:
    void Loading() override;
    void Unloading() override;
    bool HasWindow() const override { return false; }
};

extern FrmPic& frmPic;
extern FrmPic2& frmPic2;
