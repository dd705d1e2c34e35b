#include "gui/platform.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QStringDecoder>
#include <QUrl>

#include "gui/run_line.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace morvane {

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

#ifdef Q_OS_WIN

QString engine_file_name() { return QStringLiteral("morvane.exe"); }

QString run_script_name() { return QStringLiteral("morvaneGI_execute.bat"); }

QByteArray run_script_text(const QString& file1, const QString& file2,
                           const QString& options_box_text) {
  // The command processor reads batch files in the console (OEM) code page.
  const std::wstring line = batch_run_line(file1, file2, options_box_text).toStdWString();
  const int size = WideCharToMultiByte(CP_OEMCP, 0, line.data(), static_cast<int>(line.size()),
                                       nullptr, 0, nullptr, nullptr);
  QByteArray bytes(size, '\0');
  WideCharToMultiByte(CP_OEMCP, 0, line.data(), static_cast<int>(line.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

void prepare_run_script(QProcess& process, const QString& folder) {
  process.setWorkingDirectory(folder);
  process.setProgram(qEnvironmentVariable("COMSPEC"));
  process.setNativeArguments(QStringLiteral("/C ") + run_script_name());
  process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* arguments) {
    arguments->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
    arguments->startupInfo->wShowWindow = SW_HIDE;
  });
}

#else

QString engine_file_name() { return QStringLiteral("morvane"); }

QString run_script_name() { return QStringLiteral("morvaneGI_execute.sh"); }

QByteArray run_script_text(const QString& file1, const QString& file2,
                           const QString& options_box_text) {
  return posix_run_line(file1, file2, options_box_text).toLocal8Bit();
}

void prepare_run_script(QProcess& process, const QString& folder) {
  process.setWorkingDirectory(folder);
  process.setProgram(QStringLiteral("/bin/sh"));
  process.setArguments({run_script_name()});
  // The script redirects the Engine's output itself; nothing else is read.
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
}

#endif

QString decode_captured_text(const QByteArray& bytes) {
  QString text;
  const std::optional<QStringConverter::Encoding> encoding =
      QStringConverter::encodingForData(bytes);
  if (encoding && *encoding != QStringConverter::Utf8) {
    QStringDecoder decoder(*encoding);
    text = decoder(bytes);
  } else if (bytes.startsWith("\xEF\xBB\xBF")) {
    text = QString::fromUtf8(bytes.mid(3));
  } else {
    text = QString::fromLocal8Bit(bytes);
  }
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

}  // namespace morvane
