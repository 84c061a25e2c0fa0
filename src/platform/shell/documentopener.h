#pragma once

#include <QString>
#include <functional>

namespace platform {

// Opens a document or address with the desktop's program for it (the shell's "open"). A local
// path or a URL (file:, http:, with a #fragment) is accepted. False when nothing could open it.
bool openDocument(const QString &pathOrUrl);

// The seam behind openDocument: tests record the request instead of starting a program.
using DocumentOpener = std::function<bool(const QString &pathOrUrl)>;
void setDocumentOpener(DocumentOpener opener); // an empty one restores the desktop's

} // namespace platform
