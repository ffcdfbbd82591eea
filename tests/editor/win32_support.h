// What the Windows editor tests share: a host frame window, a message pump,
// reading a window's pixels back, the live GDI object count, a Shift key held
// for the thread, and path helpers for loading the built plug-in.
#pragma once

#include <windows.h>
// After windows.h, which they need.
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vst/aeffect.h"

namespace corvane::testing {

// Answers what a minimal host must: the version query.
inline intptr_t hostCallback(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == vst::audioMasterVersion ? vst::kVstVersion : 0;
}

// A visible top-level window standing in for the host's editor frame.
class HostFrame {
 public:
  explicit HostFrame(int width = 500, int height = 300) {
    static const char* kClass = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = DefWindowProcA;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "CorvaneTestHostFrame";
      RegisterClassA(&wc);
      return "CorvaneTestHostFrame";
    }();
    window = CreateWindowExA(0, kClass, "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120, 90, width,
                             height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  ~HostFrame() {
    if (IsWindow(window)) DestroyWindow(window);
  }
  HostFrame(const HostFrame&) = delete;
  HostFrame& operator=(const HostFrame&) = delete;
  HWND window;
};

// Delivers everything queued for this thread.
inline void pumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Paints the window now if any part of it is marked.
inline void paintNow(HWND window) {
  UpdateWindow(window);
  pumpMessages();
}

// Whether anything asked for the window to be repainted.
inline bool repaintPending(HWND window) { return GetUpdateRect(window, nullptr, FALSE) != FALSE; }

// A window's client picture as COLORREF values.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;
  COLORREF at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // Pixels of a colour inside a box (right and bottom excluded).
  int count(COLORREF colour, int left, int top, int right, int bottom) const {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += at(x, y) == colour;
    return n;
  }
};

enum class ReadBack { windowDc, printClient };

// Copies the client area into a 32-bit DIB section, from the window's DC or
// by asking the window to print itself into ours.
inline Picture capture(HWND window, ReadBack how) {
  RECT client{};
  GetClientRect(window, &client);
  Picture p;
  p.width = client.right;
  p.height = client.bottom;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = p.width;
  info.bmiHeader.biHeight = -p.height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, dib);
  if (how == ReadBack::printClient) {
    SendMessageA(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
  } else {
    HDC source = GetDC(window);
    BitBlt(memory, 0, 0, p.width, p.height, source, 0, 0, SRCCOPY);
    ReleaseDC(window, source);
  }
  GdiFlush();
  const auto* bgra = static_cast<const uint8_t*>(bits);
  p.pixels.resize(static_cast<size_t>(p.width) * p.height);
  for (size_t i = 0; bgra && i < p.pixels.size(); ++i)
    p.pixels[i] = RGB(bgra[4 * i + 2], bgra[4 * i + 1], bgra[4 * i]);
  SelectObject(memory, old);
  DeleteObject(dib);
  DeleteDC(memory);
  return p;
}

// Writes a 24-bit bottom-up BMP.
inline bool writeBmp(const Picture& p, const char* path) {
  const int rowBytes = (p.width * 3 + 3) & ~3;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(rowBytes * p.height);
  info.biSize = sizeof info;
  info.biWidth = p.width;
  info.biHeight = p.height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  std::fwrite(&file, sizeof file, 1, f);
  std::fwrite(&info, sizeof info, 1, f);
  std::vector<uint8_t> row(static_cast<size_t>(rowBytes), 0);
  for (int y = p.height - 1; y >= 0; --y) {
    for (int x = 0; x < p.width; ++x) {
      COLORREF c = p.at(x, y);
      row[3 * x] = GetBValue(c);
      row[3 * x + 1] = GetGValue(c);
      row[3 * x + 2] = GetRValue(c);
    }
    std::fwrite(row.data(), row.size(), 1, f);
  }
  return std::fclose(f) == 0;
}

// Live GDI objects of this process. Wine answers GetGuiResources with 0, so
// the process's shared GDI handle table is counted instead: 0x10000 entries
// of 24 bytes, its address at offset 0xF8 of the 64-bit process block and
// the object type in the byte at offset 14 of an entry (0 for a free one).
inline int liveGdiObjects() {
  const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (reported != 0) return static_cast<int>(reported);
  constexpr size_t kTableOffset = 0xF8;
  constexpr size_t kEntries = 0x10000;
  constexpr size_t kEntrySize = 24;
  constexpr size_t kTypeOffset = 14;
  // The process block's address sits at gs:0x60 on x86-64 (read directly:
  // GCC misreads the header's accessor as an out-of-bounds access).
  const uint8_t* peb = nullptr;
  asm volatile("movq %%gs:0x60, %0" : "=r"(peb));
  const uint8_t* table = *reinterpret_cast<const uint8_t* const*>(peb + kTableOffset);
  if (!table) return -1;
  int live = 0;
  for (size_t i = 0; i < kEntries; ++i) live += table[i * kEntrySize + kTypeOffset] != 0;
  return live;
}

// Holds Shift down in this thread's key state for as long as it lives.
class ShiftHeld {
 public:
  ShiftHeld() {
    GetKeyboardState(saved_);
    BYTE state[256];
    std::copy(saved_, saved_ + 256, state);
    state[VK_SHIFT] = 0x80;
    state[VK_LSHIFT] = 0x80;
    SetKeyboardState(state);
  }
  ~ShiftHeld() { SetKeyboardState(saved_); }
  ShiftHeld(const ShiftHeld&) = delete;
  ShiftHeld& operator=(const ShiftHeld&) = delete;

 private:
  BYTE saved_[256];
};

// A Unix path as Wine's Z: drive shows it; Windows paths pass unchanged.
inline std::string windowsPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  std::string out = "Z:" + path;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

inline LPARAM at(int x, int y) {
  return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                             static_cast<uint16_t>(x));
}

// Sends a left-button press, moves and a release as a pointer would.
inline void leftDrag(HWND window, int x0, int y0, const std::vector<POINT>& moves) {
  SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at(x0, y0));
  for (POINT p : moves) SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, at(p.x, p.y));
  SendMessageA(window, WM_LBUTTONUP, 0,
               at(moves.empty() ? x0 : moves.back().x, moves.empty() ? y0 : moves.back().y));
}

// A dropped-file handle as the shell hands it over: DROPFILES with one path.
inline HDROP makeDrop(const std::string& path) {
  const size_t bytes = sizeof(DROPFILES) + path.size() + 2;
  HGLOBAL memory = GlobalAlloc(GHND, bytes);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = FALSE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), path.c_str(), path.size() + 1);
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

}  // namespace corvane::testing
