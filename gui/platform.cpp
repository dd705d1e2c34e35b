#include "gui/platform.h"

#include <QProcess>
#include <QStringDecoder>
#include <QVariant>

#include "gui/run_line.h"

#ifdef Q_OS_WIN
#include <windows.h>
// after windows.h
#include <tlhelp32.h>

#include <algorithm>
#else
#include <signal.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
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

// Converts in two calls: the first has no buffer and returns the number of bytes needed, the
// second fills an array of that size. The length is passed explicitly, so no terminating null is
// counted or written. An empty text gives size 0 and an empty array.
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
  // The same two steps as in console_encoded, here counting wide characters instead of bytes.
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
  // lastIndexOf gives -1 for a separator that is absent, so the maximum is the rightmost one
  // present, or -1, which makes left(0) empty. In "C:\d/a.txt" the slash at 4 wins and the result
  // is "C:\d/"; "C:a.txt" gives "C:".
  const qsizetype last =
      std::max({name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')),
                name.lastIndexOf(QLatin1Char(':'))});
  return name.left(last + 1);
}

bool same_folder_text(const QString& folder1, const QString& folder2) {
  // Only case is ignored: "C:/a/" and "C:\a\" still count as different.
  return QString::compare(folder1, folder2, Qt::CaseInsensitive) == 0;
}

QString input_file_filter() {
  return QStringLiteral("all files (*.*);;csv files (*.CSV);;text files (*.TXT)");
}
BatchForm batch_form() { return BatchForm::kCommandProcessor; }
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
    // The command processor waits until it is in its job (start_run), so that the Engine it
    // starts is in the job too.
    arguments->flags |= CREATE_SUSPENDED;
  });
}

namespace {

const char kJobProperty[] = "morvane_job";

// Lets the threads of a process created suspended run.
void resume_process(DWORD process_id) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != process_id) continue;
    if (const HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID)) {
      ResumeThread(thread);
      CloseHandle(thread);
    }
  }
  CloseHandle(snapshot);
}

}  // namespace

void start_run(QProcess& process) {
  process.start();
  const auto process_id = static_cast<DWORD>(process.processId());
  if (process_id == 0) return;
  // Closing the job's last handle (when the process object goes) ends whatever is left in it.
  if (const HANDLE job = CreateJobObjectW(nullptr, nullptr)) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    if (const HANDLE child =
            OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, process_id)) {
      AssignProcessToJobObject(job, child);
      CloseHandle(child);
    }
    process.setProperty(kJobProperty, QVariant::fromValue(reinterpret_cast<quintptr>(job)));
    QObject::connect(&process, &QObject::destroyed, [job] { CloseHandle(job); });
  }
  resume_process(process_id);
}

void end_run(QProcess& process) {
  const auto job = reinterpret_cast<HANDLE>(process.property(kJobProperty).value<quintptr>());
  if (job != nullptr) {
    TerminateJobObject(job, 1);
  } else {
    process.kill();
  }
  process.waitForFinished(-1);
}

EngineEnd engine_end(QProcess::ExitStatus, int exit_code) {
  const auto code = static_cast<quint32>(exit_code);
  if (code == 9009) return {EngineEnd::kNotRun, 0};
  return {EngineEnd::kExited, code};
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
  // Without a slash lastIndexOf gives -1 and left(0) is empty; "a/b.txt" gives 1 and so "a/".
  return name.left(name.lastIndexOf(QLatin1Char('/')) + 1);
}

bool same_folder_text(const QString& folder1, const QString& folder2) { return folder1 == folder2; }

// File names are case-sensitive here: "*.*" would hide names without a dot, and the extensions
// are listed in both cases.
QString input_file_filter() {
  return QStringLiteral("all files (*);;csv files (*.csv *.CSV);;text files (*.txt *.TXT)");
}
BatchForm batch_form() { return BatchForm::kShell; }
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
  // Between fork and exec, so only async-signal-safe calls: a group of its own, led by the
  // process, which end_run can end as a whole. Out of the window's group, the Engine no longer
  // gets the window's interrupt from a terminal; on Linux it is told when the window ends.
#ifdef Q_OS_LINUX
  const pid_t window = getpid();
  process.setChildProcessModifier([window] {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != window) raise(SIGTERM);
  });
#else
  process.setChildProcessModifier([] { setpgid(0, 0); });
#endif
}

void start_run(QProcess& process) { process.start(); }

void end_run(QProcess& process) {
  constexpr int kCleanUpMilliseconds = 10000;
  // Only while the process is not yet reaped is its id still the group's.
  if (process.state() == QProcess::NotRunning) return;
  const auto group = static_cast<pid_t>(process.processId());
  if (group <= 0) return;
  kill(-group, SIGTERM);
  if (process.waitForFinished(kCleanUpMilliseconds)) return;
  kill(-group, SIGKILL);
  process.waitForFinished(-1);
}

EngineEnd engine_end(QProcess::ExitStatus status, int exit_code) {
  if (status == QProcess::CrashExit) return {EngineEnd::kSignalled, exit_code};
  if (exit_code == 126 || exit_code == 127) return {EngineEnd::kNotRun, 0};
  if (exit_code > 128 && exit_code < 128 + 65) return {EngineEnd::kSignalled, exit_code - 128};
  return {EngineEnd::kExited, exit_code};
}

#endif

QString decode_captured_text(const QByteArray& bytes) {
  QString text;
  // Looks only at the leading bytes for a byte-order mark; without one the optional stays empty
  // and the locale's encoding is used below.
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
  // CR LF must be replaced before the lone CR: in the other order "a\r\nb" would become "a\n\nb",
  // with an extra empty line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

}  // namespace morvane
