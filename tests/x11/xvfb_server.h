// An X server of the test's own (Debian's Xvfb), started on a free display
// number and stopped with the test, optionally with Xft.dpi in its resources.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace corvane::testing {

class XvfbServer {
 public:
  // Starts Xvfb and names it in DISPLAY; display() stays empty when it does
  // not come up within a few seconds.
  XvfbServer() {
    if (const char* before = std::getenv("DISPLAY")) before_ = before;
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) {
        dup2(devnull, 1);
        dup2(devnull, 2);
      }
      const std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    if (pid_ < 0) {
      close(ready[0]);
      return;
    }
    // Xvfb writes its display number and a newline once it takes clients.
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, kStartMilliseconds) > 0 && read(ready[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(ready[0]);
    if (number.empty()) return;
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
  }
  ~XvfbServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (before_.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", before_.c_str(), 1);
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  const std::string& display() const { return display_; }

  // Sets the server's resources (the RESOURCE_MANAGER property of the root
  // window, as xrdb does) to Xft.dpi: dpi; clients that connect afterwards
  // read it.
  bool setXftDpi(int dpi) const {
    Display* d = XOpenDisplay(display_.c_str());
    if (!d) return false;
    const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
    XSync(d, False);
    XCloseDisplay(d);
    return true;
  }

 private:
  static constexpr int kStartMilliseconds = 10000;
  pid_t pid_ = -1;
  std::string display_;
  std::string before_;
};

}  // namespace corvane::testing
