#include "ui/qt/tank_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStringList>

#include "tank/number_text.h"
#include "ui/qt/dialog_template.h"
#include "ui/qt/log_window.h"
#include "ui/qt/prompts.h"

namespace zentrel {
namespace {

constexpr int kCueMs = 1500;
const QColor kTraceColour(30, 90, 200);
const QColor kPointColour(220, 40, 40);
const QColor kCueColour(150, 230, 150);

// The plot area of a chart widget: room for the axis texts on the left and at the bottom.
QRectF PlotArea(const QWidget& w) {
  const int text = w.fontMetrics().height();
  return QRectF(text * 3.2, text * 1.3, w.width() - text * 3.8, w.height() - text * 2.9);
}

struct Axes {
  QRectF area;
  double xMin, xMax, yMin, yMax;
  QPointF At(double x, double y) const {
    const double fx = xMax > xMin ? (x - xMin) / (xMax - xMin) : 0;
    const double fy = yMax > yMin ? (y - yMin) / (yMax - yMin) : 0;
    return {area.left() + fx * area.width(), area.bottom() - fy * area.height()};
  }
};

void DrawFrame(QPainter& p, const QWidget& w, const Axes& a, const QString& xTitle, const QString& yTitle) {
  p.fillRect(w.rect(), Qt::white);
  p.setPen(QColor(200, 200, 200));
  for (int i = 1; i < 4; ++i) {
    const double y = a.area.top() + a.area.height() * i / 4;
    p.drawLine(QPointF(a.area.left(), y), QPointF(a.area.right(), y));
  }
  p.setPen(Qt::black);
  p.drawRect(a.area);
  const int h = w.fontMetrics().height();
  auto number = [](double v) { return UiText(tank::NumberText(v, 0)); };
  const QRectF left(0, 0, a.area.left() - 3, h);
  p.drawText(left.translated(0, a.area.top() - h / 2), Qt::AlignRight | Qt::AlignVCenter, number(a.yMax));
  p.drawText(left.translated(0, a.area.bottom() - h / 2), Qt::AlignRight | Qt::AlignVCenter, number(a.yMin));
  p.drawText(QRectF(a.area.left(), a.area.top() - h - 1, a.area.width(), h), Qt::AlignLeft | Qt::AlignBottom, yTitle);
  const double below = a.area.bottom() + 2;
  p.drawText(QRectF(a.area.left(), below, a.area.width() / 3, h), Qt::AlignLeft, number(a.xMin));
  p.drawText(QRectF(a.area.right() - a.area.width() / 3, below, a.area.width() / 3, h), Qt::AlignRight, number(a.xMax));
  p.drawText(QRectF(a.area.left(), below, a.area.width(), h), Qt::AlignHCenter, xTitle);
}

void DrawMarks(QPainter& p, const Axes& a, const std::vector<std::pair<double, double>>& marks) {
  p.setPen(QPen(kPointColour, 1.5));
  p.setBrush(kPointColour);
  for (const auto& [x, y] : marks) p.drawEllipse(a.At(x, y), 3.5, 3.5);
  p.setBrush(Qt::NoBrush);
}

// The certificate's four fields before it is written; OK takes what is typed.
class CCertificateFieldsDlg : public CTemplateDialog {
public:
  CCertificateFieldsDlg(const tank::TankIdentity& identity, QWidget* parent)
      : CTemplateDialog(kCertificateFieldsTemplate, parent), identity_(identity) {
    Create();
  }
  const tank::TankIdentity& Identity() const { return identity_; }

protected:
  bool OnInitDialog() override {
    for (const auto& [id, field] : Fields()) ItemAs<QLineEdit>(id)->setText(UiText(identity_.*field));
    connect(ItemAs<QPushButton>(kIdOk), &QPushButton::clicked, this, &QDialog::accept);
    connect(ItemAs<QPushButton>(kIdCancel), &QPushButton::clicked, this, &QDialog::reject);
    return true;
  }
  void accept() override {
    for (const auto& [id, field] : Fields()) identity_.*field = ToUtf8(ItemAs<QLineEdit>(id)->text());
    QDialog::accept();
  }

private:
  static std::vector<std::pair<int, std::string tank::TankIdentity::*>> Fields() {
    return {{kIdCertVehicle, &tank::TankIdentity::vehicle},
            {kIdCertTank, &tank::TankIdentity::tankName},
            {kIdCertTechnician, &tank::TankIdentity::technician},
            {kIdCertCustomer, &tank::TankIdentity::customer}};
  }
  tank::TankIdentity identity_;
};

}  // namespace

void CTankLevelChart::SetData(const TankChartData& data) {
  data_ = data;
  update();
}

void CTankLevelChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Axes a{PlotArea(*this), 0, data_.secondsMax, data_.levelMin, data_.levelMax};
  DrawFrame(p, *this, a, QStringLiteral("время, с"), QStringLiteral("уровень"));
  p.setClipRect(a.area.adjusted(-4, -4, 4, 4));
  QPainterPath trace;
  // A lost link leaves a gap: each stretch of readings is its own line.
  for (const auto& stretch : TraceStretches(data_)) {
    for (size_t i = 0; i < stretch.size(); ++i) {
      const QPointF at = a.At(stretch[i].first, stretch[i].second);
      if (i == 0) trace.moveTo(at);
      else trace.lineTo(at);
    }
  }
  p.setPen(QPen(kTraceColour, 1.5));
  p.drawPath(trace);
  DrawMarks(p, a, data_.captured);
}

