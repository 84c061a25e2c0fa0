#pragma once

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QProxyStyle>

class QTabWidget;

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
    // A group box's title is drawn only where the repaint reaches it.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl part,
                         const QWidget *widget = nullptr) const override;

    // What tells one look from another: compared and hashed as it is, since building a key must
    // cost far less than drawing the look.
    struct LookKey
    {
        int element = 0;
        quint64 stateAndDirection = 0;
        qint64 palette = 0;
        quint64 lines = 0;
        quint64 shape = 0;
        quint64 size = 0;
        quint64 ratio = 0;
        quint64 title = 0;
        bool operator==(const LookKey &) const = default;
        friend size_t qHash(const LookKey &key, size_t seed);
    };
    // What a group box's part is measured from.
    struct PartKey
    {
        int part = 0;
        quint64 stateAndDirection = 0;
        quint64 controls = 0;
        quint64 lines = 0;
        quint64 alignment = 0;
        QRect rect;
        QString text;
        QFont font;
        bool operator==(const PartKey &) const = default;
        friend size_t qHash(const PartKey &key, size_t seed);
    };

private:
    bool m_caches = false;
    mutable QHash<LookKey, QPixmap> m_looks;
    mutable qint64 m_bytes = 0;
    mutable QHash<PartKey, QRect> m_parts;
};

// Puts the application's style under a PanelCacheStyle (once).
void installPanelCache();

// Lets `page` of `tabs` paint its background itself, in the colour of the tab widget's pane, as
// an opaque widget: a control on the page that shows another value then repaints the page under
// it, not the tab widget's frame and the window beneath the page as well. A control in a group
// box of the page copies what the box paints beneath it and is opaque too, so that it repaints
// alone. The page and its controls stay as they were (see-through) while the pane's colour is
// not solid under the style in use.
void paintPageAsPane(QTabWidget *tabs, QWidget *page);

} // namespace platform
