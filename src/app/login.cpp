#include "app/login.h"

#include "app/passworddlg.h"
#include "app/passwordhash.h"
#include "app/stafftable.h"
#include "platform/core/errors.h"
#include "platform/core/programfolder.h"
#include "platform/core/writeaccess.h"
#include "platform/dialogs/messagedlg.h"
#include "platform/text/ansitext.h"
#include "platform/text/inifile.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <optional>

namespace app {

namespace {

using platform::MessageDlg;
using platform::MsgButton;
using platform::MsgKind;

LoginOverride &installedOverride()
{
    static LoginOverride override;
    return override;
}

PasswordDialogRunner &installedRunner()
{
    static PasswordDialogRunner runner;
    return runner;
}

int runDialog(TPasswordDlg &dialog)
{
    if (installedRunner())
        return installedRunner()(dialog);
    return dialog.exec();
}

QString legacyKeyText()
{
    const platform::IniFile ini(platform::programFolder() + QStringLiteral("kalvor.ini"));
    return ini.readString(QString::fromUtf16(kLegacyKeySection), QString::fromUtf16(kLegacyKeyName),
                          QString());
}

// The key byte of the old scramble; nullopt when kalvor.ini has none, or no number 0 to 255.
std::optional<quint8> legacyKeyByte()
{
    int key = -1;
    if (!platform::parseIniInteger(legacyKeyText(), &key) || key < 0 || key > 255)
        return std::nullopt;
    return quint8(key);
}

QString tooLongText()
{
    return QStringLiteral("Das Passwort darf höchstens %1 Zeichen lang sein.")
        .arg(kMaxPasswordLength);
}

enum class Check
{
    Match,
    Mismatch,
    NoLegacyKey
};

// How the entry compares with the stored `pw`: empty means not set and matches only an empty
// entry, a hash is verified, anything else is a password of the old table in its scramble.
Check checkPassword(const QByteArray &stored, const QString &entered)
{
    if (stored.isEmpty())
        return entered.isEmpty() ? Check::Match : Check::Mismatch;
    if (isPasswordHash(stored))
        return verifyPasswordHash(stored, entered) ? Check::Match : Check::Mismatch;
    const std::optional<quint8> key = legacyKeyByte();
    if (!key)
        return Check::NoLegacyKey;
    // dBASE pads the field and gives it back without trailing blanks, so a scramble that ended
    // in a blank (a "z" with the key 0x5A) was stored shorter: both are compared without them.
    const auto withoutTrailingBlanks = [](QByteArray bytes) {
        while (bytes.endsWith(' '))
            bytes.chop(1);
        return bytes;
    };
    return withoutTrailingBlanks(ScramblePassword(platform::encodeAnsi(entered), *key)) ==
                   withoutTrailingBlanks(stored)
               ? Check::Match
               : Check::Mismatch;
}

// Stores a hash of the password; a failure is shown and leaves the old password in force.
void storePassword(const StaffTable &table, const QString &shortCode, const QString &password)
{
    try {
        table.writePassword(shortCode, hashPassword(password));
    } catch (const platform::Error &e) {
        MessageDlg(e.message() + QStringLiteral("\nDas bisherige Passwort bleibt gültig."),
                   MsgKind::Error, MsgButton::Ok);
    }
}

void changePassword(const StaffTable &table, const QString &shortCode, const QStringList &arguments)
{
    TPasswordDlg dialog(arguments);
    dialog.prepareForChange();
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    const QString first = dialog.benutzer->text();
    const QString second = dialog.Password->text();
    if (first != second) {
        MessageDlg(QStringLiteral("Die Passwortwiederholung stimmt nicht überein. Programm wird "
                                  "gestoppt."),
                   MsgKind::Warning, MsgButton::Abort);
        throw platform::Halt(1);
    }
    if (first.isEmpty()) {
        MessageDlg(QStringLiteral("Das Passwort darf nicht leer sein. Programm wird gestoppt."),
                   MsgKind::Warning, MsgButton::Abort);
        throw platform::Halt(1);
    }
    if (passwordLength(first) > kMaxPasswordLength) {
        MessageDlg(tooLongText() + QStringLiteral(" Das bisherige Passwort bleibt gültig."),
                   MsgKind::Warning, MsgButton::Ok);
        return;
    }
    storePassword(table, shortCode, first);
}

// What keeps this user from changing the staff table: a login that sets or renews a password
// writes it, under a lock file beside it. Told before the first dialog, not after the password.
QString staffTableWriteProblem(const StaffTable &table)
{
    const QFileInfo info(table.path());
    if (!info.absoluteDir().exists())
        return {}; // the lookup tells that the table is missing
    QList<platform::WriteNeed> needs{
        {info.absolutePath(), true,
         QStringLiteral("den Ordner „%1“ (für die Sperrdatei %2 und die neue Fassung der "
                        "Mitarbeitertabelle)")
             .arg(QStringLiteral("%1"), QFileInfo(table.lockPath()).fileName())}};
    if (info.exists())
        needs.append(
            {info.absoluteFilePath(), false, QStringLiteral("die Mitarbeitertabelle „%1“")});
    const QString missing = platform::missingWriteRight(needs);
    return missing.isEmpty() ? missing : missing + QStringLiteral(" Programm wird gestoppt.");
}

} // namespace

void setPasswordDialogRunner(PasswordDialogRunner runner)
{
    installedRunner() = std::move(runner);
}

void setLoginOverride(LoginOverride override)
{
    installedOverride() = std::move(override);
}

CurrentUser runLogin(const QStringList &arguments)
{
    if (installedOverride())
        return installedOverride()(arguments);
    const StaffTable table(StaffTable::officePath());
    if (const QString missing = staffTableWriteProblem(table); !missing.isEmpty()) {
        MessageDlg(missing, MsgKind::Error, MsgButton::Ok);
        throw platform::Halt(1);
    }
    CurrentUser user;
    QString password;
    QByteArray stored;
    bool changeWanted = false;
    bool found = false;
    while (!found) {
        TPasswordDlg dialog(arguments);
        if (runDialog(dialog) != QDialog::Accepted)
            throw platform::Halt(1);
        changeWanted = dialog.changepw->isChecked();
        password = dialog.Password->text();

        QList<StaffRow> rows;
        try {
            rows = table.findByShortCode(dialog.benutzer->text());
        } catch (const StaffTableError &e) {
            MessageDlg(e.message(), MsgKind::Error, MsgButton::Ok);
            continue;
        }
        if (rows.size() != 1) {
            MessageDlg(QStringLiteral("Unbekanter Benutzer. Bitte geben Sie einen gültigen "
                                      "Benutzernamen und Passwort ein."),
                       MsgKind::Error, MsgButton::Ok);
            continue;
        }
        const StaffRow &row = rows.first();
        // Put into the table by hand or by an old tool: its protocol files could go anywhere.
        if (const QString fault = shortCodeFault(row.kuerzel); !fault.isEmpty()) {
            MessageDlg(fault + QStringLiteral(" Bitte wenden Sie sich an die Systembetreuung."),
                       MsgKind::Error, MsgButton::Ok);
            continue;
        }
        user = {row.kuerzel.toUpper(), row.displayName()};
        stored = row.pw;

        if (passwordLength(password) > kMaxPasswordLength) {
            MessageDlg(tooLongText(), MsgKind::Error, MsgButton::Ok);
            continue;
        }
        Check check = Check::Mismatch;
        try {
            check = checkPassword(stored, password);
        } catch (const platform::Error &e) {
            // Unchecked, no one comes in: the dialog comes back, as after a wrong password.
            MessageDlg(e.message(), MsgKind::Error, MsgButton::Ok);
            continue;
        }
        switch (check) {
        case Check::Match:
            found = true;
            break;
        case Check::Mismatch:
            MessageDlg(QStringLiteral("Das eingegebene Passwort ist falsch. Bitte wiederholen Sie "
                                      "die Eingabe."),
                       MsgKind::Error, MsgButton::Ok);
            break;
        case Check::NoLegacyKey:
            MessageDlg(
                QStringLiteral("Das Passwort von %1 stammt aus dem alten Programm und kann "
                               "nicht geprüft werden, weil in %2 der Schlüssel [%3] %4 "
                               "%5. Bitte wenden Sie sich an die Systembetreuung.")
                    .arg(user.shortCode, platform::programFolder() + QStringLiteral("kalvor.ini"),
                         QString::fromUtf16(kLegacyKeySection), QString::fromUtf16(kLegacyKeyName),
                         legacyKeyText().trimmed().isEmpty()
                             ? QStringLiteral("fehlt")
                             : QStringLiteral("keine Zahl von 0 bis 255 ist")),
                MsgKind::Error, MsgButton::Ok);
            break;
        }
        if (found && password.isEmpty()) {
            MessageDlg(QStringLiteral("Das Passwort ist nicht gesetzt. Bitte geben Sie ein neues "
                                      "Passwort zweimal ein."),
                       MsgKind::Information, MsgButton::Ok);
            changeWanted = true;
        }
    }

    // An old scrambled password, or a hash made with weaker limits, is stored anew as a hash.
    if (!stored.isEmpty() && passwordNeedsRehash(stored))
        storePassword(table, user.shortCode, password);
    if (changeWanted)
        changePassword(table, user.shortCode, arguments);
    return user;
}

} // namespace app
