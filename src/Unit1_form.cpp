// The form resource of the status window: every setting as designed.
#include "Unit1.h"

namespace {

TFontData WindowFont() {
  TFontData font;
  font.Name = "MS Sans Serif";
  font.Height = -11;
  font.Charset = DEFAULT_CHARSET;
  font.Color = clWindowText;
  font.Bold = false;
  return font;
}

TFontData BoldWindowFont() {
  TFontData font = WindowFont();
  font.Bold = true;
  return font;
}

TComponentResource Label(TLabelResource label) {
  return {TComponentResource::Kind::Label, std::move(label), {}};
}

TComponentResource Timer(TTimerResource timer) {
  return {TComponentResource::Kind::Timer, {}, timer};
}

}  // namespace

const TFormResource Form1Resource = {
    /*Name=*/"Form1",
    /*Caption=*/"v 2.1",
    /*Left=*/192,
    /*Top=*/107,
    /*ClientWidth=*/104,
    /*ClientHeight=*/39,
    /*BorderStyle=*/TBorderStyle::bsSingle,
    /*BorderIcons=*/biSystemMenu,
    /*FormStyle=*/TFormStyle::fsStayOnTop,
    /*Position=*/TPosition::poDesigned,
    /*Color=*/clBtnFace,
    /*Font=*/WindowFont(),
    /*Visible=*/false,
    /*OldCreateOrder=*/false,
    // The tool tip tells what the two lines show (Unit1.cpp).
    /*ShowHint=*/true,
    /*OnCreate=*/"FormCreate",
    /*OnShow=*/"FormShow",
    /*Components=*/
    {
        Label({"Label1", 8, 8, 10, 13, "IP", /*ParentFont=*/true, WindowFont(), /*AutoSize=*/true}),
        Timer({"Timer1", /*Interval=*/1000, /*Enabled=*/true, /*OnTimer=*/"Timer1Timer"}),
        // "ВНЕШНИЙ" in code page 1251.
        Label({"Label2", 8, 24, 63, 13, "\xC2\xCD\xC5\xD8\xCD\xC8\xC9", /*ParentFont=*/false,
               BoldWindowFont(), /*AutoSize=*/true}),
    },
};
