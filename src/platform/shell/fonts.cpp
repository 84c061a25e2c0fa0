/*
 * Registers fallback families with Qt, so that a font requested by its Windows name, as in
 * formFont, resolves to a substitute where that face is missing.
 */
#include "platform/shell/fonts.h"

#include <QStringList>

namespace platform {

namespace {
void substitute(const char *face, const char *twin, const char *other)
{
    // Order matters: Qt tries twin before other.
    QFont::insertSubstitutions(QLatin1String(face),
                               QStringList{QLatin1String(twin), QLatin1String(other)});
}
} // namespace

void installFontSubstitutes()
{
    substitute("Arial", "Liberation Sans", "Arimo");
    substitute("MS Sans Serif", "Liberation Sans", "Arimo");
    substitute("Times New Roman", "Liberation Serif", "Tinos");
    substitute("Courier New", "Liberation Mono", "Cousine");
}

QFont formFont()
{
    return QFont(QStringLiteral("MS Sans Serif"), 8);
}

} // namespace platform
