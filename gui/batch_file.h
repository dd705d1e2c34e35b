// Batch files that keep a comparison: the one Engine command line that Save writes, and how Load
// finds such a line in a file (written by Save, by hand or by other tools) and takes it apart
// into the two file names and the options. A batch file is only text here: nothing in it is run.
//
// Two forms (platform.h): the command processor's line holds the options box text as typed; the
// shell's line holds every argument single-quoted for /bin/sh, the option words worked out as a
// run works them out, so that running the file with sh hands the Engine what the window's run
// does. Reading a shell line, Load takes the words back as sh would read them (quotes and
// backslashes, nothing expanded) and writes them into the options box so that a run gives the
// same words again.
#pragma once

#include <QString>
#include <optional>

#include "gui/platform.h"

class QIODevice;

namespace morvane {

// The line Save writes for the two file fields, the options box and the chosen batch file. The
// names are bare when both files and the batch file lie in the same folder, full otherwise.
// Command processor: the Engine's name, the two names, the options, separated by single blanks;
// a name holding a blank or a folder separator is put in double quotes; the options are trimmed
// and their line breaks removed (as a run reads them), otherwise written as typed: the line is
// not escaped for any command processor. With no options the line ends in a blank.
// Shell: the Engine's name, then the two names and each option word single-quoted, separated by
// single blanks.
QString saved_batch_line(const QString& file1, const QString& file2,
                         const QString& options_box_text, const QString& batch_file,
                         BatchForm form = batch_form());

// Whether `line` begins, ignoring case, with "morvane", "%AWKCOMMAND%" or
// "awkw -f morvane.awk -ALTSEMANTICS".
bool is_batch_line(const QString& line);

// The last line of `device` that is a batch line (lines end at CR, LF or CR LF; text in the
// console's code page; no byte-order mark is looked for); empty when there is none. nullopt when
// reading failed.
std::optional<QString> last_batch_line(QIODevice& device);

struct BatchLineParts {
  QString file1;
  QString file2;
  QString options;
};

// The two file names and the options of a batch line loaded from `batch_file`, or nullopt when
// the line does not fit the batch-line pattern. A name in double quotes or apostrophes loses
// them; a name without a folder is taken as lying beside the batch file. The options stop before
// the first ">" (a redirection), are trimmed, and lose --largefiles=%LARGEFILESENV% and
// --debug=%DEBUGENV% with the blanks before them.
// With the shell's form, a line with a file name in single quotes (a quote inside written '\'')
// is read as sh reads it, when its quotes are closed: the options are its words up to the first
// ">" outside quotes (a descriptor number right before it belongs to the redirection), each
// unquoted, written into options box text that a run splits into the same words. Any other line
// is read as above.
std::optional<BatchLineParts> parse_batch_line(const QString& line, const QString& batch_file,
                                               BatchForm form = batch_form());

}  // namespace morvane
