#include "gui/desktop_services.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QUrl>

namespace morvane {

QtDesktopServices::QtDesktopServices() {
#ifndef Q_OS_WIN
  // Every later settings object of the user's scope (the dialogs' own) lands in that folder. If
  // no folder could be made, a place under which no file can be created keeps them from anywhere
  // else. (On Windows the user settings are the registry, which this does not redirect.)
  const QString folder =
      dialog_state_.isValid() ? dialog_state_.path() : QStringLiteral("/dev/null");
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, folder);
  }
#endif
}

bool QtDesktopServices::open_path(const QString& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool QtDesktopServices::open_with(QWidget* parent, const QString& path) {
#ifdef Q_OS_WIN
  Q_UNUSED(parent);
  return QProcess::startDetached(QStringLiteral("rundll32.exe"),
                                 {QStringLiteral("shell32.dll,OpenAs_RunDLL"), path});
#else
  // POSIX has no system chooser: the user picks the program, which gets the file as its one
  // argument.
  const QString program = QFileDialog::getOpenFileName(parent, QStringLiteral("Open with..."));
  if (program.isEmpty()) return true;
  return QProcess::startDetached(program, {path});
#endif
}

void QtDesktopServices::show_message(QWidget* parent, const QString& text) {
  QMessageBox box(parent);
  box.setWindowTitle(QStringLiteral("morvaneGI"));
  box.setText(text);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

void QtDesktopServices::show_warning(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
  box.exec();
}

FileChoice QtDesktopServices::choose_file(QWidget* parent, const FileDialogRequest& request) {
  QFileDialog dialog(parent);
  dialog.setObjectName(request.name);
  dialog.setNameFilter(request.filter);
  if (!request.initial_folder.isEmpty()) dialog.setDirectory(request.initial_folder);
  if (request.save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.default_suffix);
    if (!request.proposed_name.isEmpty()) dialog.selectFile(request.proposed_name);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  FileChoice choice;
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    choice.outcome = FileChoice::kChosen;
    choice.path = QFileInfo(dialog.selectedFiles().front()).absoluteFilePath();
  }
  return choice;
}

}  // namespace morvane
