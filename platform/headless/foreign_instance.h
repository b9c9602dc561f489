// A second copy of the program as the single-instance guard sees it: a child
// process holding a guard name for as long as this object lives (or until
// Kill). Tests use it for "another instance runs" and for the release of the
// name when that process dies.
#pragma once

#include <string>

class ForeignInstance {
 public:
  // Returns once the child holds the name, or has failed to take it.
  explicit ForeignInstance(const std::string& guardName);
  ~ForeignInstance();  // ends the child and waits for it
  ForeignInstance(const ForeignInstance&) = delete;
  ForeignInstance& operator=(const ForeignInstance&) = delete;

  // Whether the child took the name (false when someone held it already).
  bool Holding() const { return holding_; }
  // Kills the child without warning and waits for it to be gone.
  void Kill();

 private:
  int pid_ = -1;
  int stopPipe_ = -1;  // write end; the child exits when it closes
  bool holding_ = false;
};
