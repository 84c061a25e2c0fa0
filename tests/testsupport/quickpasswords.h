#pragma once

#include "app/passwordhash.h"

#include <sodium.h>

namespace testsupport {

// From now on this test program makes and checks the staff's password hashes at libsodium's
// least cost: an office's staff member and each login then cost no measurable time. For tests
// whose point is not the hash; the login suite checks the program's own cost. A hash made at the
// program's cost still verifies, and a login on it stores it again at the least cost.
inline void useQuickPasswordHashes()
{
    app::setPasswordHashCost({crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN});
}

} // namespace testsupport