void CTankCurveChart::SetData(const TankChartData& data) {
  data_ = data;
  update();
}

void CTankCurveChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Axes a{PlotArea(*this), data_.levelMin, data_.levelMax, 0, data_.litresMax};
  DrawFrame(p, *this, a, QStringLiteral("уровень"), QStringLiteral("л"));
  std::vector<std::pair<double, double>> marks;
  QPainterPath curve;
  for (size_t i = 0; i < data_.curve.size(); ++i) {
    const QPointF at = a.At(data_.curve[i].level, data_.curve[i].litres);
    if (i == 0) curve.moveTo(at);
    else curve.lineTo(at);
    marks.emplace_back(data_.curve[i].level, data_.curve[i].litres);
  }
  p.setPen(QPen(kTraceColour, 1.5));
  p.drawPath(curve);
  DrawMarks(p, a, marks);
}

// ---- the window -------------------------------------------------------------------------------

CTankWindow::CTankWindow(ISensorBackend& sensor, TankWindowOptions options, QWidget* parent)
    : CResizableDialog(kTankLayout, kTankTemplate, parent),
      levelChart_(new CTankLevelChart),
      curveChart_(new CTankCurveChart),
      points_(new QListWidget),
      checks_(new QListWidget) {
  BindControl(kIdTankLevelChart, levelChart_);
  BindControl(kIdTankCurve, curveChart_);
  BindControl(kIdTankPoints, points_);
  BindControl(kIdTankChecks, checks_);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  controller_ = std::make_unique<TankWindowController>(sensor, static_cast<ITankWindowView&>(*this), std::move(options));
  cueTimer_.setSingleShot(true);
  connect(&cueTimer_, &QTimer::timeout, this, [this] { ShowCue(false); });
  Create();
}

CTankWindow::~CTankWindow() {
  if (!closed_) controller_->OnClose();
}

bool CTankWindow::OnInitDialog() {
  CResizableDialog::OnInitDialog();
  // Not the main window's shared font set: this window is placed in proportion but keeps its font,
  // so it is never smaller than designed (at two thirds its labels and buttons were cut).
  const LayoutSize minimum = FixedFontMinimumSize(width(), height());
  setMinimumSize(minimum.width, minimum.height);
  for (QPushButton* b : findChildren<QPushButton*>()) {
    // Enter presses no button here: a capture or a delete by accident would cost a pour.
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  ItemAs<QLabel>(kIdTankStatus)->setAutoFillBackground(true);
  checks_->setWordWrap(true);
  Connect(kIdTankBegin, &TankWindowController::OnBegin);
  Connect(kIdTankResume, &TankWindowController::OnResume);
  Connect(kIdTankCapture, &TankWindowController::OnCapture);
  Connect(kIdTankDelete, &TankWindowController::OnDeleteLast);
  Connect(kIdTankRedo, &TankWindowController::OnRedoLast);
  Connect(kIdTankCorrect, &TankWindowController::OnCorrectLitres);
  Connect(kIdTankExport, &TankWindowController::OnExport);
  Connect(kIdTankCertificate, &TankWindowController::OnCertificate);
  Connect(kIdTankDemoPour, &TankWindowController::OnDemoPour);
  connect(ItemAs<QPushButton>(kIdTankClose), &QPushButton::clicked, this, [this] { close(); });
  connect(points_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (fillingPoints_) return;
    controller_->OnPointSelected(row >= 0 ? std::optional<size_t>(static_cast<size_t>(row)) : std::nullopt);
  });
  // Space and Enter reach the controller before a focused button takes them as a click; what
  // it leaves (Space in the set-up, in an edit) goes on as usual.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  controller_->Start();
  return true;
}

void CTankWindow::Connect(int id, void (TankWindowController::*action)()) {
  connect(ItemAs<QPushButton>(id), &QPushButton::clicked, this, [this, action] { (controller_.get()->*action)(); });
}

bool CTankWindow::TakeKey(const QKeyEvent& event) {
  const bool inEdit = qobject_cast<QLineEdit*>(focusWidget()) != nullptr;
  uint32_t code = 0;
  if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) code = kKeyEnterPressed;
  if (event.key() == Qt::Key_Space) code = kKeySpacePressed;
  return code && controller_->OnKey(code, inEdit);
}

