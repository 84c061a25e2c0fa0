/*
 * Creates and checks the Argon2id strings kept as stored passwords, and undoes the older XOR
 * scramble. Hashing and the rehash test read the same cost setting, so changing it affects both
 * new hashes and the verdict on old ones. Verifying takes its cost from the stored string instead.
 */
#include "app/passwordhash.h"

#include "platform/core/errors.h"

#include <QList>
#include <sodium.h>

namespace app {

namespace {

// Called before each hash operation; sodium_init returns 1 when already initialised, so only a
// negative result is a failure.
void initSodium()
{
    if (sodium_init() < 0)
        throw platform::Error(QStringLiteral("Die Verschlüsselungsbibliothek konnte nicht "
                                             "gestartet werden."));
}

// The password's bytes, wiped again when they are no longer needed.
class SecretBytes
{
public:
    explicit SecretBytes(const QString &text) : m_bytes(text.toUtf8()) {}
    ~SecretBytes() { sodium_memzero(m_bytes.data(), size_t(m_bytes.size())); }
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;
    const char *data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

PasswordHashCost &cost()
{
    static PasswordHashCost value = defaultPasswordHashCost();
    return value;
}

} // namespace

PasswordHashCost defaultPasswordHashCost()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

void setPasswordHashCost(const PasswordHashCost &value)
{
    cost() = value;
}

int passwordLength(const QString &password)
{
    return int(password.toUcs4().size());
}

// Each call draws a new salt, so equal passwords give different strings: compare with
// verifyPasswordHash, not with ==.
QByteArray hashPassword(const QString &password)
{
    initSodium();
    const SecretBytes secret(password);
    char out[crypto_pwhash_STRBYTES] = {};
    if (crypto_pwhash_str(out, secret.data(), secret.size(), cost().operations, cost().memory) != 0)
        throw platform::Error(QStringLiteral("Das Passwort konnte nicht verschlüsselt werden "
                                             "(zu wenig Arbeitsspeicher)."));
    return QByteArray(out);
}

bool isPasswordHash(const QByteArray &stored)
{
    return stored.startsWith("$argon2id$") || stored.startsWith("$argon2i$");
}

bool verifyPasswordHash(const QByteArray &stored, const QString &password)
{
    initSodium();
    // STRBYTES counts the closing NUL, so a valid hash is shorter than that.
    if (!isPasswordHash(stored) || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    // libsodium wants the hash NUL-terminated; QByteArray guarantees that.
    const SecretBytes secret(password);
    return crypto_pwhash_str_verify(stored.constData(), secret.data(), secret.size()) == 0;
}

bool passwordNeedsRehash(const QByteArray &stored)
{
    // Older argon2i hashes still verify but are always reported for renewal.
    if (!stored.startsWith("$argon2id$"))
        return true;
    initSodium();
    return crypto_pwhash_str_needs_rehash(stored.constData(), cost().operations, cost().memory) !=
           0;
}

// XOR is its own inverse, so one function scrambles and restores: 0x41 with key 0x05 gives 0x44,
// and 0x44 gives 0x41 again.
QByteArray ScramblePassword(const QByteArray &ansiText, quint8 keyByte)
{
    QByteArray out = ansiText;
    for (char &c : out)
        c = static_cast<char>(static_cast<quint8>(c) ^ keyByte);
    return out;
}

} // namespace app
