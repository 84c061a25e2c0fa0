#pragma once

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPushButton;

namespace dispatch {

// Represents the dialog "Angebot versenden": the advertisement type and the dispatch kind of a
// run, each picked from its text list. The purpose of this class is the choice only; the run is
// the caller's. Both lists are read from their files each time the dialog is made.
class Tfversand : public QDialog
{
    Q_OBJECT

public:
    explicit Tfversand(QWidget *parent = nullptr);

    QGroupBox *typbox = nullptr;
    QGroupBox *Versandbox = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    // The selected item of each group: its index from 0 (-1 without a selection) and its text.
    int typIndex() const;
    QString typText() const;
    int versandIndex() const;
    QString versandText() const;

    void accept() override;

private:
    void FormCreate();
    void fill(QGroupBox *box, QButtonGroup *group, const QStringList &items);

    QButtonGroup *m_typ = nullptr;
    QButtonGroup *m_versand = nullptr;
};

} // namespace dispatch
