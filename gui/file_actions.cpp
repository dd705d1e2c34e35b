// The window's actions on files: choosing the input files, Load and Save of batch files, the
// result buttons, the report, the help document, the result folder, Clear, opening a file named
// in the Engine's report, and files dropped on the window. Every desktop program and every
// dialog is reached through DesktopServices; nothing here starts a command of its own.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>

#include "gui/batch_file.h"
#include "gui/desktop_services.h"
#include "gui/morvaneGIunit.h"
#include "gui/platform.h"
#include "gui/report_file_name.h"
#include "gui/run_line.h"
#include "gui/text_wrap.h"

namespace morvane {

namespace {

const QString kHelpDocument = QStringLiteral("morvane_readme.pdf");
const QString kReport = QStringLiteral("differences_fields.txt");

bool is_file(const QString& path) { return QFileInfo(path).isFile(); }

// Adds `text` to the output box as plain text (never read as markup, never taking the format of
// the text before it) after a line break.
void append_line(QTextEdit* box, const QString& text) {
  if (wrap_mode_for(text) == QTextOption::WrapAnywhere) {
    box->setWordWrapMode(QTextOption::WrapAnywhere);
  }
  QTextCursor cursor(box->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(QStringLiteral("\n") + text, QTextCharFormat());
}

// The local files a drag carries, in the order the desktop lists them.
QStringList dropped_files(const QMimeData* data) {
  QStringList files;
  if (data == nullptr) return files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) {
      files << QDir::toNativeSeparators(QFileInfo(url.toLocalFile()).absoluteFilePath());
    }
  }
  return files;
}

}  // namespace

// A field set to its own text again still counts as changed: the result buttons then no longer
// belong to what the fields name.
void TForm1::set_file_field(QLineEdit* field, const QString& name) {
  if (field->text() == name) {
    edtfileChange();
  } else {
    field->setText(name);  // runs edtfileChange
  }
}

void TForm1::choose_input_file(QLineEdit* field, const char* dialog_name) {
  FileDialogRequest request;
  request.name = QString::fromLatin1(dialog_name);
  request.filter = input_file_filter();
  if (is_file(field->text())) request.initial_folder = QFileInfo(field->text()).absolutePath();
  const FileChoice choice = desktop_.choose_file(this, request);
  if (choice.outcome == FileChoice::kCancelled) return;
  if (choice.outcome == FileChoice::kChosen) {
    set_file_field(field, QDir::toNativeSeparators(choice.path));
  } else {
    desktop_.show_message(this, QStringLiteral("error while loading input file!"));
  }
  reset_output();
}

void TForm1::SpeedButton1Click() { choose_input_file(edtfile1, "OpenDialog1"); }

void TForm1::SpeedButton2Click() { choose_input_file(edtfile2, "OpenDialog2"); }

void TForm1::ClearButtonClick() {
  set_buttons({true, true, true, true, false, false, false, false, false, false});
  reset_output();
}

void TForm1::HelpButtonClick() {
  const QString document = exedir_ + kHelpDocument;
  if (!is_file(document)) {
    desktop_.show_message(this, QStringLiteral("file ") + kHelpDocument +
                                    QStringLiteral(" not found.\nPlease copy it into the "
                                                   "directory ") +
                                    exedir_);
    return;
  }
  if (!desktop_.open_path(document)) {
    desktop_.show_message(
        this, QStringLiteral("file ") + kHelpDocument + QStringLiteral(" could not be opened"));
  }
}

void TForm1::OpenButtonClick() {
  const QString report = exedir_ + kReport;
  if (!is_file(report)) return;
  if (!desktop_.open_path(report)) {
    desktop_.show_message(
        this, QStringLiteral("file ") + kReport + QStringLiteral(" could not be opened"));
  }
}

void TForm1::ExploreButtonClick() { desktop_.open_path(exedir_); }

void TForm1::file1_and_file2ButtonClick() {
  openfile(exedir_ + QStringLiteral("file1_and_file2.txt"), false);
}

void TForm1::only_in_file1ButtonClick() {
  openfile(exedir_ + QStringLiteral("only_in_file1.txt"), false);
}

void TForm1::only_in_file2ButtonClick() {
  openfile(exedir_ + QStringLiteral("only_in_file2.txt"), false);
}

void TForm1::openfile(QString name, bool open_with) {
  if (!has_folder_separator(name)) name.prepend(exedir_);
  if (!is_file(name)) return;
  if (open_with) {
    desktop_.open_with(this, name);
  } else if (!desktop_.open_path(name)) {
    desktop_.show_message(this, name + QStringLiteral(" could not be opened"));
  }
}

void TForm1::Richedit1ContextPopup(const QPoint&) {
  // Only a selection offers the menu; the box's own menu is never shown.
  if (Richedit1->textCursor().hasSelection()) PopupMenu1->popup(QCursor::pos());
}

void TForm1::Open1Click() { opencontextmenufile(false); }

void TForm1::OpenWith1Click() { opencontextmenufile(true); }

