/*
 * Checks how FindWindowA decides whether another instance of the program is running. The first
 * look claims the guard name for this process, and a later look reports an instance only if
 * another process holds that name. The tests play the other side with a helper process, or with a
 * bare socket bound to the same address.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "platform/headless/foreign_instance.h"
#include "platform/headless/headless_backend.h"
#include "platform/instance_guard.h"
#include "platform/win32_window.h"

namespace {

// A random suffix keeps a test from meeting a name held by another test or by a parallel run.
std::string FreshGuardName() { return "guard-test-" + std::to_string(std::random_device{}()); }

TEST(InstanceGuard, TheFirstLookClaimsTheName) {
  HeadlessBackend backend;
  SetInstanceGuardName(FreshGuardName());
  EXPECT_FALSE(FindWindowA("Lumo"));
  EXPECT_FALSE(FindWindowA("Lumo")) << "this process's own claim is no other instance";
}

TEST(InstanceGuard, AnotherProcessHoldingTheNameIsFound) {
  HeadlessBackend backend;
  ForeignInstance other(backend.InstanceGuardName());
  ASSERT_TRUE(other.Holding());
  EXPECT_TRUE(FindWindowA("Lumo"));
  EXPECT_TRUE(FindWindowA("Lumo"));
}

TEST(InstanceGuard, TheNameIsFreedWhenItsHolderDies) {
  HeadlessBackend backend;
  const std::string name = FreshGuardName();
  SetInstanceGuardName(name);
  ForeignInstance other(name);
  ASSERT_TRUE(other.Holding());
  other.Kill();
  // This look finds no holder and claims the name itself, which is why the late instance below
  // cannot get it.
  EXPECT_FALSE(FindWindowA("Lumo"));
  ForeignInstance late(name);
  EXPECT_FALSE(late.Holding()) << "now this process holds it";
}

// A name squatted by a socket that answers no one (as another user's would
// be) must not keep the program from starting.
TEST(InstanceGuard, AHolderThatCannotBeQuestionedIsNoInstanceOfOurs) {
  HeadlessBackend backend;
  const std::string name = FreshGuardName();
  SetInstanceGuardName(name);
  const std::string address = InstanceGuardAddress(name);
  sockaddr_un socketAddress{};
  socketAddress.sun_family = AF_UNIX;
  std::memcpy(socketAddress.sun_path, address.data(), address.size());
  // The socket is bound but never listens, so the name is taken while no connection to it can
  // succeed.
  const int squatter = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(squatter, 0);
  // The length covers the address bytes only, so the unused tail of sun_path is not part of the
  // name.
  ASSERT_EQ(bind(squatter, reinterpret_cast<const sockaddr*>(&socketAddress),
                 static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size())),
            0);
  EXPECT_FALSE(FindWindowA("Lumo"));
  close(squatter);
}

}  // namespace
