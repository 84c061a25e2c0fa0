#pragma once

#include <QAbstractScrollArea>
#include <QPointer>

namespace report {

class PageStore;

// Represents the preview control: one page of an attached page store at a zoom factor. The
// purpose of this class is to follow a store while it is being generated: it shows only pages
// 1 to the pages begun, zoom 2 to 2000 percent, and fits the page it shows to its width when
// that page first arrives.
class Preview : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit Preview(QWidget *parent = nullptr);

    void setPageStore(PageStore *store);
    PageStore *pageStore() const;

    int pageNumber() const { return m_pageNumber; }
    void setPageNumber(int number); // ignored outside 1 to the pages begun
    int zoom() const { return m_zoom; }
    void setZoom(int percent); // ignored outside 2 to 2000
    void zoomToFit();          // the whole page in the window
    void zoomToWidth();        // the page's width in the window

    static constexpr int MinZoom = 2;
    static constexpr int MaxZoom = 2000;

signals:
    void pageAvailable(int pagesFinished);
    void progressUpdate(int percent);
    void zoomChanged(int percent);
    void pageNumberChanged(int number);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void storePageAvailable(int pagesFinished);
    void storeCleared();
    QSizeF paperMm() const;
    double pxPerMm() const;
    void updateScrollBars();
    int zoomFor(double availablePx, double paperMm) const;

    QPointer<PageStore> m_store;
    int m_pageNumber = 1;
    int m_zoom = 100;
    bool m_fitted = false;
};

} // namespace report
