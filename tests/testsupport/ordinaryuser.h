#pragma once

// Runs a piece of a test as an ordinary user. Header only: velmaroadmin's tests link nothing of
// kalvor's.

#include <QDir>
#include <QFile>
#include <QString>
#include <sys/types.h>
#include <unistd.h>

namespace testsupport {

// Root writes and reads through every permission: where the tests run as root, the cases about
// a file's protection run as the user "nobody" for as long as this object lives. The folders
// given are opened to others, so that nobody reaches the files below them at all.
class OrdinaryUser
{
public:
    explicit OrdinaryUser(const QStringList &openFolders = {})
    {
        if (::geteuid() != 0)
            return;
        for (const QString &folder : openFolders)
            QFile::setPermissions(folder,
                                  QFile::permissions(folder) | QFile::ReadOther | QFile::ExeOther);
        constexpr uid_t kNobody = 65534;
        if (::setegid(kNobody) == 0)
            (void)::seteuid(kNobody);
    }
    ~OrdinaryUser()
    {
        if (::geteuid() != ::getuid())
            (void)::seteuid(::getuid());
        if (::getegid() != ::getgid())
            (void)::setegid(::getgid());
    }
    OrdinaryUser(const OrdinaryUser &) = delete;
    OrdinaryUser &operator=(const OrdinaryUser &) = delete;

    // False where root could not become nobody; the case would then prove nothing.
    bool ok() const { return ::geteuid() != 0; }
};

// Opens a folder to everyone, so that the ordinary user may create and replace files in it.
inline bool openToEveryone(const QString &folder)
{
    return QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
}

} // namespace testsupport
