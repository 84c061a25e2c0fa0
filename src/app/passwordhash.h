#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>

namespace app {

// Longest password accepted anywhere: the old table counted a password's length in one byte.
constexpr int kMaxPasswordLength = 255;

// Characters of a password as the user counts them (a character outside the basic plane is one).
int passwordLength(const QString &password);

// The work a new hash costs: libsodium's operations and memory limits. By default its
// interactive limits, the program's only setting; the login tests lower it so that each of their
// logins costs no measurable time.
struct PasswordHashCost
{
    unsigned long long operations;
    size_t memory;
};
PasswordHashCost defaultPasswordHashCost();
void setPasswordHashCost(const PasswordHashCost &cost);

// Argon2id string of the password (libsodium, the cost above), ready for the `pw` field.
// Throws platform::Error when the hash cannot be computed (no memory for it).
QByteArray hashPassword(const QString &password);

// Whether a stored `pw` is one of our hashes; anything else is an old scrambled password.
bool isPasswordHash(const QByteArray &stored);
bool verifyPasswordHash(const QByteArray &stored, const QString &password);
// True when the stored hash was made with another cost than today's and should be made again.
bool passwordNeedsRehash(const QByteArray &stored);

// The old system's scramble: each byte of the ANSI text XOR one fixed key byte. It is read back
// only, to let a password of an old table in once; it is never written again.
QByteArray ScramblePassword(const QByteArray &ansiText, quint8 keyByte);

} // namespace app
