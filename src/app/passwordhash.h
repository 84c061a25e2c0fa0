#pragma once

#include <QByteArray>
#include <QString>

namespace app {

// Longest password accepted anywhere: the old table counted a password's length in one byte.
constexpr int kMaxPasswordLength = 255;

// Characters of a password as the user counts them (a character outside the basic plane is one).
int passwordLength(const QString &password);

// Argon2id string of the password (libsodium, interactive limits), ready for the `pw` field.
// Throws platform::Error when the hash cannot be computed (no memory for it).
QByteArray hashPassword(const QString &password);

// Whether a stored `pw` is one of our hashes; anything else is an old scrambled password.
bool isPasswordHash(const QByteArray &stored);
bool verifyPasswordHash(const QByteArray &stored, const QString &password);
// True when the stored hash was made with other limits than today's and should be made again.
bool passwordNeedsRehash(const QByteArray &stored);

// The old system's scramble: each byte of the ANSI text XOR one fixed key byte. It is read back
// only, to let a password of an old table in once; it is never written again.
QByteArray ScramblePassword(const QByteArray &ansiText, quint8 keyByte);

} // namespace app
