#pragma once
// The built-in self-test behind "--selftest": fifteen named checks over the placeholder engine,
// the secret detector and the live store, one line per check on standard output ("PASS name",
// or "FAIL name" with " — detail" for the placeholder checks), then an empty line and a summary.
// The rows the store checks write stay in the database: a deleted snippet "Self Test" with the
// keyword ":st" and a swept secret.
//
// Runs on the calling thread, before any application object exists. The engines it calls must
// already have their switches set (secret expiry, retention limit, clipboard source): it tests
// the program as configured.

#include "base/Clock.h"

namespace core {

class ClipStore;

// Runs the checks against `store`, taking the time from `clock` (the one the store uses), prints
// the lines and the summary, and returns the number of failed checks.
int runSelfTestChecks(ClipStore& store, const base::Clock& clock = base::Clock::system());

// The checks against ClipStore::shared(); returns when every check passed, otherwise ends the
// process with status 1 after the summary line.
void runSelfTest();

}  // namespace core
