#pragma once

#include <QString>

namespace platform {

// What keeps the running user from writing a file, or from making files in a folder, told in
// German with the user's and the path's name ("Der Benutzer maria darf den Ordner „…“ nicht
// beschreiben"); empty when nothing does. `what` names the path's kind and use, for example
// "den Ordner „%1“ (für die Sperrdatei)"; %1 becomes the path.
QString fileWriteProblem(const QString &file, const QString &what);
QString folderWriteProblem(const QString &folder, const QString &what);

} // namespace platform
