#pragma once

#include <QIcon>

namespace pricelist {

// The preview window's pictures, 22 x 22, by the index of the old image lists: 0 first, 1
// previous, 2 next, 3 last, 4 zoom in, 5 zoom out, 6 view, 7 print, 8 close, 9 help. Each icon
// carries the normal picture and a highlighted one (shown under the mouse). The desktop's icon
// theme is used when it has all ten; otherwise the pictures are drawn here.
QIcon previewIcon(int index);
constexpr int PreviewIconCount = 10;

} // namespace pricelist
