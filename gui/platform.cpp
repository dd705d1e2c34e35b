#include "gui/platform.h"

#include <QProcess>
#include <QStringDecoder>

#include "gui/run_line.h"

#ifdef Q_OS_WIN
#include <windows.h>

#include <algorithm>
#endif

namespace morvane {

#ifdef Q_OS_WIN

QString engine_file_name() { return QStringLiteral("morvane.exe"); }

QString run_script_name() { return QStringLiteral("morvaneGI_execute.bat"); }

QByteArray run_script_text(const QString& file1, const QString& file2,
                           const QString& options_box_text) {
  // The command processor reads batch files in the console (OEM) code page.
  return console_encoded(batch_run_line(file1, file2, options_box_text));
}

QByteArray console_encoded(const QString& text) {
  const std::wstring wide = text.toStdWString();
  const int size = WideCharToMultiByte(CP_OEMCP, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  QByteArray bytes(size, '\0');
  WideCharToMultiByte(CP_OEMCP, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

QString console_decoded(const QByteArray& bytes) {
  const int size =
      MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(size, L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), size);
  return QString::fromStdWString(wide);
}

bool has_folder_separator(const QString& name) {
  return name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/'));
}

QString folder_part(const QString& name) {
  const qsizetype last =
      std::max({name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')),
                name.lastIndexOf(QLatin1Char(':'))});
  return name.left(last + 1);
}

bool same_folder_text(const QString& folder1, const QString& folder2) {
  return QString::compare(folder1, folder2, Qt::CaseInsensitive) == 0;
}

QString input_file_filter() {
  return QStringLiteral("all files (*.*);;csv files (*.CSV);;text files (*.TXT)");
}
QString batch_load_filter() { return QStringLiteral("batch files (*.bat *.cmd)"); }
QString batch_save_filter() { return QStringLiteral("batch files (*.bat)"); }
QString batch_default_suffix() { return QStringLiteral("bat"); }
QString batch_line_end() { return QStringLiteral("\r\n"); }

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
  return console_encoded(posix_run_line(file1, file2, options_box_text));
}

QByteArray console_encoded(const QString& text) { return text.toLocal8Bit(); }

QString console_decoded(const QByteArray& bytes) { return QString::fromLocal8Bit(bytes); }

bool has_folder_separator(const QString& name) { return name.contains(QLatin1Char('/')); }

QString folder_part(const QString& name) {
  return name.left(name.lastIndexOf(QLatin1Char('/')) + 1);
}

bool same_folder_text(const QString& folder1, const QString& folder2) { return folder1 == folder2; }

// File names are case-sensitive here: "*.*" would hide names without a dot, and the extensions
// are listed in both cases.
QString input_file_filter() {
  return QStringLiteral("all files (*);;csv files (*.csv *.CSV);;text files (*.txt *.TXT)");
}
QString batch_load_filter() { return QStringLiteral("batch files (*.sh *.bat *.cmd)"); }
QString batch_save_filter() { return QStringLiteral("batch files (*.sh *.bat)"); }
QString batch_default_suffix() { return QStringLiteral("sh"); }
// A script for /bin/sh: a carriage return would end up in its last word.
QString batch_line_end() { return QStringLiteral("\n"); }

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
