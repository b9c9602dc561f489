// The single-instance guard's claim: an abstract-namespace Unix socket whose
// name holds the user id and the guard name. The system drops the name when
// the last descriptor bound to it closes, so a crashed instance never leaves
// a stale claim behind, and nothing is created in the file system.
// Internal to platform/.
#pragma once

#include <string>

// The socket address for a guard name, leading NUL included.
std::string InstanceGuardAddress(const std::string& name);

// Binds a close-on-exec socket to the address and listens on it: the
// descriptor on success, -1 when another process of this user holds it, -3
// when a process of another user (or a socket that does not listen) holds
// it, -2 on any other failure. Uses system
// calls only, so it may run in a child between fork and _exit.
int BindInstanceGuard(const std::string& address);
