// The About box (first cut: the window follows once the form library is in).
#include "splitter/ui/FormAbout.h"

TFormAbout::TFormAbout() {}

TFormAbout::~TFormAbout() {}

void TFormAbout::ShowAt(int, int) {}
