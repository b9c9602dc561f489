#include "platform/instance_guard.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/win32_window.h"

namespace {
std::mutex guardMutex;
std::string guardName;
// Names this process holds, with their descriptors, kept open until exit.
std::map<std::string, int> heldGuards;
}  // namespace

std::string InstanceGuardAddress(const std::string& name) {
  return std::string(1, '\0') + "lumo-" + std::to_string(getuid()) + "-" + name;
}

namespace {
// Whether the process bound to the address runs as this user. Our own
// instances listen on their claim, so the kernel tells the holder's
// credentials; a name held by another user (or by a socket that does not
// listen) is not ours and must not keep this user's program from starting.
bool HeldBySameUser(const sockaddr_un& address, socklen_t length) {
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (probe < 0) return true;
  bool same = false;
  if (connect(probe, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    same = getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == getuid();
  } else {
    // A full backlog means a listening holder we cannot question: take it
    // for a running instance rather than start twice.
    same = errno == EAGAIN;
  }
  close(probe);
  return same;
}
}  // namespace

int BindInstanceGuard(const std::string& address) {
  sockaddr_un socketAddress{};
  if (address.size() > sizeof(socketAddress.sun_path)) return -2;
  socketAddress.sun_family = AF_UNIX;
  std::memcpy(socketAddress.sun_path, address.data(), address.size());
  const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return -2;
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());
  if (bind(descriptor, reinterpret_cast<const sockaddr*>(&socketAddress), length) == 0) {
    listen(descriptor, SOMAXCONN);
    return descriptor;
  }
  const int error = errno;
  close(descriptor);
  if (error != EADDRINUSE) return -2;
  return HeldBySameUser(socketAddress, length) ? -1 : -3;
}

void SetInstanceGuardName(const std::string& name) {
  std::lock_guard lock(guardMutex);
  guardName = name;
}

bool FindWindowA(const std::string& className) {
  std::lock_guard lock(guardMutex);
  const std::string name = guardName.empty() ? className : guardName;
  if (heldGuards.count(name) != 0) return false;
  const int descriptor = BindInstanceGuard(InstanceGuardAddress(name));
  if (descriptor == -1) return true;
  // When the guard cannot be set up at all, or the name is held by another
  // user, the program runs unguarded rather than refusing to start.
  if (descriptor >= 0) heldGuards.emplace(name, descriptor);
  return false;
}
