// The window's desktop: files and folders opened with the desktop's own programs or a program the
// user chooses, message boxes and file dialogs. Tests replace DesktopServices with a recording
// fake so that nothing opens on the test machine; the Engine run itself is real.
#pragma once

#include <QString>
#include <QTemporaryDir>

class QWidget;

namespace morvane {

// What a file dialog is asked for. `name` is the dialog's object name (OpenDialog1, ...).
struct FileDialogRequest {
  QString name;
  bool save = false;       // a save dialog (asks before replacing a file) or an open dialog
  QString filter;          // "text (*.a *.b);;text (*)"
  QString initial_folder;  // empty: the dialog's own choice
  QString proposed_name;   // save dialogs: the name the dialog proposes
  QString default_suffix;  // save dialogs: added to a name typed without extension
};

// The outcome of a file dialog: a chosen file (its full name), a cancel, or a dialog that could
// not be shown.
struct FileChoice {
  enum Outcome { kChosen, kCancelled, kFailed };
  Outcome outcome = kCancelled;
  QString path;
};

class DesktopServices {
 public:
  virtual ~DesktopServices() = default;
  // Opens a file or a folder with the desktop's own association; false when that failed.
  virtual bool open_path(const QString& path) = 0;
  // Lets the user choose a program and opens the file with it; false when that failed.
  virtual bool open_with(QWidget* parent, const QString& path) = 0;
  // A modal message box with an OK button.
  virtual void show_message(QWidget* parent, const QString& text) = 0;
  // A modal warning box with a title, a warning icon and an OK button.
  virtual void show_warning(QWidget* parent, const QString& title, const QString& text) = 0;
  // A modal file dialog. An open dialog lets the user choose only an existing file.
  virtual FileChoice choose_file(QWidget* parent, const FileDialogRequest& request) = 0;
};

// The desktop as the toolkit offers it. The window keeps nothing between runs: the file dialogs,
// which save their last folder and history through the toolkit's user settings when they close,
// keep them in a folder of this object's own, removed with it (on POSIX, where the user settings
// are files).
class QtDesktopServices : public DesktopServices {
 public:
  QtDesktopServices();
  bool open_path(const QString& path) override;
  bool open_with(QWidget* parent, const QString& path) override;
  void show_message(QWidget* parent, const QString& text) override;
  void show_warning(QWidget* parent, const QString& title, const QString& text) override;
  FileChoice choose_file(QWidget* parent, const FileDialogRequest& request) override;

 private:
  QTemporaryDir dialog_state_;
};

}  // namespace morvane
