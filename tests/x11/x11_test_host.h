// What the editor's X11 tests share: an Xvfb server of their own (Xft.dpi
// 192 for scale 2), a host window on it, windows read back as pictures, the
// pointer moved and pressed with XTest. The editor under test runs from the
// idle call each test gives.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>
// Xlib's macros (None, Bool, Status...) come after every header that might
// use those names: include this header last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "xvfb_server.h"

namespace corvane::testing {

// A window's pixels, read by at() in GDI's colour order for the panel checks.
struct WindowPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
  uint32_t at(int x, int y) const {
    const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
    return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
  }
};

class X11TestHost {
 public:
  static constexpr int kHostX = 40;
  static constexpr int kHostY = 30;

  // Connects and maps the host's window; false when the server did not come
  // up. Scale 2 sets Xft.dpi 192 first.
  bool start(int scale) {
    k = scale;
    if (server.display().empty()) return false;
    if (k == 2 && !server.setXftDpi(192)) return false;
    display = XOpenDisplay(server.display().c_str());
    if (!display) return false;
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), kHostX, kHostY, 1000, 400, 0,
                                 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    return true;
  }
  ~X11TestHost() {
    if (display) XCloseDisplay(display);
  }

  // Host idle calls, each after the server has handled everything asked.
  void idle(int rounds = 5) {
    for (int i = 0; i < rounds; ++i) {
      XSync(display, False);
      if (idleOnce) idleOnce();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  std::vector<Window> children() {
    Window root = 0, parent = 0, *list = nullptr;
    unsigned int n = 0;
    std::vector<Window> found;
    if (window && XQueryTree(display, window, &root, &parent, &list, &n))
      found.assign(list, list + n);
    if (list) XFree(list);
    return found;
  }

  WindowPicture capture(Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(display, w, &a);
    XImage* image = XGetImage(display, w, 0, 0, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    WindowPicture p;
    if (!image) return p;
    p.width = a.width;
    p.height = a.height;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        p.pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
    XDestroyImage(image);
    return p;
  }

  // The pointer to (x, y) layout units of a panel at the host window's corner.
  void pointerTo(int x, int y) {
    XTestFakeMotionEvent(display, -1, kHostX + x * k, kHostY + y * k, 0);
    idle(2);
  }
  void button(bool down) {
    XTestFakeButtonEvent(display, 1, down ? True : False, 0);
    idle(2);
  }
  void shift(bool down) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Shift_L), down ? True : False, 0);
    XSync(display, False);
  }

  XvfbServer server;
  int k = 1;
  Display* display = nullptr;
  Window window = 0;
  std::function<void()> idleOnce;
};

}  // namespace corvane::testing
