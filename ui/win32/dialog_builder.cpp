#include "ui/win32/dialog_builder.h"

#include <commctrl.h>

#include "foundation/wide_text.h"

namespace zentrel::win32 {

namespace {

constexpr DWORD kStaticCommon = SS_NOPREFIX | SS_NOTIFY;  // SS_NOTIFY: tooltips see the mouse
constexpr DWORD kEntryEdge = WS_EX_STATICEDGE;

class TemplateWriter {
public:
  void Word(WORD w) { words_.push_back(w); }
  void Dword(DWORD d) {
    Word(LOWORD(d));
    Word(HIWORD(d));
  }
  void Text(const std::wstring& text) {
    for (wchar_t c : text) Word(static_cast<WORD>(c));
    Word(0);
  }
  void AlignDword() {
    if (words_.size() % 2) Word(0);
  }
  std::vector<WORD> Take() { return std::move(words_); }

private:
  std::vector<WORD> words_;
};

bool IsRadio(CtlKind kind) { return kind == CtlKind::RadioFirst || kind == CtlKind::Radio; }

}  // namespace

ControlStyle StyleOfControl(CtlKind kind, bool enterPressesNothing) {
  switch (kind) {
    // A text longer than its label ends with an ellipsis rather than a cut (its tooltip has it all).
    case CtlKind::Label: return {L"STATIC", kStaticCommon | SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | SS_ENDELLIPSIS, 0};
    case CtlKind::LabelCentre: return {L"STATIC", kStaticCommon | SS_CENTER | SS_CENTERIMAGE, 0};
    case CtlKind::LabelRight: return {L"STATIC", kStaticCommon | SS_RIGHT | SS_CENTERIMAGE, 0};
    case CtlKind::FramedLabel: return {L"STATIC", kStaticCommon | SS_CENTER | SS_CENTERIMAGE | SS_SUNKEN, 0};
    // Status texts run to two sentences: they wrap rather than lose their ends (the template
    // dialog draws their lines, see lines_label.h).
    case CtlKind::StatusLine: return {L"STATIC", kStaticCommon | SS_CENTER, 0};
    case CtlKind::WrappingLabel: return {L"STATIC", kStaticCommon | SS_LEFT, 0};
    // A one-pixel edge, not the client edge's two: at the smallest window an entry has no room
    // for a line of the readable font inside the thicker one. (An entry turns WS_BORDER into
    // the client edge itself, so the thin edge is the static one.)
    case CtlKind::Edit: return {L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, kEntryEdge};
    case CtlKind::EditPassword: return {L"EDIT", ES_AUTOHSCROLL | ES_PASSWORD | WS_TABSTOP, kEntryEdge};
    case CtlKind::EditDigits: return {L"EDIT", ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP, kEntryEdge};
    case CtlKind::EditReadOnlyCentre: return {L"EDIT", ES_READONLY | ES_CENTER, kEntryEdge};
    case CtlKind::PushButton:
    case CtlKind::MenuButton: return {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0};
    case CtlKind::DefaultButton:
      return {L"BUTTON", static_cast<DWORD>((enterPressesNothing ? BS_PUSHBUTTON : BS_DEFPUSHBUTTON) | WS_TABSTOP), 0};
    case CtlKind::GroupBox: return {L"BUTTON", BS_GROUPBOX, 0};
    case CtlKind::RadioFirst: return {L"BUTTON", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0};
    case CtlKind::Radio: return {L"BUTTON", BS_AUTORADIOBUTTON, 0};
    case CtlKind::CheckBox: return {L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0};
    case CtlKind::ProgressBar: return {PROGRESS_CLASSW, 0, 0};
    case CtlKind::Custom: break;
  }
  return {L"STATIC", kStaticCommon, 0};
}

DWORD DialogStyle(const DialogTemplate& tpl) {
  if (tpl.child) return WS_CHILD | DS_CONTROL | DS_SETFONT;
  if (tpl.sizable)
    return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN |
           DS_SETFONT | DS_CENTER;
  return WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
}

DWORD DialogExStyle(const DialogTemplate& tpl) {
  if (tpl.child) return WS_EX_CONTROLPARENT;
  return tpl.sizable ? WS_EX_APPWINDOW | WS_EX_CONTROLPARENT : WS_EX_DLGMODALFRAME;
}

std::vector<WORD> BuildDialogTemplate(const DialogTemplate& tpl, const CustomControlFor& custom) {
  const bool enterPressesNothing = tpl.sizable || tpl.child;
  TemplateWriter w;
  w.Dword(DialogStyle(tpl));
  w.Dword(DialogExStyle(tpl));
  w.Word(static_cast<WORD>(tpl.controls.size()));
  for (int v : {0, 0, tpl.cx, tpl.cy}) w.Word(static_cast<WORD>(v));
  w.Word(0);  // no menu
  w.Word(0);  // the dialog class
  w.Text(WideFromUtf8(tpl.caption ? tpl.caption : ""));
  w.Word(static_cast<WORD>(tpl.pointSize));
  w.Text(kDialogFace);

  bool afterRadio = false;
  for (const CtlTemplate& c : tpl.controls) {
    ControlStyle s{};
    if (c.kind == CtlKind::Custom) {
      const CustomControl cc = custom ? custom(c.id) : CustomControl{};
      s = {cc.className, cc.style, cc.exStyle};
    } else {
      s = StyleOfControl(c.kind, enterPressesNothing);
    }
    DWORD style = WS_CHILD | WS_VISIBLE | s.style;
    if (afterRadio && !IsRadio(c.kind)) style |= WS_GROUP;  // ends the radio group before it
    afterRadio = IsRadio(c.kind);
    w.AlignDword();
    w.Dword(style);
    w.Dword(s.exStyle);
    for (int v : {c.x, c.y, c.cx, c.cy}) w.Word(static_cast<WORD>(v));
    w.Word(static_cast<WORD>(c.id));  // static texts: 0xFFFF
    w.Text(s.className);
    w.Text(WideFromUtf8(c.text ? c.text : ""));
    w.Word(0);  // no creation data
  }
  return w.Take();
}

}  // namespace zentrel::win32
