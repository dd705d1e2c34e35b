// The window's shell and process services: everything that differs between Windows and POSIX
// or that reaches outside the program (the desktop, message boxes, the command processor) is
// here. Tests replace DesktopServices with a recording fake so that nothing opens on the test
// machine; the run itself is real.
#pragma once

#include <QByteArray>
#include <QString>

class QProcess;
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

// The desktop as the toolkit offers it.
class QtDesktopServices : public DesktopServices {
 public:
  bool open_path(const QString& path) override;
  bool open_with(QWidget* parent, const QString& path) override;
  void show_message(QWidget* parent, const QString& text) override;
  void show_warning(QWidget* parent, const QString& title, const QString& text) override;
  FileChoice choose_file(QWidget* parent, const FileDialogRequest& request) override;
};

// Folder parts of file names: the separator is "/" on POSIX; Windows also takes a backslash
// and a drive colon.
bool has_folder_separator(const QString& name);
// Everything up to and including the last separator; empty when there is none.
QString folder_part(const QString& name);
// Whether two folder parts name the same folder as written: case-sensitive on POSIX,
// case-insensitive on Windows.
bool same_folder_text(const QString& folder1, const QString& folder2);

// Text in the console's code page (the locale's encoding on POSIX), no byte-order mark.
QByteArray console_encoded(const QString& text);
QString console_decoded(const QByteArray& bytes);

// File dialog filters and the batch files' line end and default extension on this platform.
QString input_file_filter();
QString batch_load_filter();
QString batch_save_filter();
QString batch_default_suffix();
QString batch_line_end();

// The Engine's program file: "morvane" on POSIX, "morvane.exe" on Windows.
QString engine_file_name();

// The script a run writes into the program folder: "morvaneGI_execute.sh" on POSIX,
// "morvaneGI_execute.bat" on Windows.
QString run_script_name();

// The bytes of that script for the two input files and the text of the options box.
QByteArray run_script_text(const QString& file1, const QString& file2,
                           const QString& options_box_text);

// Sets `process` up to run the script with `folder` as working folder and no console window:
// /bin/sh on POSIX, the command processor named by COMSPEC with "/C" on Windows.
void prepare_run_script(QProcess& process, const QString& folder);

// Decodes a captured text: a UTF-8 or UTF-16 byte-order mark decides where there is one,
// otherwise the locale's encoding. Line ends (CR LF, lone CR) become single line feeds.
QString decode_captured_text(const QByteArray& bytes);

}  // namespace morvane
