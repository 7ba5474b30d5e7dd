#pragma once
// Dialog templates: every dialog of the program is described once as a list of controls placed in
// dialog units (ui/behaviour/dialog_templates.h). The builder turns a template into Qt widgets;
// controls are found again by their numeric id.
#include <QDialog>
#include <QFont>
#include <QMap>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ui/behaviour/dialog_templates.h"

class QButtonGroup;

namespace zentrel {

// Dialog base units of a font, the way the dialog manager derives them: the average width of
// the 52 Latin letters and the font's line height.
struct DialogUnits {
  int baseX = 6;
  int baseY = 13;
  static DialogUnits ForFont(const QFont& font);
  // Each edge is converted on its own, so adjacent controls stay adjacent.
  QRect ToPixels(int x, int y, int cx, int cy) const;
  int X(int du) const;
  int Y(int du) const;
};

// Texts cross between the windows and the behaviour layer as UTF-8.
inline std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }
inline QString UiText(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// The font every dialog starts from: the desktop's sans-serif face at the template's size.
QFont DialogFont(int pointSize);

// The property that carries a control's id.
inline constexpr const char* kCtlIdProperty = "ctlId";

// The id stored on a widget built from a template, or kStaticId.
int ControlId(const QWidget* widget);

// A dialog built from a template: Create makes the controls at their designed places, sizes the
// window to the template and runs OnInitDialog.
class CTemplateDialog : public QDialog {
  Q_OBJECT
public:
  CTemplateDialog(const DialogTemplate& tpl, QWidget* parent = nullptr);

  bool Create();
  bool IsCreated() const { return created_; }

  // The control with this id, or null.
  QWidget* Item(int id) const;
  template <class T>
  T* ItemAs(int id) const { return qobject_cast<T*>(Item(id)); }
  // Supplies the widget for a Custom control of the template (before Create).
  void BindControl(int id, QWidget* widget);
  const DialogTemplate& Template() const { return tpl_; }
  const DialogUnits& Units() const { return units_; }

protected:
  virtual bool OnInitDialog() { return true; }
  void keyPressEvent(QKeyEvent* event) override;

private:
  void BuildControls();
  QWidget* CreateControl(const CtlTemplate& t);
  QWidget* CreateLabel(CtlKind kind, const QString& text);
  QWidget* CreateEdit(CtlKind kind, const QString& text);
  QWidget* CreateButton(CtlKind kind, const QString& text);
  QWidget* CreateRadio(CtlKind kind, const QString& text);
  QWidget* CreateProgressBar();
  // The widget bound for a Custom control, now a child of this dialog; null when none was bound.
  QWidget* AdoptBoundControl(int id);
  void PlaceControl(QWidget& w, const CtlTemplate& t);

  DialogTemplate tpl_;
  DialogUnits units_;
  bool created_ = false;
  QMap<int, QWidget*> items_;
  QMap<int, QWidget*> bound_;
  QButtonGroup* currentGroup_ = nullptr;
};

}  // namespace zentrel
