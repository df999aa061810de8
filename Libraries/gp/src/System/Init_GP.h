#pragma once

// Brings the library up and down as a whole. The application module calls
// Init_GP first in its start-up and Exit_GP last in its shutdown, on the
// thread that loads and unloads the library.
//
// A second Init_GP without Exit_GP between is a fatal error: the message
// names this check, then the process ends with exit code 1.
//
// Init_GP: system information, then the allocator policy, the lock pool and
// the thread layer (false, with everything undone, when one of those fails
// or throws), then the built-in file types.
bool Init_GP();

// Undoes Init_GP in reverse order; also safe after a failed Init_GP.
void Exit_GP();

// True between a successful Init_GP and Exit_GP.
bool isInitialised_GP();