void TForm1::opencontextmenufile(bool open_with) {
  const QTextCursor selection = Richedit1->textCursor();
  if (!selection.hasSelection()) return;
  // Positions in the plain text agree with the box's positions (one character per line break).
  const QString text = Richedit1->toPlainText();
  const int start = selection.selectionStart();
  contextfilename = trim_control(text.mid(start, selection.selectionEnd() - start));
  const QString name = file_name_from_selection(contextfilename);
  // A bare name is looked for where openfile will open it: in the program folder.
  const QString path = has_folder_separator(name) ? name : exedir_ + name;
  if (!is_file(path)) {
    desktop_.show_warning(this, QStringLiteral("Cannot access file!"), name);
    return;
  }
  openfile(name, open_with);
}

void TForm1::LoadButtonClick() {
  if (batchfiletoload.isEmpty()) {
    FileDialogRequest request;
    request.name = QStringLiteral("OpenDialog3");
    request.filter = batch_load_filter();
    const FileChoice choice = desktop_.choose_file(this, request);
    if (choice.outcome == FileChoice::kCancelled) return;
    if (choice.outcome == FileChoice::kFailed) {
      desktop_.show_message(this, QStringLiteral("error while loading batch file!"));
      return;
    }
    batchfiletoload = QDir::toNativeSeparators(choice.path);
  }
  load_batch_file();
  // Every way out of a Load empties the name, a failed read included: otherwise each later Load
  // would try the same file again without offering the dialog.
  batchfiletoload.clear();
}

void TForm1::load_batch_file() {
  reset_output();
  set_output_text(QStringLiteral("Batch file to load:\n") + batchfiletoload);
  QFile file(batchfiletoload);
  std::optional<QString> found;
  if (file.open(QIODevice::ReadOnly)) found = last_batch_line(file);
  if (!found) {
    desktop_.show_message(this, batchfiletoload + QStringLiteral(": ") + file.errorString());
    return;
  }
  const auto fail = [this](const QString& error_line) {
    append_line(Richedit1, QStringLiteral("\n") + error_line);
    highlighterrorline();
    ClearButton->setEnabled(true);
  };
  if (found->isEmpty()) {
    fail(QStringLiteral("ERROR: [NOT FOUND] no batch line starting with \"morvane\" found"));
    return;
  }
  append_line(Richedit1, QStringLiteral("\nBatch line loaded:\n") + *found);
  const std::optional<BatchLineParts> parts = parse_batch_line(*found, batchfiletoload);
  if (!parts) {
    fail(QStringLiteral("ERROR: [PARSING] could not parse the morvane batch line properly"));
    return;
  }
  edtfile1->setText(parts->file1);
  edtfile2->setText(parts->file2);
  edtfileChange();  // also when the fields already held these names
  set_wrap_mode_for(Memo1, parts->options);
  Memo1->setPlainText(parts->options);
  ClearButton->setEnabled(true);
}

void TForm1::SaveButtonClick() {
  FileDialogRequest request;
  request.name = QStringLiteral("SaveDialog1");
  request.save = true;
  request.filter = batch_save_filter();
  request.proposed_name = QStringLiteral("morvaneGI_cmd");
  request.default_suffix = batch_default_suffix();
  const FileChoice choice = desktop_.choose_file(this, request);
  if (choice.outcome == FileChoice::kCancelled) return;
  if (choice.outcome == FileChoice::kFailed) {
    desktop_.show_message(this, QStringLiteral("Error while saving batch file!"));
    return;
  }
  reset_output();
  write_batch_file(QDir::toNativeSeparators(choice.path));
}

void TForm1::write_batch_file(const QString& batch_file) {
  const QString line =
      saved_batch_line(edtfile1->text(), edtfile2->text(), Memo1->toPlainText(), batch_file);
  // Only text is written: the file gets no permission to run.
  QFile file(batch_file);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    desktop_.show_message(this, batch_file + QStringLiteral(": ") + file.errorString());
    return;
  }
  set_output_text(QStringLiteral("Batch line created:\n") + line);
  const QByteArray bytes = console_encoded(line + batch_line_end());
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    desktop_.show_message(this, batch_file + QStringLiteral(": ") + file.errorString());
    return;
  }
  file.close();
  append_line(Richedit1, QStringLiteral("\nBatch file saved to:\n") +
                             QDir::toNativeSeparators(QFileInfo(batch_file).absoluteFilePath()));
  ClearButton->setEnabled(true);
}

QWidget* TForm1::drop_target(const QPoint& position) const {
  QWidget* control = childAt(position);
  if (control == edtfile1 || control == edtfile2 || control == LoadButton) return control;
  return nullptr;
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!running() && !dropped_files(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
  if (!running() && drop_target(event->position().toPoint()) != nullptr) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TForm1::dropEvent(QDropEvent* event) {
  QWidget* target = drop_target(event->position().toPoint());
  if (running() || target == nullptr) return;
  const QStringList names = dropped_files(event->mimeData());
  event->acceptProposedAction();
  // The names are taken in once the drop has ended, so that the desktop is not kept waiting
  // while Load shows a message box.
  QMetaObject::invokeMethod(
      this,
      [this, target, names] {
        for (const QString& name : names) {
          if (target == LoadButton) {
            batchfiletoload = name;
            LoadButtonClick();
          } else {
            set_file_field(static_cast<QLineEdit*>(target), name);
          }
        }
      },
      Qt::QueuedConnection);
}

}  // namespace morvane
