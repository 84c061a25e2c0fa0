#pragma once

#include <QString>

namespace app {

// The readers of kalvor.ini in the program folder. Each one opens the file, reads its keys and
// lets go again: nothing is cached, so every call sees the file as it is now.
QString kalvorIniPath();

QString readDatabasePath();      // [db] Path, "*" = not configured
QString readOfferDatabasePath(); // [db] ABPath, "*" = not configured
int readNumberMinimum();         // [db] min, default 0
QString readNumberCondition();   // [db] minsql, default "?50000"
QString readTypeHint();          // [Help] typ, default empty
// [Word] "<type>-<dispatch>", default "*": the document handed to the desktop for a batch.
QString readDispatchDocument(const QString &typeText, const QString &dispatchText);

} // namespace app
