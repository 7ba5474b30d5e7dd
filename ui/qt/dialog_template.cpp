#include "ui/qt/dialog_template.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <algorithm>

#include "ui/qt/label_tips.h"

namespace zentrel {

// ---- dialog units ---------------------------------------------------------------------------

DialogUnits DialogUnits::ForFont(const QFont& font) {
  QFontMetrics fm(font);
  DialogUnits u;
  int width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  u.baseX = std::max(1, (width / 26 + 1) / 2);
  u.baseY = std::max(1, fm.height());
  return u;
}

int DialogUnits::X(int du) const { return (du * baseX + 2) / 4; }
int DialogUnits::Y(int du) const { return (du * baseY + 4) / 8; }

QRect DialogUnits::ToPixels(int x, int y, int cx, int cy) const {
  int left = X(x), top = Y(y), right = X(x + cx), bottom = Y(y + cy);
  return QRect(left, top, right - left, bottom - top);
}

QFont DialogFont(int pointSize) {
  QFont font = QApplication::font();
  font.setPointSize(pointSize);
  return font;
}

void CTemplateDialog::keyPressEvent(QKeyEvent* event) {
  // A page is part of its window: Enter and Esc are the window's to handle. Left to QDialog, Esc
  // would close the page alone and Enter would press one of its buttons.
  if (tpl_.child) {
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

int ControlId(const QWidget* widget) {
  QVariant v = widget ? widget->property(kCtlIdProperty) : QVariant();
  return v.isValid() ? v.toInt() : kStaticId;
}

CTemplateDialog::CTemplateDialog(const DialogTemplate& tpl, QWidget* parent) : QDialog(parent), tpl_(tpl) {
  if (tpl_.child) setWindowFlags(Qt::Widget);
  setFont(DialogFont(tpl_.pointSize));
  units_ = DialogUnits::ForFont(font());
}

QWidget* CTemplateDialog::Item(int id) const { return items_.value(id, nullptr); }

void CTemplateDialog::BindControl(int id, QWidget* widget) { bound_[id] = widget; }

bool CTemplateDialog::Create() {
  if (created_) return false;
  created_ = true;
  if (tpl_.caption) setWindowTitle(QString::fromUtf8(tpl_.caption));
  BuildControls();
  QSize client(units_.X(tpl_.cx), units_.Y(tpl_.cy));
  resize(client);
  return OnInitDialog();
}

void CTemplateDialog::BuildControls() {
  for (const CtlTemplate& t : tpl_.controls) {
    QWidget* w = CreateControl(t);
    if (!w) continue;  // a Custom control nobody bound
    PlaceControl(*w, t);
  }
}

QWidget* CTemplateDialog::CreateControl(const CtlTemplate& t) {
  QString text = QString::fromUtf8(t.text ? t.text : "");
  switch (t.kind) {
    case CtlKind::Label:
    case CtlKind::LabelCentre:
    case CtlKind::LabelRight:
    case CtlKind::FramedLabel:
    case CtlKind::StatusLine:
    case CtlKind::WrappingLabel:
      return CreateLabel(t.kind, text);
    case CtlKind::Edit:
    case CtlKind::EditPassword:
    case CtlKind::EditDigits:
    case CtlKind::EditReadOnlyCentre:
      return CreateEdit(t.kind, text);
    case CtlKind::PushButton:
    case CtlKind::DefaultButton:
    case CtlKind::MenuButton:
      return CreateButton(t.kind, text);
    case CtlKind::GroupBox:
      return new QGroupBox(text, this);
    case CtlKind::RadioFirst:
    case CtlKind::Radio:
      return CreateRadio(t.kind, text);
    case CtlKind::CheckBox:
      return new QCheckBox(text, this);
    case CtlKind::ProgressBar:
      return CreateProgressBar();
    case CtlKind::Custom:
      return AdoptBoundControl(t.id);
  }
  return nullptr;
}

QWidget* CTemplateDialog::CreateLabel(CtlKind kind, const QString& text) {
  // A plain label ends a long text with an ellipsis and shows it whole in its tooltip;
  // status texts run to two sentences: they wrap first, onto the lines their label holds.
  const bool lines = kind == CtlKind::StatusLine || kind == CtlKind::WrappingLabel;
  QLabel* l = kind == CtlKind::Label ? new CElidedLabel(text, this)
              : lines                ? static_cast<QLabel*>(new CLinesLabel(text, this))
                                     : new QLabel(text, this);
  Qt::Alignment h = kind == CtlKind::Label || kind == CtlKind::WrappingLabel ? Qt::AlignLeft
                    : kind == CtlKind::LabelRight                           ? Qt::AlignRight
                                                                            : Qt::AlignHCenter;
  l->setAlignment(h | Qt::AlignVCenter);
  if (kind == CtlKind::FramedLabel) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  return l;
}

QWidget* CTemplateDialog::CreateEdit(CtlKind kind, const QString& text) {
  auto* e = new QLineEdit(text, this);
  if (kind == CtlKind::EditPassword) e->setEchoMode(QLineEdit::Password);
  if (kind == CtlKind::EditDigits)
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
  if (kind == CtlKind::EditReadOnlyCentre) {
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignCenter);
    e->setFocusPolicy(Qt::NoFocus);
  }
  return e;
}

QWidget* CTemplateDialog::CreateButton(CtlKind kind, const QString& text) {
  auto* b = new QPushButton(text, this);
  b->setDefault(kind == CtlKind::DefaultButton);
  // In the main window and its pages Enter presses nothing: a button that had the focus
  // once must not become the one Enter presses later, as these buttons write to the sensor.
  if (tpl_.sizable || tpl_.child) b->setAutoDefault(false);
  return b;
}

QWidget* CTemplateDialog::CreateRadio(CtlKind kind, const QString& text) {
  auto* r = new QRadioButton(text, this);
  if (kind == CtlKind::RadioFirst || !currentGroup_) currentGroup_ = new QButtonGroup(this);
  currentGroup_->addButton(r, currentGroup_->buttons().size());
  return r;
}

QWidget* CTemplateDialog::CreateProgressBar() {
  auto* bar = new QProgressBar(this);
  bar->setRange(0, 1000);
  bar->setTextVisible(false);  // the text beside it says what the share is of
  return bar;
}

QWidget* CTemplateDialog::AdoptBoundControl(int id) {
  QWidget* w = bound_.value(id, nullptr);
  if (w) w->setParent(this);
  return w;
}

// Tags the control with its id, registers it and puts it where the template says.
void CTemplateDialog::PlaceControl(QWidget& w, const CtlTemplate& t) {
  w.setProperty(kCtlIdProperty, t.id);
  if (t.id != kStaticId) {
    w.setObjectName(QStringLiteral("ctl%1").arg(t.id));
    items_[t.id] = &w;
  }
  w.setGeometry(units_.ToPixels(t.x, t.y, t.cx, t.cy));
  w.show();
}

}  // namespace zentrel
