#pragma once

#include <QString>

class QFileDevice;

namespace platform {

// Why a file operation failed, in German, from the error number the C library set: the reasons a
// user can act on (no space left, no permission, a read-only file system) and a few more; the
// system's own text for the rest.
QString systemReason(int error);

// The same for a failed open, read or write of a Qt file (QFile, QSaveFile), whose error text Qt
// took from the C library. Where Qt has no such text ("Unknown error"), the error number taken
// right after the failed call, if any, gives the reason.
QString fileReason(const QFileDevice &file, int error = 0);

} // namespace platform
