// GDI painting of the editor into its back buffer. Every pen, brush and font
// is created just before it is selected and deleted when the next one
// replaces it, so nothing created outlives a paint.
#include <cstring>

#include "dsp/numeric.h"
#include "editor/panel_painting.h"
#include "editor/win32_panel.h"

namespace corvane {

namespace {

constexpr int kBaseFontHeight = 10;
constexpr int kNormalWeight = 400;
constexpr int kBoldWeight = 700;

// Selects an object this paint created and deletes the one it replaces: after
// paintEditor's first selections that is always one of ours.
void replaceObject(HDC dc, HGDIOBJ object) {
  HGDIOBJ previous = SelectObject(dc, object);
  if (previous) DeleteObject(previous);
}

// A one-pixel pen is GDI's plain solid pen, as the panel was always drawn; a
// wider outline stays inside the shape's box, as a one-pixel one does.
void selectOutlinePen(HDC dc, int32_t width, COLORREF colour) {
  replaceObject(dc, CreatePen(width > 1 ? PS_INSIDEFRAME : PS_SOLID, width, colour));
}

void selectPen(HDC dc, int32_t width, COLORREF colour) {
  replaceObject(dc, CreatePen(PS_SOLID, width, colour));
}

void selectBrush(HDC dc, COLORREF colour) { replaceObject(dc, CreateSolidBrush(colour)); }

class GdiSurface final : public PanelSurface {
 public:
  explicit GdiSurface(HDC dc) : dc_(dc) {}

  void rectangle(const Box& b, int32_t line, Colour frame, Colour fill) override {
    selectOutlinePen(dc_, line, frame);
    selectBrush(dc_, fill);
    Rectangle(dc_, b.left, b.top, b.right, b.bottom);
  }
  void ellipse(const Box& b, int32_t line, Colour frame, Colour fill) override {
    selectOutlinePen(dc_, line, frame);
    selectBrush(dc_, fill);
    Ellipse(dc_, b.left, b.top, b.right, b.bottom);
  }
  void arc(const ArcSegment& a, int32_t width, Colour colour) override {
    selectPen(dc_, width, colour);
    ::Arc(dc_, a.box.left, a.box.top, a.box.right, a.box.bottom, a.start.x, a.start.y, a.end.x,
          a.end.y);
  }
  void line(const Line& l, int32_t width, Colour colour) override {
    selectPen(dc_, width, colour);
    MoveToEx(dc_, l.from.x, l.from.y, nullptr);
    LineTo(dc_, l.to.x, l.to.y);
  }
  void text(const ScaledRect& box, uint32_t style, const char* text, Colour colour) override {
    replaceObject(dc_, makeControlFont(box.fontHeight, style));
    drawCentredText(dc_, box.x, box.y, box.w, box.h, text, colour);
  }

 private:
  HDC dc_;
};

void renderBackBuffer(Win32Panel& editor, HDC dc) {
  EditorState& state = *editor.state;
  const int baseFont = truncToInt32(static_cast<float>(kBaseFontHeight) * state.editorScale);
  HGDIOBJ keptPen = SelectObject(dc, CreatePen(PS_SOLID, 1, state.frameColour));
  HGDIOBJ keptBrush = SelectObject(dc, CreateSolidBrush(state.backgroundColour));
  HGDIOBJ keptFont = SelectObject(
      dc, CreateFontA(baseFont, 0, 0, 0, kNormalWeight, 0, 0, 0, 0, 0, 0, 0, 0, nullptr));

  GdiSurface surface(dc);
  paintPanel(state, *editor.core, *editor.host, surface);

  // A kept object is null only when its selection failed; then what is
  // selected now is still the DC's own and must stay.
  if (keptPen) DeleteObject(SelectObject(dc, keptPen));
  if (keptBrush) DeleteObject(SelectObject(dc, keptBrush));
  if (keptFont) DeleteObject(SelectObject(dc, keptFont));
}

}  // namespace

void paintEditor(Win32Panel& editor, HWND window, HDC target) {
  const EditorState& state = *editor.state;
  const int32_t width = panelWidth(state);
  const int32_t height = panelHeight(state);
  while (!editor.host->ready()) Sleep(1);
  if (editor.backDc) renderBackBuffer(editor, editor.backDc);

  if (target) {
    if (editor.backDc) BitBlt(target, 0, 0, width, height, editor.backDc, 0, 0, SRCCOPY);
    return;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (dc && editor.backDc) BitBlt(dc, 0, 0, width, height, editor.backDc, 0, 0, SRCCOPY);
  EndPaint(window, &ps);
}

void drawCentredText(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, const char* text,
                     COLORREF colour) {
  if (!text || !text[0]) return;
  const int length = static_cast<int>(strnlen(text, 4096));
  SetTextColor(dc, colour);
  SIZE extent{};
  GetTextExtentPoint32A(dc, text, length, &extent);
  const Point origin = centredTextOrigin(x, y, width, height, extent.cx, extent.cy);
  TextOutA(dc, origin.x, origin.y, text, length);
}

HFONT makeControlFont(int32_t height, uint32_t style) {
  return CreateFontA(height, 0, 0, 0, (style & styleBold) ? kBoldWeight : kNormalWeight,
                     (style & styleItalic) ? 1 : 0, (style & styleUnderline) ? 1 : 0,
                     (style & styleStrikeOut) ? 1 : 0, 0, 0, 0, 0, 0, nullptr);
}

}  // namespace corvane
