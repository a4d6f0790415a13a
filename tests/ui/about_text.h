// The About box's texts measured in their design font ("MS Sans Serif", height -11) on the
// screen: Label5's width and Label9's height decide the box's client area.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

#include "splitter/ui/FormAbout.h"

struct AboutTextSizes {
  SIZE label5 = {}, label9 = {};
};

inline AboutTextSizes AboutTextsAtDesign(TFormAbout& a) {
  LOGFONTA lf = {};
  lf.lfHeight = -11;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  std::strcpy(lf.lfFaceName, "MS Sans Serif");
  HFONT font = CreateFontIndirectA(&lf);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  AboutTextSizes sizes;
  const std::string t5 = a.Label5.Caption(), t9 = a.Label9.Caption();
  GetTextExtentPoint32A(dc, t5.c_str(), static_cast<int>(t5.size()), &sizes.label5);
  GetTextExtentPoint32A(dc, t9.c_str(), static_cast<int>(t9.size()), &sizes.label9);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return sizes;
}
