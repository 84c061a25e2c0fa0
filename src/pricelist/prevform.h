#pragma once

#include <QHash>
#include <QWidget>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QToolBar;
class QToolButton;

namespace report {
class Preview;
class PageStore;
} // namespace report

namespace pricelist {
class ZoomEdit;
}

// Represents the report preview window "Bericht": pages through a generated report, zooms,
// prints it and calls up help, and follows the generation in its status line. The purpose of
// this class is to wrap the preview control in the old window's tool bars and status panel.
// Every instance shows itself when created and frees itself when closed.
class TPrevForm : public QWidget
{
    Q_OBJECT

public:
    explicit TPrevForm(QWidget *owner = nullptr);
    ~TPrevForm() override;

    report::Preview *preview() const { return Preview; }

    void ShowStatus(const QString &text);
    void ShowPageCount();

    // Help context of the window and its bars; the office's help lives in hilfe/report.html.
    static constexpr int HelpContext = 2000;
    static QString helpFile();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createToolBars();
    void createStatusPanel();
    QToolButton *addButton(QToolBar *bar, const char *name, int picture, const QString &caption,
                           const QString &hint, QSize size);
    report::PageStore *store() const;
    void placeProgressBar();

    void firstClick();
    void prevClick();
    void nextClick();
    void lastClick();
    void T7Click();
    void T5Click();
    void GesamteSeite1Click();
    void BreitederSeite1Click();
    void N111Click();
    void ZoomChange();
    void DruckenClick();
    void T11Click();
    void SchliessenClick();
    void Schlieen1Click();
    void Symbolunterschriften1Click();
    void PreviewPageAvailable(int pagesFinished);
    void PreviewProgressUpdate(int progress);
    void writeZoom();

    QWidget *CoolBar1;
    QToolBar *Toolbar;
    QToolBar *ToolBar1;
    QToolButton *T1, *T2, *T3, *T4, *T5, *T6, *T7, *T8, *T10, *T11;
    QMenu *Ansichtmenu;
    QMenu *Kontextmenu;
    QMenu *MainMenu1;
    QAction *GesamteSeite1, *BreitederSeite1, *N111, *Symbolunterschriften1, *Schlieen1;
    report::Preview *Preview;
    QFrame *Panel1;
    QLabel *Seite;
    pricelist::ZoomEdit *zoom;
    QLabel *Label1;
    QLabel *status;
    QProgressBar *Progressbar;
    QHash<QObject *, QString> m_statusTexts;
};
