#pragma once

#include <QList>
#include <QString>

namespace platform {

// One right that a program needs: to write a file, or to make files in a folder. `what` names
// the path's kind and use with %1 for the path, for example "den Ordner „%1“ (für die
// Sperrdatei)".
struct WriteNeed
{
    QString path;
    bool folder = false;
    QString what;
};

// The first of the rights that the running user lacks, told in German with the user's name, the
// path and what the office's administrator does about it; empty when every one is there.
QString missingWriteRight(const QList<WriteNeed> &needs);

} // namespace platform
