#pragma once

#include <QDialog>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace prospects {

// The new-offer dialog of unit neuinteressent: asks for the fax number or e-mail address a new
// offer is sent to, and the dispatch kind. The purpose of this class is only to collect the
// entry; the prospect window's new-offer action looks it up and creates the record. It is kept
// hidden between uses, with its text, kind, label and status text.
class TFneuInteressent : public QDialog
{
    Q_OBJECT

public:
    enum Kind
    {
        KindFax = 0,
        KindMail = 1,
    };

    explicit TFneuInteressent(QWidget *parent = nullptr);

    // The item index of the radio group Versand: 0 "Telefax", 1 "E-Mail".
    int versandIndex() const;
    void setVersandIndex(int index);
    // The text of a status bar panel (0 or 1).
    QString statusText(int panel) const;

    // A character typed into Fax: true keeps it; any other shows "Nur Zahlen!" for good.
    bool FaxKeyPress(QChar key);
    // The user chose a dispatch kind: the label follows, the focus goes to Fax.
    void VersandClick();

    QLabel *Label2 = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *Fax = nullptr;
    QGroupBox *Versand = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QStatusBar *StatusBar1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QButtonGroup *m_versandItems = nullptr;
    QLabel *m_panel0 = nullptr;
    QLabel *m_panel1 = nullptr;
};

} // namespace prospects
