#include "ui/resizable.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <algorithm>

namespace zentrel {

// ---- font set -------------------------------------------------------------------------------

CResizableFontSet& CResizableFontSet::Instance() {
  static CResizableFontSet set;
  return set;
}

TRef<CResizableFont> CResizableFontSet::MakeFont(int height) const {
  if (height <= 0) return {};
  QFont f = baseDescription_;
  f.setPixelSize(height);
  return MakeRef<CResizableFont>(f);
}

void CResizableFontSet::Initialise(const QFont& font) {
  base_ = MakeRef<CResizableFont>(font);
  baseDescription_ = font;
  baseHeight_ = QFontInfo(font).pixelSize();
  fonts_[0] = base_;
  heights_[0] = baseHeight_;
  float h = static_cast<float>(baseHeight_);
  for (int i = 1; i < 3; ++i) {
    h = static_cast<float>(static_cast<double>(h) * 1.5);
    int wanted = static_cast<int>(h);
    TRef<CResizableFont> f = MakeFont(wanted);
    if (f) {
      fonts_[i] = f;
      heights_[i] = wanted;
    } else {
      fonts_[i] = base_;
      heights_[i] = baseHeight_;
    }
  }
}

void CResizableFontSet::Rescale(float scale) {
  if (!(scale > 0) || !base_) return;
  scale_ = scale;
  // Shrinking stops where text would become hard to read; the templates leave room for that.
  const int readable = std::min(baseHeight_, kReadableFontPixels);
  float h = static_cast<float>(baseHeight_) * scale;
  for (int i = 0; i < 3; ++i) {
    int wanted = std::max(static_cast<int>(h), readable);
    if (wanted != heights_[i]) {
      fonts_[i].Reset();
      TRef<CResizableFont> f = MakeFont(wanted);
      if (f) {
        fonts_[i] = f;
        heights_[i] = wanted;
      } else {
        fonts_[i] = base_;
        heights_[i] = baseHeight_;
      }
    }
    h = static_cast<float>(static_cast<double>(h) * 1.5);
  }
}

void CResizableFontSet::Release() {
  for (auto& f : fonts_) f.Reset();
  base_.Reset();
}

TRef<CResizableFont> CResizableFontSet::FontFor(uint32_t flags) const {
  uint32_t index = (flags & kLayoutFontMask) >> 16;
  return index < 3 ? fonts_[index] : base_;
}

// ---- dialog ---------------------------------------------------------------------------------

namespace {
CResizableDialog* g_mainDialog = nullptr;
}

CResizableDialog* CResizableDialog::MainResizableDialog() { return g_mainDialog; }

CResizableDialog::CResizableDialog(const uint32_t* layoutTable, const DialogTemplate& tpl, QWidget* parent)
    : CTemplateDialog(tpl, parent), layout_(layoutTable) {
  if (!g_mainDialog) g_mainDialog = this;
}

CResizableDialog::~CResizableDialog() {
  OnDestroyResizable();
  if (g_mainDialog == this) g_mainDialog = nullptr;
}

void CResizableDialog::UpdatePage(uint32_t) {}
bool CResizableDialog::QueryPage() { return true; }
void CResizableDialog::NotifyPage() {}
bool CResizableDialog::OnKey(uint32_t) { return false; }

bool CResizableDialog::OnInitDialog() {
  initialClient_ = size();
  initialWindow_ = frameGeometry().size().expandedTo(initialClient_);
  current_ = initialClient_;
  scalesFonts_ = Template().sizable;
  if (scalesFonts_) {
    CResizableFontSet::Instance().Initialise(font());
    // The window is laid out at its designed size, whatever scale an earlier dialog left.
    CResizableFontSet::Instance().Rescale(1.0f);
    // Two thirds of the designed size; the frame is not known before the window is mapped, so
    // the client size stands for it.
    setMinimumSize((initialClient_.width() * 2) / 3, (initialClient_.height() * 2) / 3);
  }
  if (layout_) {
    for (const uint32_t* e = layout_; *e; ++e) {
      QWidget* w = Item(static_cast<int>(*e & 0xFFFF));
      if (w) RegisterControl(w, *e & kLayoutFlagsMask, false);
    }
  }
  for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (w->isWindow()) continue;
    RegisterControl(w, 0, true);
  }
  return true;
}

