#pragma once

#include "admin/categories.h"

#include <QMainWindow>
#include <array>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabBar;

namespace admin {

// The one window of velmaroadmin. The purpose of this class is to let the office edit, by
// category, the text files its ini file lists: one tab per file over one shared editor, with a
// single question before an edited text is left.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    // iniPath: the program's own ini file, read again at every choice of a category.
    explicit TForm1(const QString &iniPath, QWidget *parent = nullptr);

    // Text of status panel 0 (fixed) or 1 (save state).
    QString statusText(int panel) const;
    bool changed() const { return m_changed; }
    // The tab whose file the editor shows; -1 before a category with files is chosen.
    int currentTab() const { return m_current; }

public slots:
    // Offers to save an edited text. False only when the user chose to save but nothing was
    // written (the file could not be written, or "?" for lost characters was declined), so that
    // the action asking for the save goes no further.
    bool saveClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void WahlClick(int index);
    void controlChange(int index);
    void memoChange();

private:
    void FormClose(QCloseEvent *event);
    void switchTab(int index);
    void showHint(const QString &hint);
    void setSaveState(const QString &text);
    void selectCategory(int index);
    void selectTab(int index);
    QString currentCaption() const;

    QString m_iniPath;
    QGroupBox *m_wahl = nullptr;
    QButtonGroup *m_wahlItems = nullptr;
    QPushButton *m_save = nullptr;
    QTabBar *m_control = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QLabel *m_panel0 = nullptr;
    QLabel *m_panel1 = nullptr;

    std::array<QString, MaxEntries> m_paths;
    int m_category = -1;
    int m_current = -1;
    bool m_changed = false;
    // Set while the program itself moves the selection, so that no handler runs for it.
    bool m_updating = false;
};

} // namespace admin
