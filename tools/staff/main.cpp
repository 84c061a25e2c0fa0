// kalvor-staff: the office's staff login table system/ma.dbf, from the command line.
// A new member gets an empty password, so that their first login asks them for one.

#include "app/stafftable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Created at first use. Nothing flushes it explicitly; what is still buffered is written when the
// static stream is destroyed at exit.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Returns 2, so that a script can tell a wrong call from a failed one, for which fail() returns 1.
int usage()
{
    err() << QStringLiteral(
        "Aufruf:\n"
        "  kalvor-staff create <Büroordner> <KÜRZEL> <Vorname> <Name>\n"
        "      legt system/ma.dbf mit diesem ersten Mitarbeiter an\n"
        "  kalvor-staff add <Büroordner> <KÜRZEL> <Vorname> <Name>\n"
        "      fügt einen Mitarbeiter hinzu\n"
        "  kalvor-staff reset <Büroordner> <KÜRZEL>\n"
        "      löscht das Passwort; die nächste Anmeldung fragt nach einem neuen\n"
        "  kalvor-staff list <Büroordner>\n"
        "      zeigt die Mitarbeiter und ob ihr Passwort gesetzt ist\n");
    err().flush();
    return 2;
}

int fail(const QString &message)
{
    err() << QStringLiteral("kalvor-staff: ") << message << '\n';
    err().flush();
    return 1;
}

QString tableOf(const QString &office)
{
    return QDir(office).filePath(QStringLiteral("system/ma.dbf"));
}

int run(const QStringList &args)
{
    if (args.size() < 2)
        return usage();
    const QString command = args[0];
    const QString office = args[1];
    // Checked before the command is looked at, so a missing folder is reported even when the
    // command is unknown too.
    if (!QFileInfo(office).isDir())
        return fail(QStringLiteral("Den Büroordner %1 gibt es nicht.")
                        .arg(QDir::toNativeSeparators(office)));
    const app::StaffTable table(tableOf(office));

    // The argument count must fit exactly; otherwise control falls through to usage() at the end.
    if ((command == QLatin1String("create") || command == QLatin1String("add")) &&
        args.size() == 5) {
        // "create <Büroordner> ab Anna Berg" gives {"Anna", "Berg", "AB", {}}: the order differs
        // from the command line, the KÜRZEL is put in upper case, and the password is left empty.
        const app::StaffRow row{args[3], args[4], args[2].toUpper(), {}};
        if (command == QLatin1String("create")) {
            // mkpath() also succeeds when the folder is already there, so an office with a system
            // folder is no error.
            if (!QDir(office).mkpath(QStringLiteral("system")))
                return fail(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.")
                                .arg(QDir::toNativeSeparators(
                                    QDir(office).filePath(QStringLiteral("system")))));
            app::StaffTable::create(table.path(), {row});
            out() << QStringLiteral("Angelegt: ") << QDir::toNativeSeparators(table.path()) << '\n';
        } else {
            table.addRow(row);
        }
        out() << row.kuerzel << QStringLiteral(" (") << row.displayName()
              << QStringLiteral("): das Passwort wird bei der ersten Anmeldung vergeben.\n");
        return 0;
    }
    if (command == QLatin1String("reset") && args.size() == 3) {
        // The empty second argument is the new password.
        table.writePassword(args[2], {});
        out() << args[2].toUpper()
              << QStringLiteral(": Passwort gelöscht; die nächste Anmeldung fragt nach einem "
                                "neuen.\n");
        return 0;
    }
    if (command == QLatin1String("list") && args.size() == 2) {
        // Shows only whether a password is set and does not print the stored value.
        for (const app::StaffRow &row : table.rows())
            out() << row.kuerzel << '\t' << row.displayName() << '\t'
                  << (row.pw.isEmpty() ? QStringLiteral("kein Passwort")
                                       : QStringLiteral("Passwort gesetzt"))
                  << '\n';
        return 0;
    }
    return usage();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // The table's errors are not handled in run(); a platform::Error from there ends here as a
    // message and exit code 1, so the success lines after the failing call are not printed.
    try {
        return run(QCoreApplication::arguments().mid(1));
    } catch (const platform::Error &e) {
        return fail(e.message());
    }
}
