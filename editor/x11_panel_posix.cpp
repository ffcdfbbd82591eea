#include "editor/x11_panel.h"

#include <atomic>
#include <new>

#include "editor/display_scale.h"
#include "editor/drag.h"
#include "editor/layout.h"
#include "editor/message_codes.h"
#include "editor/panel_painting.h"
#include "editor/software_painter.h"
#include "editor/x11_library.h"

namespace corvane {

struct X11Connection {
  const X11Library* x;
  Display* display;
  Visual* visual;
  int depth;
  Window window;
  GC gc;
};

namespace {

constexpr int kFullRepaintsAfterOpen = 2;
constexpr unsigned long kRedMask = 0xFF0000, kGreenMask = 0xFF00, kBlueMask = 0xFF;
constexpr long kEventMask =
    ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask;
constexpr int kImageBitsPerPixel = 32;

// X errors arrive through one handler for the whole process, and the default
// one ends it: a host window gone before the editor was closed must not take
// the host down. While a trap lives its errors are noted instead, and the
// host's handler is back when it ends. The count is the process's, as the
// handler is: a thread-local one would leave dynamic thread storage behind in
// every host that unloads the library (LeakSanitizer trips over it).
std::atomic<int> trappedErrors{0};

int noteError(Display*, XErrorEvent*) {
  ++trappedErrors;
  return 0;
}

class ErrorTrap {
 public:
  ErrorTrap(const X11Library& x, Display* display)
      : x_(x), display_(display), before_(trappedErrors), previous_(x.setErrorHandler(noteError)) {}
  ~ErrorTrap() {
    x_.sync(display_, False);
    x_.setErrorHandler(previous_);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  // Whether any request so far failed (waits for the server's answers).
  bool failed() {
    x_.sync(display_, False);
    return trappedErrors != before_;
  }

 private:
  const X11Library& x_;
  Display* display_;
  int before_;
  XErrorHandler previous_;
};

bool trueColour(const Visual* visual, int depth) {
  return visual && (depth == 24 || depth == 32) && visual->red_mask == kRedMask &&
         visual->green_mask == kGreenMask && visual->blue_mask == kBlueMask;
}

float scaleOf(const X11Library& x, Display* display) {
  return scaleForDpi(xftDpi(x.resourceManagerString(display)));
}

uint32_t pressMessage(unsigned int button) {
  return button == Button1 ? kMessageLeftDown : kMessageRightDown;
}

uint32_t releaseMessage(unsigned int button) {
  return button == Button1 ? kMessageLeftButtonUp : kMessageRightUp;
}

// The two buttons the panel answers, as on Windows; the wheel and the rest
// are not presses.
bool panelButton(unsigned int button) { return button == Button1 || button == Button3; }

}  // namespace

X11Panel::~X11Panel() { discard(); }

float X11Panel::displayScale() {
  const X11Library* x = x11Library();
  if (!x) return kMinimumScale;
  Display* display = x->openDisplay(nullptr);
  if (!display) return kMinimumScale;
  const float scale = scaleOf(*x, display);
  x->closeDisplay(display);
  return scale;
}

unsigned long X11Panel::window() const { return connection_ ? connection_->window : 0; }

bool X11Panel::open(unsigned long parent, float scale) {
  if (connection_) close();
  const X11Library* x = x11Library();
  if (!x || parent == 0) return false;
  Display* display = x->openDisplay(nullptr);
  if (!display) return false;
  const int screen = x->defaultScreen(display);
  Visual* visual = x->defaultVisual(display, screen);
  const int depth = x->defaultDepth(display, screen);
  if (!trueColour(visual, depth)) {
    x->closeDisplay(display);
    return false;
  }

  EditorState& state = *link_.state;
  state.editorScale = scale > 0.0f ? scaleForDpi(scale * kBaseDpi) : scaleOf(*x, display);
  if (!state.controlList) layoutControls(state, *link_.core, *link_.host);
  const auto width = static_cast<unsigned int>(panelWidth(state));
  const auto height = static_cast<unsigned int>(panelHeight(state));

  Window window = 0;
  GC gc = nullptr;
  {
    ErrorTrap trap(*x, display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = pixelOf(state.backgroundColour);
    attributes.border_pixel = 0;
    attributes.colormap = x->defaultColormap(display, screen);
    attributes.event_mask = kEventMask;
    // Our own visual and colour map: the host's window may have another.
    window = x->createWindow(display, parent, 0, 0, width, height, 0, depth, InputOutput, visual,
                             CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    if (!trap.failed()) {
      gc = x->createGC(display, window, 0, nullptr);
      x->mapWindow(display, window);
    }
    if (trap.failed() || !gc) {
      if (gc) x->freeGC(display, gc);
      if (window) x->destroyWindow(display, window);
      window = 0;
    }
  }
  if (!window) {
    x->closeDisplay(display);
    return false;
  }
  connection_ = new (std::nothrow) X11Connection{x, display, visual, depth, window, gc};
  if (!connection_) {
    x->freeGC(display, gc);
    x->destroyWindow(display, window);
    x->closeDisplay(display);
    return false;
  }
  // Any non-null handle says "open" to the portable code; the repaint goes
  // through the state's request flag, never through this pointer.
  state.editorWindow = this;
  state.fullRepaintCount = kFullRepaintsAfterOpen;
  return true;
}

void X11Panel::idle() {
  if (!connection_) return;
  bool gone = false;
  {
    ErrorTrap trap(*connection_->x, connection_->display);
    gone = handleEvents();
    if (!gone && link_.host->ready()) paint();
  }
  if (gone) {
    // The host took its window, and ours with it, away unasked.
    abandonDrag(link_, pointer_);
    release();
  }
}

bool X11Panel::handleEvents() {
  const X11Library& x = *connection_->x;
  Display* display = connection_->display;
  bool exposed = false;
  while (x.pending(display) > 0) {
    XEvent event{};
    x.nextEvent(display, &event);
    if (event.xany.window != connection_->window) continue;
    switch (event.type) {
      case Expose:
        exposed = true;
        break;
      case ButtonPress:
        if (panelButton(event.xbutton.button))
          pressPointer(link_, pointer_, pressMessage(event.xbutton.button), event.xbutton.x,
                       event.xbutton.y);
        break;
      case ButtonRelease:
        if (panelButton(event.xbutton.button))
          releasePointer(link_, pointer_, releaseMessage(event.xbutton.button));
        break;
      case MotionNotify:
        movePointer(link_, pointer_, event.xmotion.x, event.xmotion.y,
                    dragFactor((event.xmotion.state & ShiftMask) != 0));
        break;
      case DestroyNotify:
        return true;
      default:
        break;
    }
  }
  if (exposed) link_.state->repaintRequested.store(true);
  return false;
}

void X11Panel::paint() {
  EditorState& state = *link_.state;
  const bool requested = state.repaintRequested.exchange(false);
  if (!requested && state.fullRepaintCount == 0) return;
  paintCanvas(canvas_, state, *link_.core, *link_.host);
  if (canvas_.pixels.empty()) return;
  const X11Library& x = *connection_->x;
  XImage* image = x.createImage(connection_->display, connection_->visual,
                                static_cast<unsigned int>(connection_->depth), ZPixmap, 0,
                                reinterpret_cast<char*>(canvas_.pixels.data()),
                                static_cast<unsigned int>(canvas_.width),
                                static_cast<unsigned int>(canvas_.height), kImageBitsPerPixel, 0);
  if (!image) return;
  // The pixels are in this machine's order; Xlib converts for the server.
  image->byte_order = LSBFirst;
  x.putImage(connection_->display, connection_->window, connection_->gc, image, 0, 0, 0, 0,
             static_cast<unsigned int>(canvas_.width), static_cast<unsigned int>(canvas_.height));
  image->data = nullptr;  // the canvas's, not Xlib's to free
  XDestroyImage(image);
}

void X11Panel::close() {
  // The release that would end a drag goes to a window that is going.
  abandonDrag(link_, pointer_);
  release();
}

void X11Panel::release() {
  discard();
  link_.state->editorWindow = nullptr;
}

void X11Panel::discard() {
  if (!connection_) return;
  const X11Library& x = *connection_->x;
  {
    ErrorTrap trap(x, connection_->display);
    x.freeGC(connection_->display, connection_->gc);
    x.destroyWindow(connection_->display, connection_->window);
  }
  x.closeDisplay(connection_->display);
  delete connection_;
  connection_ = nullptr;
}

}  // namespace corvane
