/*
 * Resolves the libX11 functions at run time into one table shared by the whole process. The first
 * call to x11Library runs load, which opens the library and fills the table by name through find.
 * Later calls return the same pointer, null included, so a failed load is not tried again.
 */
#include "editor/x11_library.h"

#include <dlfcn.h>

namespace corvane {

namespace {

template <typename Function>
bool find(void* handle, const char* name, Function& function) {
  // Function is deduced from the table's field, so the symbol gets the type the Xlib header
  // declares. Name and field must be paired by hand.
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}

const X11Library* load() {
  // Kept loaded for the life of the process: the host may load it itself, and
  // a library unloaded under another user would take its code with it.
  void* handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  static X11Library x{};
  // The chain stops at the first missing symbol; the half-filled table then stays private, as load
  // returns null.
  const bool complete =
      find(handle, "XOpenDisplay", x.openDisplay) &&
      find(handle, "XCloseDisplay", x.closeDisplay) &&
      find(handle, "XDefaultScreen", x.defaultScreen) &&
      find(handle, "XDefaultVisual", x.defaultVisual) &&
      find(handle, "XDefaultDepth", x.defaultDepth) &&
      find(handle, "XDefaultColormap", x.defaultColormap) &&
      find(handle, "XResourceManagerString", x.resourceManagerString) &&
      find(handle, "XCreateWindow", x.createWindow) &&
      find(handle, "XDestroyWindow", x.destroyWindow) && find(handle, "XMapWindow", x.mapWindow) &&
      find(handle, "XResizeWindow", x.resizeWindow) && find(handle, "XCreateGC", x.createGC) &&
      find(handle, "XFreeGC", x.freeGC) && find(handle, "XCreateImage", x.createImage) &&
      find(handle, "XPutImage", x.putImage) && find(handle, "XPending", x.pending) &&
      find(handle, "XNextEvent", x.nextEvent) && find(handle, "XSync", x.sync) &&
      find(handle, "XSetErrorHandler", x.setErrorHandler);
  return complete ? &x : nullptr;
}

}  // namespace

const X11Library* x11Library() {
  static const X11Library* library = load();
  return library;
}

}  // namespace corvane