void CResizableDialog::RegisterControl(QWidget* window, uint32_t flags, bool automatic) {
  if (!window) return;
  auto it = controls_.find(window);
  if (it == controls_.end()) {
    auto handle = MakeRef<CResizableCtrlHandle>();
    handle->window = window;
    handle->flags = flags;
    handle->initial = window->geometry();
    controls_[window] = handle;
    SetControlFont(*handle, CResizableFontSet::Instance().FontFor(flags));
    return;
  }
  CResizableCtrlHandle& h = *it->second;
  if (!automatic && h.flags != flags) {
    h.flags = flags;
    h.initial = window->geometry();
    SetControlFont(h, CResizableFontSet::Instance().FontFor(flags));
  }
}

void CResizableDialog::SetControlFont(CResizableCtrlHandle& handle, TRef<CResizableFont> font) {
  if (handle.font.Get() == font.Get()) return;
  handle.font = font;
  if (handle.window && font) handle.window->setFont(font->Font());
}

QRect CResizableDialog::InitialRect(const QWidget* control) const {
  auto it = controls_.find(const_cast<QWidget*>(control));
  return it == controls_.end() ? QRect() : it->second->initial;
}

std::vector<QWidget*> CResizableDialog::RecordedControls() const {
  std::vector<QWidget*> out;
  for (const auto& [w, h] : controls_) out.push_back(w);
  return out;
}

void CResizableDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  OnSize(isMinimized() ? 1 : 0, event->size().width(), event->size().height());
}

void CResizableDialog::OnSize(int type, int cx, int cy) {
  if (initialClient_.width() == 0 || initialClient_.height() == 0) return;  // not laid out yet
  if (type == 1 || (cx == current_.width() && cy == current_.height())) return;
  current_ = QSize(cx, cy);
  hScale_ = static_cast<float>(cx) / static_cast<float>(initialClient_.width() + extraWidth_);
  vScale_ = static_cast<float>(cy) / static_cast<float>(initialClient_.height() + extraHeight_);
  hScale_ = std::max(hScale_, 0.5f);
  vScale_ = std::max(vScale_, 0.5f);
  float fontScale = std::min(hScale_, vScale_);
  auto& set = CResizableFontSet::Instance();
  if (scalesFonts_ && fontScale != set.Scale()) set.Rescale(fontScale);
  // Repaint once after all moves. A page resized while its window holds the lock is already
  // locked through it; locking it again on its own would keep it locked after the window lets go.
  const bool lock = updatesEnabled();
  if (lock) setUpdatesEnabled(false);
  for (auto& [w, handle] : controls_) PlaceControl(*handle);  // ascending by window
  if (lock) setUpdatesEnabled(true);
}

void CResizableDialog::PlaceControl(CResizableCtrlHandle& h) {
  if (!h.window) return;
  float left = static_cast<float>(h.initial.left());
  float top = static_cast<float>(h.initial.top());
  float right = static_cast<float>(h.initial.left() + h.initial.width());
  float bottom = static_cast<float>(h.initial.top() + h.initial.height());
  if (h.flags & kLayoutLeftFollowsWidth) left += static_cast<float>(extraWidth_);
  if (h.flags & kLayoutRightFollowsWidth) right += static_cast<float>(extraWidth_);
  if (h.flags & kLayoutTopFollowsHeight) top += static_cast<float>(extraHeight_);
  if (h.flags & kLayoutBottomFollowsHeight) bottom += static_cast<float>(extraHeight_);
  auto scaled = [](float v, float s) { return static_cast<int>(static_cast<double>(v * s) + 0.5); };
  int l = scaled(left, hScale_), r = scaled(right, hScale_);
  int t = scaled(top, vScale_), b = scaled(bottom, vScale_);
  SetControlFont(h, CResizableFontSet::Instance().FontFor(h.flags));
  h.window->setGeometry(l, t, r - l, b - t);
}

void CResizableDialog::OnDestroyResizable() {
  if (destroyed_) return;
  destroyed_ = true;
  if (scalesFonts_) CResizableFontSet::Instance().Release();
}

void CResizableDialog::BroadcastUpdate(uint32_t flags) {
  UpdatePage(flags);
  for (CResizableTabCtrl* tab : tabs_) tab->BroadcastUpdate(flags);
}

bool CResizableDialog::BroadcastKey(uint32_t code) {
  for (CResizableTabCtrl* tab : tabs_) {
    CResizableDialog* page = tab->CurrentPage();
    if (page && page->OnKey(code)) return true;
  }
  return OnKey(code);
}

// ---- tab control ----------------------------------------------------------------------------

