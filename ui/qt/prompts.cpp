#include "ui/qt/prompts.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

namespace zentrel {

namespace {

class CQtPrompts final : public IUserPrompts {
public:
  bool Ask(QWidget* parent, const QString& text) override {
    QMessageBox box(QMessageBox::Question, Caption(parent), text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
  }

  void Inform(QWidget* parent, const QString& text) override { MakeBox(parent, text)->open(); }
  void InformDone(QWidget* parent, const QString& text) override {
    MakeBox(parent, text, QMessageBox::Information)->open();
  }

  void InformWithAction(QWidget* parent, const QString& text, const QString& actionText,
                        std::function<void()> action) override {
    ShowWithAction(MakeBox(parent, text), actionText, std::move(action));
  }
  void InformDoneWithAction(QWidget* parent, const QString& text, const QString& actionText,
                            std::function<void()> action) override {
    ShowWithAction(MakeBox(parent, text, QMessageBox::Information), actionText, std::move(action));
  }
  static void ShowWithAction(QMessageBox* box, const QString& actionText, std::function<void()> action) {
    QPushButton* button = box->addButton(actionText, QMessageBox::AcceptRole);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [button, action = std::move(action)](QAbstractButton* b) {
      if (b == button && action) action();
    });
    box->open();
  }

  QString AskSaveFileName(QWidget* parent, const QString& folder, const QString& proposedName) override {
    return AskSaveFileNameOfKind(parent, folder, proposedName, QString::fromUtf8(kTextFileFilter));
  }

  QString AskSaveFileNameOfKind(QWidget* parent, const QString& folder, const QString& proposedName,
                                const QString& filter) override {
    int chosen = 0;
    return AskSaveFileNameOfKinds(parent, folder, proposedName, QStringList{filter}, chosen);
  }

  QString AskSaveFileNameOfKinds(QWidget* parent, const QString& folder, const QString& proposedName,
                                 const QStringList& filters, int& chosen) override {
    std::unique_ptr<QFileDialog> dialog = MakeSaveFileDialog(parent, folder, proposedName, filters);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return QString();
    chosen = std::max<int>(0, static_cast<int>(filters.indexOf(dialog->selectedNameFilter())));
    return dialog->selectedFiles().first();
  }

  QString AskOpenFileName(QWidget* parent, const QString& folder, const QString& filter) override {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({filter, QStringLiteral("* (*)")});
    dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
  }

  int RunDialog(QDialog& dialog) override { return dialog.exec(); }

private:
  // A result box with OK and the warning icon, deleted when closed.
  static QMessageBox* MakeBox(QWidget* parent, const QString& text, QMessageBox::Icon icon = QMessageBox::Warning) {
    // The result texts separate their lines with CR or CR LF; the box breaks lines at LF.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    auto* box = new QMessageBox(icon, Caption(parent), shown, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    return box;
  }

  static QString Caption(QWidget* parent) {
    QWidget* top = parent ? parent->window() : nullptr;
    return top ? top->windowTitle() : QApplication::applicationName();
  }
};

}  // namespace

std::unique_ptr<QFileDialog> MakeSaveFileDialog(QWidget* parent, const QString& folder, const QString& proposedName,
                                                const QStringList& filters) {
  auto dialog = std::make_unique<QFileDialog>(parent);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setNameFilters(filters);
  dialog->setDirectory(folder);
  dialog->selectFile(proposedName);
  // The name is used as typed: no extension is added.
  dialog->setDefaultSuffix(QString());
  dialog->setOption(QFileDialog::ReadOnly, false);
  return dialog;
}

namespace {

CQtPrompts g_default;
IUserPrompts* g_prompts = nullptr;

}  // namespace

IUserPrompts& UserPrompts() { return g_prompts ? *g_prompts : g_default; }
void SetUserPrompts(IUserPrompts* prompts) { g_prompts = prompts; }

}  // namespace zentrel
