// The one line that starts the Engine for a run, built from the two file names and the text of
// the options box.
//
// The options box holds the options as the user means them. They may already carry the command
// processor's escapes (a caret before " & | < > ^, a doubled percent sign) or not; both forms
// mean the same arguments. The Windows batch line escapes every special character exactly once,
// so the command processor hands the Engine the options as meant. On POSIX the same arguments
// are worked out here instead (the Windows splitting rules applied to the unescaped text) and
// each is single-quoted for /bin/sh, so no text from the window can run as a command. A saved
// shell script quotes its words the same way, and Load turns words back into options box text.
#pragma once

#include <QString>
#include <QStringList>

namespace morvane {

// Trimming as the window does it: leading and trailing characters up to the blank (white space
// and control characters) are removed.
QString trim_control(const QString& text);

// The options text with its outer white space trimmed, its line breaks removed (lines joined
// with nothing between them) and a caret before any of " & | < > ^ removed.
QString unescaped_options(const QString& options_box_text);

// The options text for the Windows batch line: the unescaped text with a caret before every one
// of " & | < > ^ and every percent sign doubled once.
QString batch_options_text(const QString& options_box_text);

// The arguments the command processor hands the Engine for these options: the unescaped text
// with "%%" read as "%", split by the Windows command-line rules.
QStringList option_words(const QString& options_box_text);

// The options box text that option_words turns back into `words`. A word is written bare, or in
// double quotes by the Windows rules when it is empty or holds a blank, a control character or a
// double quote; a caret is doubled where it would be read as an escape, and a run of two or more
// percent signs is doubled.
QString options_text_for_words(const QStringList& words);

// The text in single quotes for /bin/sh (a quote inside becomes '\'').
QString shell_quoted(const QString& text);

// The two file names and the option words of the options box, each single-quoted for /bin/sh,
// separated by single blanks: the arguments of the POSIX run line and of a saved shell script.
QString shell_arguments(const QString& file1, const QString& file2,
                        const QString& options_box_text);

// The Windows batch line: morvane.exe "F1" "F2" [options] >morvaneGI_result.txt 2>&1, CR LF.
QString batch_run_line(const QString& file1, const QString& file2, const QString& options_box_text);

// The POSIX script line: exec ./morvane and every argument single-quoted, then the redirection,
// LF. The shell replaces itself with the Engine, so that the process the window started is the
// Engine: its exit status or signal and its end are the Engine's own.
QString posix_run_line(const QString& file1, const QString& file2, const QString& options_box_text);

}  // namespace morvane
