/*
 * Draws one page of the attached store as a white sheet on grey, scaled by the zoom and shifted by
 * the scroll bars. The page number, zoom and scroll positions are the state; paintEvent() works
 * out the picture from them each time, so the setters only change a value and request a repaint.
 * Whatever alters the sheet's pixel size or the viewport must also go through updateScrollBars().
 * Store notifications arrive in storePageAvailable(), which fits the first page shown to the
 * window's width.
 */
#include "platform/report/preview.h"

#include "platform/report/pagepainter.h"
#include "platform/report/pagestore.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <cmath>

namespace report {

namespace {
constexpr int Gap = 10; // grey border around the page, in pixels
const QSizeF A4{210, 297};
} // namespace

Preview::Preview(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::StyledPanel);
    viewport()->setMouseTracking(true);
    setMouseTracking(true);
    // The page follows the thumb while it is dragged.
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
    updateScrollBars();
}

void Preview::setPageStore(PageStore *store)
{
    // Without this, a store that lives on would keep driving this view after another one is
    // attached.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    m_pageNumber = 1;
    m_fitted = false;
    if (store) {
        // Queued: the notifications reach the window as posted messages, in page order.
        connect(store, &PageStore::pageAvailable, this, &Preview::storePageAvailable,
                Qt::QueuedConnection);
        connect(store, &PageStore::progressUpdate, this, &Preview::progressUpdate,
                Qt::QueuedConnection);
        // Not queued, unlike the two above: within one thread the view returns to page 1 before
        // clear() returns.
        connect(store, &PageStore::cleared, this, &Preview::storeCleared);
        // Pages finished before attaching sent their signals to nobody here, so one notification
        // is posted for them. The lambda looks at m_store again, as the store may be gone by the
        // time it runs.
        if (store->page(1))
            QMetaObject::invokeMethod(
                this, [this] { storePageAvailable(m_store ? m_store->pagesFinished() : 0); },
                Qt::QueuedConnection);
    }
    updateScrollBars();
    viewport()->update();
}

PageStore *Preview::pageStore() const
{
    return m_store;
}

void Preview::storeCleared()
{
    m_pageNumber = 1;
    m_fitted = false;
    viewport()->update();
}

// m_fitted limits the automatic fit to once per attached store or clearing, so later pages do not
// undo a zoom the user has picked.
void Preview::storePageAvailable(int pagesFinished)
{
    if (!m_fitted && m_store && m_store->page(m_pageNumber)) {
        m_fitted = true;
        zoomToWidth();
    }
    if (m_pageNumber == pagesFinished)
        viewport()->update(); // the page on show has just arrived
    emit pageAvailable(pagesFinished);
}

// The limit is the pages begun, not finished: the page in progress can be chosen and shows as an
// empty sheet until it arrives.
void Preview::setPageNumber(int number)
{
    const int begun = m_store ? m_store->pagesBegun() : 0;
    if (number < 1 || number > begun || number == m_pageNumber)
        return;
    m_pageNumber = number;
    verticalScrollBar()->setValue(0);
    viewport()->update();
    emit pageNumberChanged(number);
}

void Preview::setZoom(int percent)
{
    if (percent < MinZoom || percent > MaxZoom || percent == m_zoom)
        return;
    m_zoom = percent;
    updateScrollBars();
    viewport()->update();
    emit zoomChanged(percent);
}

// Rounds down so that the paper does not exceed the space, unless MinZoom forces it to. At 96 dpi
// A4 is about 793.7 px wide at 100 percent, so 780 px available give 98.27 and thus 98.
int Preview::zoomFor(double availablePx, double paperMm) const
{
    const double pxPerMmAt100 = logicalDpiX() / 25.4;
    const int z = int(std::floor(availablePx * 100.0 / (paperMm * pxPerMmAt100)));
    return std::clamp(z, MinZoom, MaxZoom);
}

// The smaller of the two zooms wins, since the larger would push the other dimension out of the
// window.
void Preview::zoomToFit()
{
    const QSizeF paper = paperMm();
    const int byWidth = zoomFor(viewport()->width() - 2 * Gap, paper.width());
    const double pxPerMmAt100 = logicalDpiY() / 25.4;
    const int byHeight = std::clamp(
        int(std::floor((viewport()->height() - 2 * Gap) * 100.0 / (paper.height() * pxPerMmAt100))),
        MinZoom, MaxZoom);
    setZoom(std::min(byWidth, byHeight));
}

void Preview::zoomToWidth()
{
    // Leave room for the vertical scroll bar that the taller page will bring.
    int width = viewport()->width();
    if (!verticalScrollBar()->isVisible())
        width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    setZoom(zoomFor(width - 2 * Gap, paperMm().width()));
}

// Falls back from the page on show to page 1, then to A4, so the sheet has a size even before
// anything is generated.
QSizeF Preview::paperMm() const
{
    if (m_store)
        if (const Page *page = m_store->page(m_pageNumber))
            return page->paper;
    if (m_store && m_store->page(1))
        return m_store->page(1)->paper;
    return A4;
}

double Preview::pxPerMm() const
{
    return logicalDpiX() / 25.4 * m_zoom / 100.0;
}

// The range is what sticks out of the viewport, 0 if nothing does. A4 at 100 percent and 96 dpi
// needs 794 + 20 = 814 px, so a viewport 600 px wide scrolls from 0 to 214.
void Preview::updateScrollBars()
{
    const QSizeF paper = paperMm() * pxPerMm();
    const int contentW = int(std::ceil(paper.width())) + 2 * Gap;
    const int contentH = int(std::ceil(paper.height())) + 2 * Gap;
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, contentW - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, contentH - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(20);
}

void Preview::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// Repaints everything instead of moving pixels, because the sheet's place is computed from the
// scroll values in paintEvent().
void Preview::scrollContentsBy(int, int)
{
    viewport()->update();
}

void Preview::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor(0x80, 0x80, 0x80));
    const double scale = pxPerMm();
    const QSizeF paper = paperMm() * scale;
    double x = Gap - horizontalScrollBar()->value();
    // A page narrower than the window stands in its middle.
    if (paper.width() + 2 * Gap < viewport()->width())
        x = (viewport()->width() - paper.width()) / 2.0;
    const double y = Gap - verticalScrollBar()->value();
    const QRectF sheet(x, y, paper.width(), paper.height());
    // The shadow comes first; the sheet then covers all but a 3 pixel rim at the right and bottom.
    painter.fillRect(sheet.translated(3, 3), QColor(0x40, 0x40, 0x40));
    painter.fillRect(sheet, Qt::white);
    if (!m_store)
        return;
    if (const Page *page = m_store->page(m_pageNumber)) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Keeps items that reach past the paper's edge off the grey surroundings.
        painter.setClipRect(sheet);
        paintPage(painter, *page, scale, sheet.topLeft());
    }
}

} // namespace report
