// Whether a copy of the game runs as this user, as the game's single-instance
// guard sees it, without taking the guard's claim (a game starting meanwhile
// is not turned away):
//
//   guard_probe   prints the process id that claimed the game's guard and
//                 exits 0; exits 1 when no process of this user holds it.
//
// The holder listens on its claim, so a connection to it is accepted into
// the backlog and the kernel tells who made the claim (the game itself, also
// when only a child that inherited the socket still holds it).
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/instance_guard.h"

namespace {
// The game's window class name, which names its guard.
constexpr char kGameGuardName[] = "Lumo";
}  // namespace

int main() {
  const std::string address = InstanceGuardAddress(kGameGuardName);
  sockaddr_un socketAddress{};
  socketAddress.sun_family = AF_UNIX;
  std::memcpy(socketAddress.sun_path, address.data(), address.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (probe < 0) {
    std::perror("guard_probe: socket");
    return 2;
  }
  int result = 1;
  if (connect(probe, reinterpret_cast<const sockaddr*>(&socketAddress), length) == 0) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == getuid()) {
      std::printf("%d\n", static_cast<int>(credentials.pid));
      result = 0;
    }
  } else if (errno == EAGAIN) {
    // A full backlog: a listening holder that cannot be questioned, taken
    // for a running copy as the game takes it.
    std::puts("0");
    result = 0;
  }
  close(probe);
  return result;
}
