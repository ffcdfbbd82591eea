// libX11 as the Linux editor uses it, opened when an editor first needs it
// rather than linked: the plug-in then loads on machines without it (servers
// rendering files, containers) and simply has no editor there.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace corvane {

struct X11Library {
  decltype(&XOpenDisplay) openDisplay;
  decltype(&XCloseDisplay) closeDisplay;
  decltype(&XDefaultScreen) defaultScreen;
  decltype(&XDefaultVisual) defaultVisual;
  decltype(&XDefaultDepth) defaultDepth;
  decltype(&XDefaultColormap) defaultColormap;
  decltype(&XResourceManagerString) resourceManagerString;
  decltype(&XCreateWindow) createWindow;
  decltype(&XDestroyWindow) destroyWindow;
  decltype(&XMapWindow) mapWindow;
  decltype(&XResizeWindow) resizeWindow;
  decltype(&XCreateGC) createGC;
  decltype(&XFreeGC) freeGC;
  decltype(&XCreateImage) createImage;
  decltype(&XPutImage) putImage;
  decltype(&XPending) pending;
  decltype(&XNextEvent) nextEvent;
  decltype(&XSync) sync;
  decltype(&XSetErrorHandler) setErrorHandler;
};

// The library, loaded once; null where libX11 cannot be loaded or lacks one
// of these functions.
const X11Library* x11Library();

}  // namespace corvane
