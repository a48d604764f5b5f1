// The picture holders: their pictures are built into the program.
#include "window/frmPic.h"

using namespace plat;

// Allocated and never deleted, so no form destructor runs at process exit.
FrmPic& frmPic = *new FrmPic();
FrmPic2& frmPic2 = *new FrmPic2();

FrmPic::FrmPic()
    : Form(4620, 3480), Picture3(0, 0, 4560, 3060, vbBSNone), Picture2(0, 0, 4560, 3060, vbBSNone) {
    AddControl(Picture3);
    AddControl(Picture2);
}

void FrmPic::Loading() {
    Picture3.SetPicture(LoadBuiltInPicture("Picture3.png"));
    Picture2.SetPicture(LoadBuiltInPicture("Picture2.png"));
}

// Empty pictures replace the loaded ones, so the form holds them only between load and unload;
// Loading fetches them again next time.
void FrmPic::Unloading() {
    Picture3.SetPicture(Picture{});
    Picture2.SetPicture(Picture{});
}

// At 15 twips to a pixel, 2520 x 3000 is 168 x 200 pixels.
FrmPic2::FrmPic2() : Form(3300, 3480), imgChr(0, 0, 2520, 3000), imgEnemy(0, 0, 3120, 3000) {
    AddControl(imgChr);
    AddControl(imgEnemy);
}

void FrmPic2::Loading() {
    imgChr.SetPicture(LoadBuiltInPicture("imgChr.png"));
    imgEnemy.SetPicture(LoadBuiltInPicture("imgEnemy.png"));
}

void FrmPic2::Unloading() {
    imgChr.SetPicture(Picture{});
    imgEnemy.SetPicture(Picture{});
}