CResizableTabCtrl::CResizableTabCtrl(CResizableDialog* parentDialog)
    : QWidget(parentDialog), parentDialog_(parentDialog), bar_(new QTabBar(this)) {
  bar_->setDrawBase(false);
  bar_->setExpanding(false);
  connect(bar_, &QTabBar::currentChanged, this, [this](int) { ShowCurrentPage(); });
}

void CResizableTabCtrl::LayOutBar() {
  bar_->setGeometry(0, 0, width(), bar_->sizeHint().height());
}

QRect CResizableTabCtrl::DisplayArea() const {
  QRect r = geometry();
  int barHeight = bar_->sizeHint().height();
  const int frame = 2;
  r.adjust(frame, barHeight + frame, -frame, -frame);
  return r;
}

void CResizableTabCtrl::SetCurrentTab(int tab) {
  QSignalBlocker block(bar_);
  bar_->setCurrentIndex(tab);
}

void CResizableTabCtrl::CreatePages() {
  {
    QSignalBlocker block(bar_);
    for (const Page& p : pages_)
      if (p.visible) bar_->addTab(LoadUiString(p.titleId));
  }
  SetCurrentTab(0);
  LayOutBar();
  QRect area = DisplayArea();
  for (const Page& p : pages_) {
    p.page->setParent(parentDialog_);
    p.page->setWindowFlags(Qt::Widget);
    if (!p.page->IsCreated()) p.page->Create();
    p.page->setGeometry(area);
    p.page->raise();
  }
  ShowCurrentPage();
}

void CResizableTabCtrl::MovePages() {
  QRect area = DisplayArea();
  for (const Page& p : pages_) p.page->setGeometry(area);
}

void CResizableTabCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOutBar();
  MovePages();
}

void CResizableTabCtrl::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) LayOutBar();
}

void CResizableTabCtrl::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionTabWidgetFrame opt;
  opt.initFrom(this);
  opt.rect = QRect(0, bar_->height() - 1, width(), height() - bar_->height() + 1);
  opt.tabBarSize = bar_->size();
  opt.shape = QTabBar::RoundedNorth;
  p.drawPrimitive(QStyle::PE_FrameTabWidget, opt);
}

int CResizableTabCtrl::VisibleIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(pages_.size()) || !pages_[index].visible) return -1;
  int n = 0;
  for (int i = 0; i < index; ++i)
    if (pages_[i].visible) ++n;
  return n;
}

int CResizableTabCtrl::PageIndex(int tab) const {
  if (tab < 0) return -1;
  int n = 0;
  for (int i = 0; i < static_cast<int>(pages_.size()); ++i) {
    if (!pages_[i].visible) continue;
    if (n == tab) return i;
    ++n;
  }
  return -1;
}

CResizableDialog* CResizableTabCtrl::CurrentPage() const {
  int i = PageIndex(bar_->currentIndex());
  return i < 0 ? nullptr : pages_[i].page;
}

void CResizableTabCtrl::ShowPage(int index, bool visible) {
  if (index < 0 || index >= static_cast<int>(pages_.size()) || pages_[index].visible == visible) return;
  if (visible) {
    pages_[index].visible = true;
    QSignalBlocker block(bar_);
    int current = bar_->currentIndex();
    int tab = VisibleIndex(index);
    bar_->insertTab(tab, LoadUiString(pages_[index].titleId));
    // Inserting before the current tab moves the current page one tab on; it stays current.
    if (current >= 0) bar_->setCurrentIndex(tab <= current ? current + 1 : current);
  } else {
    int tab = VisibleIndex(index);
    int current = bar_->currentIndex();
    pages_[index].visible = false;
    QSignalBlocker block(bar_);
    bar_->removeTab(tab);
    if (tab == current && tab > 0)
      bar_->setCurrentIndex(tab - 1);
    else if (bar_->count() > 0)
      bar_->setCurrentIndex(std::min(current, bar_->count() - 1));
  }
  ShowCurrentPage();
  update();
}

void CResizableTabCtrl::SelectPage(int index) {
  int tab = VisibleIndex(index);
  if (tab < 0) return;
  SetCurrentTab(tab);
  ShowCurrentPage();
}

void CResizableTabCtrl::ShowCurrentPage() {
  int current = PageIndex(bar_->currentIndex());
  if (current < 0) return;
  for (int i = 0; i < static_cast<int>(pages_.size()); ++i)
    if (i != current) pages_[i].page->hide();
  pages_[current].page->show();
  pages_[current].page->raise();
}

void CResizableTabCtrl::BroadcastUpdate(uint32_t flags) {
  for (const Page& p : pages_) p.page->BroadcastUpdate(flags);
}

}  // namespace zentrel
