#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

// The login dialog of unit Anmeldung: short code and password, or, relabelled, the new password
// entered twice. The purpose of this class is only to collect the entries; the login decides.
class TPasswordDlg : public QDialog
{
    Q_OBJECT
public:
    // arguments: the command line without the program, as the main window got it.
    explicit TPasswordDlg(const QStringList &arguments, QWidget *parent = nullptr);

    // Turns the dialog into the password change: "Passwort" and "Prüfung", both fields masked.
    void prepareForChange();

    QLabel *a = nullptr;
    QLabel *b = nullptr;
    QLineEdit *benutzer = nullptr;
    QLineEdit *Password = nullptr;
    QCheckBox *changepw = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

private:
    void FormCreate(const QStringList &arguments);
};

} // namespace app