bool CTankWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && TakeKey(*static_cast<QKeyEvent*>(event))) return true;
  return CResizableDialog::eventFilter(watched, event);
}

void CTankWindow::keyPressEvent(QKeyEvent* event) {
  if (TakeKey(*event)) {
    event->accept();
    return;
  }
  CResizableDialog::keyPressEvent(event);
}

void CTankWindow::reject() { close(); }

void CTankWindow::closeEvent(QCloseEvent* event) {
  if (!closed_) controller_->OnClose();
  closed_ = true;
  event->accept();
}

// ---- ITankWindowView --------------------------------------------------------------------------

void CTankWindow::SetText(int id, const std::string& text) {
  QWidget* w = Item(id);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setText(UiText(text));
  else if (auto* label = qobject_cast<QLabel*>(w)) label->setText(UiText(text));
}

std::string CTankWindow::Text(int id) const {
  auto* edit = qobject_cast<QLineEdit*>(Item(id));
  return edit ? ToUtf8(edit->text()) : std::string();
}

void CTankWindow::SetEnabled(int id, bool enabled) {
  if (QWidget* w = Item(id)) w->setEnabled(enabled);
}

void CTankWindow::SetVisible(int id, bool visible) {
  if (QWidget* w = Item(id)) w->setVisible(visible);
}

void CTankWindow::ShowPoints(const std::vector<std::string>& rows, std::optional<size_t> selected) {
  fillingPoints_ = true;
  if (points_->count() != static_cast<int>(rows.size())) {
    points_->clear();
    for (const std::string& row : rows) points_->addItem(UiText(row));
    points_->scrollToBottom();
  } else {
    for (size_t i = 0; i < rows.size(); ++i) points_->item(static_cast<int>(i))->setText(UiText(rows[i]));
  }
  points_->setCurrentRow(selected ? static_cast<int>(*selected) : -1);
  fillingPoints_ = false;
}

void CTankWindow::ShowChecks(const std::vector<std::string>& rows) {
  // Refilled only when a finding changed: every refresh would scroll the list back down.
  QStringList texts;
  for (const std::string& row : rows) texts << UiText(row);
  QStringList shown;
  for (int i = 0; i < checks_->count(); ++i) shown << checks_->item(i)->text();
  if (shown == texts) return;
  checks_->clear();
  checks_->addItems(texts);
  checks_->scrollToBottom();
}

void CTankWindow::ShowCharts(const TankChartData& data) {
  levelChart_->SetData(data);
  curveChart_->SetData(data);
}

void CTankWindow::CaptureCue() {
  QApplication::beep();
  ShowCue(true);
  cueTimer_.start(kCueMs);
}

void CTankWindow::ShowCue(bool on) {
  auto* status = ItemAs<QLabel>(kIdTankStatus);
  QPalette palette = status->palette();
  palette.setColor(QPalette::Window, on ? kCueColour : this->palette().color(QPalette::Window));
  status->setPalette(palette);
}

void CTankWindow::Inform(const std::string& text) { UserPrompts().Inform(this, UiText(text)); }

void CTankWindow::InformDone(const std::string& text) { UserPrompts().InformDone(this, UiText(text)); }

std::string CTankWindow::AskTableFileName(const std::string& proposedName, size_t& typeIndex, std::string& shownPath) {
  QStringList filters;
  for (const TableFileType& type : TableFileTypes()) filters << UiText(type.label);
  int chosen = 0;
  const QString path = UserPrompts().AskSaveFileNameOfKinds(this, DocumentsFolder(), UiText(proposedName), filters, chosen);
  if (path.isEmpty()) return {};
  typeIndex = static_cast<size_t>(chosen < 0 ? 0 : chosen);
  shownPath = ToUtf8(QDir::toNativeSeparators(path));
  return QFile::encodeName(path).toStdString();
}

bool CTankWindow::AskCertificateFields(tank::TankIdentity& identity) {
  CCertificateFieldsDlg dlg(identity, this);
  if (UserPrompts().RunDialog(dlg) != QDialog::Accepted) return false;
  identity = dlg.Identity();
  return true;
}

std::string CTankWindow::AskDocumentFileName(const std::string& proposedName, std::string& shownPath) {
  const QString path =
      UserPrompts().AskSaveFileNameOfKind(this, DocumentsFolder(), UiText(proposedName), UiText(kDocumentFileFilter));
  if (path.isEmpty()) return {};
  shownPath = ToUtf8(QDir::toNativeSeparators(path));
  return QFile::encodeName(path).toStdString();
}

void CTankWindow::OfferToOpen(const std::string& text, std::function<void()> open) {
  // The box stays open without blocking: the window may be closed before its button is pressed.
  QPointer<CTankWindow> self(this);
  UserPrompts().InformDoneWithAction(this, UiText(text), UiText(kOpenDocumentButton), [self, open = std::move(open)] {
    if (self) open();
  });
}

}  // namespace zentrel
