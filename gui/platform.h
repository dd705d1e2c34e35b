// The window's shell and process services: everything that differs between Windows and POSIX
// (folder separators, the console's code page, dialog filters, batch files, the command
// processor) is here. The desktop (opening files, message boxes, file dialogs) is reached
// through desktop_services.h.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include "gui/outcome_scan.h"

namespace morvane {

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

// The form of the batch files Save writes: a line for /bin/sh with every word single-quoted on
// POSIX, a line for the command processor with the options as typed on Windows. Load reads this
// platform's form and, on POSIX, the command processor's too.
enum class BatchForm { kCommandProcessor, kShell };
BatchForm batch_form();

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

// Starts the run that `process` was set up for so that end_run can end everything it starts: on
// POSIX in a process group of its own (the script's shell replaces itself with the Engine, so the
// process is the Engine); on Windows in a job object.
void start_run(QProcess& process);

// Ends a run under way and returns when it has ended. On POSIX the group gets SIGTERM, which the
// Engine answers by removing the files of the run before it ends; whatever is left after a few
// seconds is killed. On Windows the job is terminated: the Engine gets no chance to clean up, and
// the next run removes what it left.
void end_run(QProcess& process);

// How the Engine ended, from what `process` reports when it has finished. POSIX: the shell exits
// with 126 when it found the Engine but could not start it (no permission, an argument list too
// long), 127 when it did not find it, and reports a child ended by signal N as 128 + N. Windows:
// the command processor exits with 9009 when it could not find or start a command.
EngineEnd engine_end(QProcess::ExitStatus status, int exit_code);

// Decodes a captured text: a UTF-8 or UTF-16 byte-order mark decides where there is one,
// otherwise the locale's encoding. Line ends (CR LF, lone CR) become single line feeds.
QString decode_captured_text(const QByteArray& bytes);

}  // namespace morvane
