// The CLAP binary interface: the gui extension (an embedded or floating
// editor window) and the timer and file-descriptor services an X11 editor
// uses to get its events on the host's main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "clap/plugin.h"

namespace clap {

// Lays out the function tables and plain structs that host and plug-in exchange for an editor
// window, timers and file descriptors. Tables whose functions take a Plugin are filled by the
// plug-in and called by the host; those taking a Host go the other way. An editor starts with
// create, gets its parent or owner window through a Window, and destroy ends it. Timers and
// descriptors are registered in the host's table, and their events come back through the
// plug-in's. The asserted sizes assume 8-byte pointers, so a 32-bit build stops here.
constexpr const char* kExtGui = "clap.gui";
constexpr const char* kExtTimerSupport = "clap.timer-support";
constexpr const char* kExtPosixFdSupport = "clap.posix-fd-support";

// Compare these by content, not by address: the two sides are separate binaries, each with its own
// copy of the text.
constexpr const char* kWindowApiX11 = "x11";
constexpr const char* kWindowApiWin32 = "win32";
constexpr const char* kWindowApiCocoa = "cocoa";
constexpr const char* kWindowApiWayland = "wayland";

// The X11 window id is a C unsigned long: 4 bytes on Windows, 8 on Linux;
// the pointers keep the union at 8 either way.
union WindowHandle {
  // The union has no tag of its own; the api string in Window tells which member is meaningful.
  unsigned long x11;
  void* win32;
  void* cocoa;
  void* ptr;
};
static_assert(sizeof(WindowHandle) == 8);

struct Window {
  const char* api;
  WindowHandle handle;
};
static_assert(sizeof(Window) == 16);
static_assert(offsetof(Window, handle) == 8);

struct GuiResizeHints {
  bool canResizeHorizontally;
  bool canResizeVertically;
  bool preserveAspectRatio;
  // Two integers keep a ratio such as 16:9 exact. They count only when preserveAspectRatio is set.
  // The three bools fill bytes 0 to 2 and one padding byte brings this field to 4.
  uint32_t aspectRatioWidth;
  uint32_t aspectRatioHeight;
};
static_assert(sizeof(GuiResizeHints) == 12);
static_assert(offsetof(GuiResizeHints, preserveAspectRatio) == 2);
static_assert(offsetof(GuiResizeHints, aspectRatioWidth) == 4);
static_assert(offsetof(GuiResizeHints, aspectRatioHeight) == 8);

// Callers find an entry by its position, so the order is part of the interface: setParent is entry
// 10 counted from 0, hence offset 10 * 8 = 80, and inserting anything above it would make built
// hosts call the wrong function.
struct PluginGui {
  bool (*isApiSupported)(const Plugin* plugin, const char* api, bool isFloating);
  // Only a pointer is handed out through api, so it must name text that outlives the call, such as
  // one of the kWindowApi constants.
  bool (*getPreferredApi)(const Plugin* plugin, const char** api, bool* isFloating);
  bool (*create)(const Plugin* plugin, const char* api, bool isFloating);
  void (*destroy)(const Plugin* plugin);
  bool (*setScale)(const Plugin* plugin, double scale);
  bool (*getSize)(const Plugin* plugin, uint32_t* width, uint32_t* height);
  bool (*canResize)(const Plugin* plugin);
  bool (*getResizeHints)(const Plugin* plugin, GuiResizeHints* hints);
  // Width and height go both ways here: the host puts in a proposed size and the plug-in
  // overwrites it with one it can take, which setSize then receives by value.
  bool (*adjustSize)(const Plugin* plugin, uint32_t* width, uint32_t* height);
  bool (*setSize)(const Plugin* plugin, uint32_t width, uint32_t height);
  // An embedded editor uses setParent, a floating one setTransient, in line with the isFloating
  // given to create.
  bool (*setParent)(const Plugin* plugin, const Window* window);
  bool (*setTransient)(const Plugin* plugin, const Window* window);
  void (*suggestTitle)(const Plugin* plugin, const char* title);
  bool (*show)(const Plugin* plugin);
  bool (*hide)(const Plugin* plugin);
};
static_assert(sizeof(PluginGui) == 120);
static_assert(offsetof(PluginGui, create) == 16);
static_assert(offsetof(PluginGui, setScale) == 32);
static_assert(offsetof(PluginGui, setParent) == 80);
static_assert(offsetof(PluginGui, show) == 104);
static_assert(offsetof(PluginGui, hide) == 112);

struct HostGui {
  void (*resizeHintsChanged)(const Host* host);
  bool (*requestResize)(const Host* host, uint32_t width, uint32_t height);
  bool (*requestShow)(const Host* host);
  bool (*requestHide)(const Host* host);
  void (*closed)(const Host* host, bool wasDestroyed);
};
static_assert(sizeof(HostGui) == 40);

struct PluginTimerSupport {
  void (*onTimer)(const Plugin* plugin, Id timerId);
};
static_assert(sizeof(PluginTimerSupport) == 8);

struct HostTimerSupport {
  // The id is an output chosen by the host; the plug-in keeps it to tell its timers apart in
  // onTimer and to unregister.
  bool (*registerTimer)(const Host* host, uint32_t periodMs, Id* timerId);
  bool (*unregisterTimer)(const Host* host, Id timerId);
};
static_assert(sizeof(HostTimerSupport) == 16);

// Level-triggered: on_fd repeats while the condition holds.
constexpr uint32_t kPosixFdRead = 1;
// Each condition is one bit, so watching for both reading and writing is 1 | 2 = 3.
constexpr uint32_t kPosixFdWrite = 2;
constexpr uint32_t kPosixFdError = 4;

struct PluginPosixFdSupport {
  void (*onFd)(const Plugin* plugin, int fd, uint32_t flags);
};
static_assert(sizeof(PluginPosixFdSupport) == 8);

struct HostPosixFdSupport {
  // The descriptor itself is the key, with no separate id as timers have, so it has to be
  // unregistered before it is closed.
  bool (*registerFd)(const Host* host, int fd, uint32_t flags);
  bool (*modifyFd)(const Host* host, int fd, uint32_t flags);
  bool (*unregisterFd)(const Host* host, int fd);
};
static_assert(sizeof(HostPosixFdSupport) == 24);

}  // namespace clap
