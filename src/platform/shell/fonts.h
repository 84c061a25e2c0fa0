#pragma once

#include <QFont>

namespace platform {

// Maps the Windows face names of the forms and reports onto their metric twins (Arial onto
// Liberation Sans), so that widths laid out for the old fonts still fit.
void installFontSubstitutes();
// The forms' font: MS Sans Serif 8 pt.
QFont formFont();

} // namespace platform
