#pragma once

namespace admin {

// Installs Qt's German translations, so that Qt's own texts (the editor's context menu, say) read
// German like the rest of the window. False when the translations are not installed.
bool loadQtTranslations();

} // namespace admin
