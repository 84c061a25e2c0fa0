#pragma once

#include "app/currentuser.h"

#include <QMainWindow>
#include <QStringList>

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QAction;

namespace app {

class DocumentWindow;

// The main window: the frame of the document windows, holder of the run's state (current user,
// number minimum and condition) and of the rights check. The purpose of this class is to be the
// one place later windows reach for that state, through Tfmain::instance().
class Tfmain : public QMainWindow
{
    Q_OBJECT
public:
    // Creation reads the numbering values, runs the login and sets the caption. It throws
    // platform::Halt when the login is cancelled or ends in an error (shown first).
    explicit Tfmain(const QStringList &arguments, QWidget *parent = nullptr);
    ~Tfmain() override;

    static Tfmain *instance();

    bool CheckRight(int right) const;

    const CurrentUser &currentUser() const { return m_user; }
    int numberMinimum() const { return m_numberMinimum; }
    QString numberCondition() const { return m_numberCondition; }

    QMdiArea *mdiArea() const { return m_mdi; }
    // Places a document window inside the frame, maximised, and makes it the active one.
    void addDocument(DocumentWindow *document);

    static QString captionFor(const QString &displayName);

public slots:
    void Beenden1Click();
    void Info1Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate(const QStringList &arguments);
    void mergeMenus(const QMdiSubWindow *leaving = nullptr);

    QMdiArea *m_mdi = nullptr;
    QMenu *m_datei = nullptr;
    QMenu *m_hilfe = nullptr;
    CurrentUser m_user;
    int m_numberMinimum = 0;
    QString m_numberCondition;
};

} // namespace app
