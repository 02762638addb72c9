#pragma once
// What an export or the host link shows the user; each front end puts it in
// a message box (the tests collect it).

#include <string>

namespace pixtra::vexport {

class UserMessages {
 public:
  virtual ~UserMessages() = default;
  virtual void Show(const std::string& text, const std::string& caption) = 0;
};

}  // namespace pixtra::vexport
