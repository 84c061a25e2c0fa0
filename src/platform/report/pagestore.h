#pragma once

#include "platform/report/page.h"

#include <QList>
#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <QString>
#include <memory>

class QPrinter;
class QWidget;

namespace report {

class Generator;

// The settings one printout is made with; the printer itself (name, resolution) is the store's
// QPrinter.
struct PrintSettings
{
    int copies = 1;
    int firstPage = 0; // 0 and 0: every page
    int lastPage = 0;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
};

// Represents the generated pages of one report and the printer they go to (the old platform's
// report printer). The purpose of this class is to let a preview show pages while later ones are
// still being generated, and to print the same pages on a printer or into a PDF file.
class PageStore : public QObject
{
    Q_OBJECT

public:
    explicit PageStore(QObject *parent = nullptr);
    ~PageStore() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    // Pages started so far: one ahead of the finished ones while generation runs.
    int pagesBegun() const { return m_begun; }
    int pagesFinished() const { return int(m_pages.size()); }
    bool isComplete() const { return m_complete; }
    bool isGenerating() const;
    int progress() const { return m_progress; }
    // A finished page by its 1-based number, or nullptr.
    const Page *page(int number) const;

    QPrinter &printer();
    PrintSettings &settings() { return m_settings; }
    const PrintSettings &settings() const { return m_settings; }

    // The print set-up step: the platform's print dialog (through the seam of printersetup.h)
    // with printer, copies and page range. Confirmed: settings taken over, true.
    bool printSetup(QWidget *parent = nullptr);
    // Prints the pages in the chosen range (finishing generation first) on the printer.
    // False when nothing was printed: no usable printer, the job failed or was cancelled.
    bool print(QWidget *parent = nullptr);

    // For the generator.
    void clear();
    void beginPage();
    void finishPage(Page page);
    void setProgress(int percent);
    void complete();
    void setGenerator(Generator *generator);
    // Runs what is left of the generation at once.
    void finishGeneration();

signals:
    void cleared();
    void pageAvailable(int pagesFinished);
    void progressUpdate(int percent);
    void completed();

private:
    QString m_title;
    QList<Page> m_pages;
    int m_begun = 0;
    int m_progress = 0;
    bool m_complete = false;
    PrintSettings m_settings;
    std::unique_ptr<QPrinter> m_printer;
    QPointer<Generator> m_generator;
};

} // namespace report
