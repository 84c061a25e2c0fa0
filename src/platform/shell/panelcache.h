#pragma once

#include <QHash>
#include <QPixmap>
#include <QProxyStyle>

namespace platform {

// The application's style with the panels of line edits and the frames of group boxes drawn
// once per look and then copied, and the parts of group boxes measured once. Fusion draws each
// field's rounded, antialiased frame (and loads and stretches the group box's frame image) anew on
// every repaint, and a record change repaints every field that shows another value, with the group
// box beneath it: kept as pixmaps (as Fusion already keeps its buttons), only the texts are drawn
// anew. Texts are never kept, so that they are drawn as the desktop draws text. Other styles draw
// as they do.
class PanelCacheStyle : public QProxyStyle
{
public:
    // Takes over `base` (the application's style when null).
    explicit PanelCacheStyle(QStyle *base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    // A group box's parts are measured on its title's text three times per repaint: measured
    // once per title, font and size.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl part,
                         const QWidget *widget = nullptr) const override;

private:
    bool m_caches = false;
    mutable QHash<QString, QPixmap> m_looks;
    mutable qint64 m_bytes = 0;
    mutable QHash<QString, QRect> m_parts;
};

// Puts the application's style under a PanelCacheStyle (once).
void installPanelCache();

} // namespace platform
