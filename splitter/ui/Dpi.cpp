/*
 * Chooses a font face by resolution and exact, case-sensitive name.
 */
#include "splitter/ui/Dpi.h"

std::string FaceForDpi(const std::string& face, int dpi) {
  if (dpi != kDesignDpi && face == "MS Sans Serif") return "Microsoft Sans Serif";
  return face;
}
