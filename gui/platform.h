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

class DesktopServices {
 public:
  virtual ~DesktopServices() = default;
  // Opens a file or a folder with the desktop's own association; false when that failed.
  virtual bool open_path(const QString& path) = 0;
  // Lets the user choose a program and opens the file with it; false when that failed.
  virtual bool open_with(QWidget* parent, const QString& path) = 0;
  // A modal message box with an OK button.
  virtual void show_message(QWidget* parent, const QString& text) = 0;
};

// The desktop as the toolkit offers it.
class QtDesktopServices : public DesktopServices {
 public:
  bool open_path(const QString& path) override;
  bool open_with(QWidget* parent, const QString& path) override;
  void show_message(QWidget* parent, const QString& text) override;
};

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
