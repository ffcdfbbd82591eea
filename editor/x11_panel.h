// The editor panel in an X11 window inside a host's window: a display
// connection of its own, the child window, the software painter's picture put
// on screen, and the window's pointer events fed to the portable pointer
// logic. It knows no plug-in format; each format's editor wraps it and runs it
// from the host's idle calls.
#pragma once

#include <cstdint>

#include "editor/pixel_canvas.h"
#include "editor/pointer_input.h"

namespace corvane {

struct X11Connection;

class X11Panel {
 public:
  explicit X11Panel(const EditorLink& link) : link_(link) {}
  ~X11Panel();
  X11Panel(const X11Panel&) = delete;
  X11Panel& operator=(const X11Panel&) = delete;

  // The scale of the display DISPLAY names (its Xft.dpi), read through a
  // passing connection: for the size a host asks for before an open. 1
  // without libX11 or a display.
  static float displayScale();

  // Opens the panel as a child of the host's window parent, at the display's
  // scale or, when scale is above 0, at that one rounded as a display's is
  // (a host that says its scale); it becomes the editor's. The controls are
  // laid out on the state's first open; a panel already open is closed
  // first. False, with nothing left open, without libX11 or a display, on a
  // display whose default visual is not 24-bit true colour, or when parent is
  // no window.
  bool open(unsigned long parent, float scale = 0.0f);
  // Handles what the window received and paints when asked to: a repaint
  // requested, an exposure, or full repaints owed. Never waits.
  void idle();
  // Ends a drag in progress for the host, then takes the window away.
  void close();
  // For a panel whose plug-in is gone: releases the window without touching
  // the editor's state or its host.
  void discard();

  bool isOpen() const { return connection_ != nullptr; }
  // The panel's own window (0 when closed).
  unsigned long window() const;

 private:
  void release();
  // Whether the window is gone.
  bool handleEvents();
  void paint();

  EditorLink link_;
  PointerState pointer_;
  PixelCanvas canvas_;
  X11Connection* connection_ = nullptr;
};

}  // namespace corvane
