// The window's file actions driven through its controls: Save and Load of batch files, the
// choose-file dialogs, the result buttons, Help, Explore and Clear, opening a file named in the
// report through the context menu, and files dropped on the window. Dialogs, message boxes and
// every program that would open are the recording fake's; the runs use the real Engine.
#include <QApplication>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <functional>
#include <map>

#include "gui/run_line.h"
#include "gui/window_test_fixture.h"

namespace morvane {
namespace {

// Makes missing folders first, so a caller can name a path such as other/b.csv directly. A failed
// write aborts the program through qFatal, because checks on an input that was never written would
// mean nothing.
void write_file(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    qFatal("cannot write %s", qPrintable(path));
  }
}

// A file that cannot be opened reads as "<missing>", so a comparison fails with a telling value
// and cannot pass as an empty file.
QByteArray read_file(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<missing>";
  return file.readAll();
}

QString field(const Fixture& f, const char* name) { return f.control<QLineEdit>(name)->text(); }
QString options(const Fixture& f) { return f.control<QPlainTextEdit>("Memo1")->toPlainText(); }

// Goes through a real mouse click and not the handler, so a disabled button does not act, just as
// for a user.
void click(const Fixture& f, const char* button) {
  QTest::mouseClick(f.control<QPushButton>(button), Qt::LeftButton);
}

// Loads `batch_file` through the Load button and its (scripted) dialog.
void load(Fixture& f, const QString& batch_file) {
  // The answer must be in place before the click, since LoadButtonClick asks for the file while
  // the click is being handled.
  f.desktop.choose(batch_file);
  click(f, "LoadButton");
}

// Shows `report` in the output box and selects the first occurrence of `selected` in it.
void select_in_output(const Fixture& f, const QString& report, const QString& selected) {
  // The first setPosition drops the anchor at the start of the text, the second moves the cursor
  // past its end and keeps that anchor. The cursor is a copy, so the box shows the selection only
  // after setTextCursor. String offsets serve as positions because a line break counts as one
  // character in both.
  auto* box = f.control<QTextEdit>("Richedit1");
  box->setPlainText(report);
  const qsizetype at = report.indexOf(selected);
  if (at < 0) qFatal("%s is not in the report", qPrintable(selected));
  QTextCursor cursor(box->document());
  cursor.setPosition(static_cast<int>(at));
  cursor.setPosition(static_cast<int>(at + selected.size()), QTextCursor::KeepAnchor);
  box->setTextCursor(cursor);
}

// Drags `files` onto the middle of `target` as the window system delivers a drag: to the
// innermost widget at that point that accepts drops, with enter, move and drop events. True
// when the drop was taken.
bool drop_files(TForm1& form, QWidget* target, const QStringList& files, const QString& text = {}) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& file : files) urls << QUrl::fromLocalFile(file);
  // With no files the data carries no URL list, which lets a caller drag plain text alone.
  if (!urls.isEmpty()) data.setUrls(urls);
  if (!text.isEmpty()) data.setText(text);
  const QPoint in_form = target->mapTo(&form, target->rect().center());
  // childAt may return a part inside the target or nothing at all; from there the loop climbs to
  // the nearest widget that accepts drops, ending at the form at the latest.
  QWidget* receiver = form.childAt(in_form);
  if (receiver == nullptr) receiver = &form;
  while (receiver != &form && !receiver->acceptDrops()) receiver = receiver->parentWidget();
  if (!receiver->acceptDrops()) return false;
  // Drag positions are relative to the widget that gets the event, while the point was computed in
  // the form's coordinates.
  const QPoint local = receiver->mapFrom(&form, in_form);
  QDragEnterEvent enter(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(receiver, &enter);
  // A refusal ends the drag here. The form accepts an enter for local files wherever they come in;
  // whether the control under the pointer takes them is decided by the move.
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(receiver, &move);
  if (!move.isAccepted()) return false;
  QDropEvent drop(QPointF(local), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(receiver, &drop);
  QCoreApplication::sendPostedEvents();  // the window takes the names in after the drop
  return drop.isAccepted();
}

// Two lists with a header line, fields separated by `separator`: keys in both, and one key only
// in each list.
QByteArray list_file(const QByteArray& separator, const QList<QByteArray>& rows) {
  QByteArray text = "first_name" + separator + "last_name\n";
  for (const QByteArray& row : rows) text += QByteArray(row).replace(",", separator) + "\n";
  return text;
}

// The files a run leaves in `folder`, by name, but for those named in `own`.
std::map<QString, QByteArray> result_files(const QString& folder, const QStringList& own) {
  std::map<QString, QByteArray> files;
  for (const QString& name : QDir(folder).entryList(QDir::Files)) {
    if (!own.contains(name)) files[name] = read_file(QDir(folder).filePath(name));
  }
  return files;
}

// The saved file run as the manual says: by sh in the program folder, with that folder on the
// PATH. Standard output and standard error together.
QByteArray run_saved_script(const QString& folder, const QString& script, int* status) {
  QProcess sh;
  sh.setWorkingDirectory(folder);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("PATH", folder + ":" + environment.value("PATH"));
  sh.setProcessEnvironment(environment);
  sh.setProcessChannelMode(QProcess::MergedChannels);
  sh.start("/bin/sh", {script});
  if (!sh.waitForFinished(60000) || sh.exitStatus() != QProcess::NormalExit) {
    qFatal("sh %s did not end normally", qPrintable(script));
  }
  *status = sh.exitCode();
  return sh.readAll();
}

// Several rows carry "touch pwned" in names or options. If a shell ever ran such text, the file
// would appear in the folder the command started in, so the test folder, its data folder and the
// working folder are all looked at.
bool injected_anything(const Fixture& f) {
  return QFileInfo::exists(f.path("pwned")) || QFileInfo::exists(f.path("data/pwned")) ||
         QFileInfo::exists(QStringLiteral("pwned"));
}

}  // namespace

class FileActionsTest : public QObject {
  Q_OBJECT

 public:
  // Before the application starts. The file dialogs would keep their state in the user's
  // configuration folder, which the toolkit finds once per program from HOME: the tests run with
  // a fresh one.
  static void initMain() {
    static QTemporaryDir home;
    if (!home.isValid()) qFatal("no folder for HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_CONFIG_HOME");
  }

 private slots:
  void saveThenLoad_data();
  void saveThenLoad();
  void savedScriptRunsLikeTheWindow_data();
  void savedScriptRunsLikeTheWindow();
  void loadBatchFiles_data();
  void loadBatchFiles();
  void messageBoxesAndDialogs();
  void chooseInputFiles();
  void resultButtonsExploreAndClear();
  void contextMenuOnlyWithASelection();
  void openFileNamedInTheReport_data();
  void openFileNamedInTheReport();
  void drops();
  void droppedCompressedFileRuns();
  void fileDialogsKeepNothing();
  void loadingAVeryLongLine_data();
  void loadingAVeryLongLine();
};

// Names and the batch file are relative to the program folder ({dir} in the saved line). Every
// word of the saved line is single-quoted for sh; Load gives back options that a run splits into
// the same words.
void FileActionsTest::saveThenLoad_data() {
  QTest::addColumn<QString>("file1");
  QTest::addColumn<QString>("file2");
  QTest::addColumn<QString>("batch");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("saved");
  QTest::addColumn<QString>("loaded");  // the options Load gives back
  QTest::newRow("all in one folder: bare names")
      << "data/names1.txt"
      << "data/names2.txt"
      << "data/job.sh"
      << "--fs=\\t --key=fname=last_name --header=1 --value=1"
      << "morvane 'names1.txt' 'names2.txt' '--fs=\\t' '--key=fname=last_name' '--header=1' "
         "'--value=1'"
      << "--fs=\\t --key=fname=last_name --header=1 --value=1";
  QTest::newRow("batch file elsewhere: full names")
      << "data/names1.txt"
      << "data/names2.txt"
      << "job.sh"
      << "--header=1"
      << "morvane '{dir}data/names1.txt' '{dir}data/names2.txt' '--header=1'"
      << "--header=1";
  QTest::newRow("files in two folders, blanks, no options")
      << "my data/list 1.txt"
      << "data/list2.txt"
      << "data/job.sh"
      << ""
      << "morvane '{dir}my data/list 1.txt' '{dir}data/list2.txt'"
      << "";
  QTest::newRow("bare name with a blank, options trimmed")
      << "data/list 1.txt"
      << "data/list2.txt"
      << "data/my job.sh"
      << " \t --header=1  \n"
      << "morvane 'list 1.txt' 'list2.txt' '--header=1'"
      << "--header=1";
  QTest::newRow("folder names differing in case only")
      << "Data/a.txt"
      << "data/b.txt"
      << "data/job.sh"
      << "--header=1"
      << "morvane '{dir}Data/a.txt' '{dir}data/b.txt' '--header=1'"
      << "--header=1";
  QTest::newRow("names with quotes, $( ) and >")
      << "it's $(touch pwned) >x.txt"
      << "a \"b\" `touch pwned`;c.txt"
      << "job.sh"
      << "--header=1"
      << "morvane 'it'\\''s $(touch pwned) >x.txt' 'a \"b\" `touch pwned`;c.txt' '--header=1'"
      << "--header=1";
  QTest::newRow("separators in apostrophes")
      << "a.txt"
      << "b.txt"
      << "job.sh"
      << "--fs='\\t' --fs2=';'"
      << "morvane 'a.txt' 'b.txt' '--fs='\\''\\t'\\''' '--fs2='\\'';'\\'''"
      << "--fs='\\t' --fs2=';'";
  QTest::newRow("options with quotes and shell characters")
      << "data/a.txt"
      << "data/b.txt"
      << "data/job.sh"
      << "--fs=\"; \" --xyz='a b' $(touch pwned) `touch pwned` a&&b|c;touch pwned %PATH% ^& >x"
      << "morvane 'a.txt' 'b.txt' '--fs=; ' '--xyz='\\''a' 'b'\\''' '$(touch' 'pwned)' "
         "'`touch' 'pwned`' 'a&&b|c;touch' 'pwned' '%PATH%' '&' '>x'"
      << "\"--fs=; \" --xyz='a b' $(touch pwned) `touch pwned` a&&b|c;touch pwned %PATH% & >x";
  QTest::newRow("escapes of the options box are read once")
      << "a.txt"
      << "b.txt"
      << "job.sh"
      << "--fs=^| 50%% --x=^^^& \"\" --y=\"a\\\"b\" --z=\\\\\\\" %%%"
      << "morvane 'a.txt' 'b.txt' '--fs=|' '50%' '--x=^&' '' '--y=a\"b' '--z=\\\"' '%%'"
      << "--fs=| 50% --x=^^& \"\" \"--y=a\\\"b\" \"--z=\\\\\\\"\" %%%%";
  QTest::newRow("options on two lines are one command line")
      << "data/a.txt"
      << "data/b.txt"
      << "data/job.sh"
      << "--header=1\n;touch pwned"
      << "morvane 'a.txt' 'b.txt' '--header=1;touch' 'pwned'"
      << "--header=1;touch pwned";
}

void FileActionsTest::saveThenLoad() {
  QFETCH(QString, file1);
  QFETCH(QString, file2);
  QFETCH(QString, batch);
  QFETCH(QString, typed);
  QFETCH(QString, saved);
  QFETCH(QString, loaded);
  Fixture f;
  f.show();
  const QString dir = f.form->exedir();
  const QString batch_file = dir + batch;
  QDir().mkpath(QFileInfo(batch_file).absolutePath());
  f.control<QLineEdit>("edtfile1")->setText(dir + file1);
  f.control<QLineEdit>("edtfile2")->setText(dir + file2);
  f.control<QPlainTextEdit>("Memo1")->setPlainText(typed);
  f.desktop.choose(batch_file);
  click(f, "SaveButton");

  saved.replace("{dir}", dir);
  QVERIFY2(f.desktop.messages.isEmpty(), qPrintable(f.desktop.messages.join('\n')));
  QCOMPARE(f.desktop.dialogs.size(), size_t{1});
  const FileDialogRequest& save = f.desktop.dialogs.front();
  QCOMPARE(save.name, QStringLiteral("SaveDialog1"));
  QVERIFY(save.save);
  QCOMPARE(save.filter, QStringLiteral("batch files (*.sh *.bat)"));
  QCOMPARE(save.proposed_name, QStringLiteral("morvaneGI_cmd"));
  QCOMPARE(save.default_suffix, QStringLiteral("sh"));
  QCOMPARE(QString::fromUtf8(read_file(batch_file)), saved + "\n");
  QVERIFY(!QFileInfo(batch_file).isExecutable());
  QCOMPARE(f.output(), "Batch line created:\n" + saved + "\n\nBatch file saved to:\n" + batch_file);
  QCOMPARE(f.output_colour(), kMoneyGreen);
  QCOMPARE(f.label(), QStringLiteral("No results yet."));
  QCOMPARE(f.button_states(), QStringLiteral("1111100000"));

  f.control<QLineEdit>("edtfile1")->setText("other1");
  f.control<QLineEdit>("edtfile2")->clear();
  f.control<QPlainTextEdit>("Memo1")->setPlainText("--other=1");
  load(f, batch_file);
  QCOMPARE(f.desktop.dialogs.size(), size_t{2});
  QCOMPARE(f.desktop.dialogs.back().name, QStringLiteral("OpenDialog3"));
  QVERIFY(!f.desktop.dialogs.back().save);
  QCOMPARE(f.desktop.dialogs.back().filter, QStringLiteral("batch files (*.sh *.bat *.cmd)"));
  QCOMPARE(field(f, "edtfile1"), dir + file1);
  QCOMPARE(field(f, "edtfile2"), dir + file2);
  QCOMPARE(options(f), loaded);
  QCOMPARE(option_words(options(f)), option_words(typed));
  QCOMPARE(f.output(), "Batch file to load:\n" + batch_file + "\n\nBatch line loaded:\n" + saved);
  QVERIFY(!injected_anything(f));
}

// Save, then the saved file run by sh in the program folder: the Engine gets what the window's
// own run hands it (its report is the same) and leaves the same result files, byte for byte;
// nothing in a name or an option runs as a command. Load takes the file back. The inputs have
// names with blanks, quotes, $( ) and >, and lie in the program folder (bare names in the saved
// line) or in a folder of their own (full names).
void FileActionsTest::savedScriptRunsLikeTheWindow_data() {
  QTest::addColumn<QString>("folder");        // of the inputs, in the program folder
  QTest::addColumn<QByteArray>("separator");  // of the fields in the inputs
  QTest::addColumn<QString>("fs");            // the separator option typed
  QTest::newRow("the window's own separator, bare names") << "" << QByteArray("\t") << "--fs=\\t";
  QTest::newRow("a separator in apostrophes, names in a folder with quotes, $( ) and >")
      << "d'x $(touch pwned) >y" << QByteArray("';'") << "--fs=';'";
  QTest::newRow("a tab in apostrophes") << "" << QByteArray("'\t'") << "--fs='\\t'";
  QTest::newRow("a caret escape") << "" << QByteArray("|") << "--fs=^|";
  QTest::newRow("a doubled percent sign") << "lists" << QByteArray("%") << "--fs=%%";
  QTest::newRow("a blank in double quotes") << "" << QByteArray("; ") << "--fs=\"; \"";
}

void FileActionsTest::savedScriptRunsLikeTheWindow() {
  QFETCH(QString, folder);
  QFETCH(QByteArray, separator);
  QFETCH(QString, fs);
  Fixture f({"__debug__"});  // keeps the window's captured output
  f.show();
  const QString dir = f.form->exedir();
  const QString inputs = folder.isEmpty() ? dir : dir + folder + "/";
  const QString name1 = "it's a $(touch pwned) >1.txt";
  const QString name2 = "b `touch pwned` \"2\";x.txt";
  write_file(inputs + name1, list_file(separator, {"ann,smith", "bob,jones", "cy,brown"}));
  write_file(inputs + name2, list_file(separator, {"dee,smith", "eve,young", "fay,jones"}));
  const QString keys = " --key=fname=last_name --header=1 --value=1";
  f.control<QLineEdit>("edtfile1")->setText(inputs + name1);
  f.control<QLineEdit>("edtfile2")->setText(inputs + name2);
  f.control<QPlainTextEdit>("Memo1")->setPlainText(fs + keys);
  const QString script = "morvaneGI_cmd.sh";
  f.desktop.choose(dir + script);
  click(f, "SaveButton");
  QVERIFY2(f.desktop.messages.isEmpty(), qPrintable(f.desktop.messages.join('\n')));

  f.run();
  QCOMPARE(f.output_colour(), kMoneyGreen);
  const QStringList own = {
      name1, name2, engine_file_name(), script, run_script_name(), "morvaneGI_result.txt"};
  const std::map<QString, QByteArray> by_window = result_files(dir, own);
  // The fields were found: the separator reached the Engine as meant.
  QCOMPARE(by_window.at("file1_and_file2.txt"), QByteArray("jones\r\nsmith\r\n"));
  // The report names the inputs as the line does: in full for the window, bare in the script.
  const QByteArray window_report =
      read_file(dir + "morvaneGI_result.txt").replace(dir.toUtf8(), "");
  for (const auto& [name, bytes] : by_window) QVERIFY(QFile::remove(dir + name));

  int status = -1;
  const QByteArray printed = run_saved_script(dir, script, &status).replace(dir.toUtf8(), "");
  QCOMPARE(printed, window_report);
  QCOMPARE(status, 1);  // a key only in one list
  QVERIFY(result_files(dir, own) == by_window);
  QVERIFY(!injected_anything(f));

  f.control<QLineEdit>("edtfile1")->setText("other1");
  f.control<QLineEdit>("edtfile2")->clear();
  f.control<QPlainTextEdit>("Memo1")->setPlainText("--other=1");
  load(f, dir + script);
  QCOMPARE(field(f, "edtfile1"), inputs + name1);
  QCOMPARE(field(f, "edtfile2"), inputs + name2);
  QCOMPARE(option_words(options(f)), option_words(fs + keys));
}

// A batch file job.bat in the program folder ({dir}) and what Load makes of it.
void FileActionsTest::loadBatchFiles_data() {
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QString>("line");  // the line shown as loaded; empty when none is found
  QTest::addColumn<QString>("file1");
  QTest::addColumn<QString>("file2");
  QTest::addColumn<QString>("loaded_options");
  QTest::addColumn<QString>("error");
  const QString not_found = "ERROR: [NOT FOUND] no batch line starting with \"morvane\" found";
  const QString parsing = "ERROR: [PARSING] could not parse the morvane batch line properly";
  QTest::newRow("last of several lines, any line ends")
      << QByteArray(
             "@echo off\r\nmorvane a.txt b.txt --header=1\rrem morvane\n"
             "morvane.exe c.txt d.txt --value=1\r\n\r\necho done\n")
      << "morvane.exe c.txt d.txt --value=1"
      << "{dir}c.txt"
      << "{dir}d.txt"
      << "--value=1"
      << "";
  QTest::newRow("capitals, redirection cut off, no final line end")
      << QByteArray("MORVANE.EXE a.txt b.txt --header=1 >out.txt 2>&1")
      << "MORVANE.EXE a.txt b.txt --header=1 >out.txt 2>&1"
      << "{dir}a.txt"
      << "{dir}b.txt"
      << "--header=1"
      << "";
  QTest::newRow("command in an environment variable")
      << QByteArray("%awkcommand% /data/a.txt /data/b.txt --key=2\n")
      << "%awkcommand% /data/a.txt /data/b.txt --key=2"
      << "/data/a.txt"
      << "/data/b.txt"
      << "--key=2"
      << "";
  QTest::newRow("development form, double-quoted names with blanks")
      << QByteArray("awkw -f morvane.awk -ALTSEMANTICS \"/d/a b.txt\"  \"c d.txt\"\n")
      << "awkw -f morvane.awk -ALTSEMANTICS \"/d/a b.txt\"  \"c d.txt\""
      << "/d/a b.txt"
      << "{dir}c d.txt"
      << ""
      << "";
  QTest::newRow("a name in apostrophes holds blanks: the line is read as sh reads it")
      << QByteArray("morvane 'a b.txt' c.txt\n") << "morvane 'a b.txt' c.txt"
      << "{dir}a b.txt"
      << "{dir}c.txt"
      << ""
      << "";
  QTest::newRow("sh line written by hand: quotes, backslashes, redirections")
      << QByteArray(
             "morvane 'a b.txt' \"c d.txt\" --fs=';' \"--x=a b\" it\\'s '>' $y 2>err.txt >out\n")
      << "morvane 'a b.txt' \"c d.txt\" --fs=';' \"--x=a b\" it\\'s '>' $y 2>err.txt >out"
      << "{dir}a b.txt"
      << "{dir}c d.txt"
      << "--fs=; \"--x=a b\" it's > $y"
      << "";
  QTest::newRow("sh line with a quote left open: read as a batch line")
      << QByteArray("morvane 'a b.txt' c.txt --x='open >out\n")
      << "morvane 'a b.txt' c.txt --x='open >out"
      << "{dir}'a"
      << "{dir}b.txt'"
      << "c.txt --x='open"
      << "";
  QTest::newRow("names without apostrophes: options as typed, up to the first >")
      << QByteArray("morvane a.txt \"b c.txt\" --fs=\\t --x='a b' --y='>' --z=1\n")
      << "morvane a.txt \"b c.txt\" --fs=\\t --x='a b' --y='>' --z=1"
      << "{dir}a.txt"
      << "{dir}b c.txt"
      << "--fs=\\t --x='a b' --y='"
      << "";
  QTest::newRow("apostrophes and mixed quotes are removed")
      << QByteArray("morvane 'a.txt' \"b.txt'\n") << "morvane 'a.txt' \"b.txt'"
      << "{dir}a.txt"
      << "{dir}b.txt"
      << ""
      << "";
  QTest::newRow("environment-variable options removed")
      << QByteArray(
             "morvane a b --largefiles=%LARGEFILESENV% --header=1  --DEBUG=%debugenv%"
             " --value=1\n")
      << "morvane a b --largefiles=%LARGEFILESENV% --header=1  --DEBUG=%debugenv% --value=1"
      << "{dir}a"
      << "{dir}b"
      << " --header=1 --value=1"  // the blank before the first removed option stays
      << "";
  QTest::newRow("shell characters are only text")
      << QByteArray("morvane a b $(touch pwned);touch pwned `touch pwned` | touch pwned\n")
      << "morvane a b $(touch pwned);touch pwned `touch pwned` | touch pwned"
      << "{dir}a"
      << "{dir}b"
      << "$(touch pwned);touch pwned `touch pwned` | touch pwned"
      << "";
  QTest::newRow("names in the locale's encoding")
      << QByteArray("morvane \xC3\xA4.txt b.txt\n")
      << QString::fromUtf8("morvane \xC3\xA4.txt b.txt") << QString::fromUtf8("{dir}\xC3\xA4.txt")
      << "{dir}b.txt"
      << ""
      << "";
  QTest::newRow("no recognised line") << QByteArray("echo morvane\n morvane a b\nrem\n") << ""
                                      << ""
                                      << ""
                                      << "" << not_found;
  QTest::newRow("empty file") << QByteArray() << ""
                              << ""
                              << ""
                              << "" << not_found;
  QTest::newRow("line that does not fit the pattern")
      << QByteArray("@echo off\nmorvane onlyone.txt\n") << "morvane onlyone.txt"
      << ""
      << ""
      << "" << parsing;
}

void FileActionsTest::loadBatchFiles() {
  QFETCH(QByteArray, content);
  QFETCH(QString, line);
  QFETCH(QString, file1);
  QFETCH(QString, file2);
  QFETCH(QString, loaded_options);
  QFETCH(QString, error);
  Fixture f;
  f.show();
  const QString dir = f.form->exedir();
  const QString batch_file = f.path("job.bat");
  write_file(batch_file, content);
  // These values show whether a failed Load leaves the fields alone: load_batch_file fills them
  // only after the line has been parsed.
  f.control<QLineEdit>("edtfile1")->setText("keep1");
  f.control<QLineEdit>("edtfile2")->setText("keep2");
  f.control<QPlainTextEdit>("Memo1")->setPlainText("--keep=1");
  load(f, batch_file);

  QVERIFY2(f.desktop.messages.isEmpty(), qPrintable(f.desktop.messages.join('\n')));
  QString expected = "Batch file to load:\n" + batch_file;
  // The line is shown before it is parsed, so the parsing error row expects it too; only the rows
  // without any batch line leave it out.
  if (!line.isEmpty()) expected += "\n\nBatch line loaded:\n" + line;
  if (error.isEmpty()) {
    QCOMPARE(f.output(), expected);
    QCOMPARE(field(f, "edtfile1"), file1.replace("{dir}", dir));
    QCOMPARE(field(f, "edtfile2"), file2.replace("{dir}", dir));
    QCOMPARE(options(f), loaded_options);
    QCOMPARE(f.output_colour(), kMoneyGreen);
    QVERIFY(f.bold_lines().isEmpty());
  } else {
    QCOMPARE(f.output(), expected + "\n\n" + error);
    QCOMPARE(field(f, "edtfile1"), QStringLiteral("keep1"));
    QCOMPARE(field(f, "edtfile2"), QStringLiteral("keep2"));
    QCOMPARE(options(f), QStringLiteral("--keep=1"));
    QCOMPARE(f.output_colour(), kRed);
    QCOMPARE(f.bold_lines(), QStringList{error});
  }
  QCOMPARE(f.label(), QStringLiteral("No results yet."));
  // Clear is enabled after a success and after either error, so the same states hold for all rows.
  QCOMPARE(f.button_states(), QStringLiteral("1111100000"));
  QVERIFY(!injected_anything(f));
  // The picture is taken only when the variable names a folder, and only for the parsing error.
  const QString screenshots = qEnvironmentVariable("MORVANE_SCREENSHOT_DIR");
  if (!screenshots.isEmpty() && error.contains("PARSING")) {
    QDir().mkpath(screenshots);
    QVERIFY(f.form->grab().save(screenshots + "/load_error.png"));
  }
  // Every Load that got past its dialog forgets the file: the next one asks again.
  click(f, "LoadButton");
  // One dialog from the Load above and one from this click. Had the name been kept, the second
  // click would have loaded it again without asking.
  QCOMPARE(f.desktop.dialogs.size(), size_t{2});
}

void FileActionsTest::messageBoxesAndDialogs() {
  // One case: an action on a fresh window, and the message and output text that must follow. These
  // are not Qt Test data rows, so "what" is put into the failure text to tell the cases apart.
  struct Row {
    const char* what;
    std::function<void(Fixture&)> act;
    const char* message;  // "{dir}" stands for the program folder; empty: no message
    const char* output;   // the output box afterwards
  };
  // kFailed means the dialog could not be shown, which brings a message; a cancelled dialog passes
  // silently.
  const auto fail_next_dialog = [](Fixture& f) {
    f.desktop.choices.push_back({FileChoice::kFailed, {}});
  };
  // The expected output shows how far each handler got. Load and Save return before reset_output
  // when their dialog fails, so "before" stays. Choosing an input file resets the output even
  // after a failure, and Save has already reset it when opening the chosen file fails.
  const Row rows[] = {
      {"Load dialog not shown",
       [&](Fixture& f) {
         fail_next_dialog(f);
         click(f, "LoadButton");
       },
       "error while loading batch file!", "before"},
      {"Save dialog not shown",
       [&](Fixture& f) {
         fail_next_dialog(f);
         click(f, "SaveButton");
       },
       "Error while saving batch file!", "before"},
      {"input dialog not shown",
       [&](Fixture& f) {
         fail_next_dialog(f);
         QTest::mouseClick(f.control<QToolButton>("SpeedButton1"), Qt::LeftButton);
       },
       "error while loading input file!", ""},
      {"dialogs cancelled",
       [](Fixture& f) {
         // No answer is queued for these three clicks, so each dialog counts as cancelled and
         // nothing in the window may change.
         click(f, "LoadButton");
         click(f, "SaveButton");
         QTest::mouseClick(f.control<QToolButton>("SpeedButton2"), Qt::LeftButton);
       },
       "", "before"},
      {"batch file to load missing", [](Fixture& f) { load(f, f.path("missing.bat")); },
       "{dir}missing.bat: No such file or directory", "Batch file to load:\n{dir}missing.bat"},
      {"batch file to save in a missing folder",
       [](Fixture& f) {
         f.desktop.choose(f.path("none/job.sh"));
         click(f, "SaveButton");
       },
       "{dir}none/job.sh: No such file or directory", ""},
      {"help document missing", [](Fixture& f) { click(f, "HelpButton"); },
       "file morvane_readme.pdf not found.\nPlease copy it into the directory {dir}", "before"},
      {"help document not opened",
       [](Fixture& f) {
         // The document must exist to get past the is_file check; any content will do, since the
         // handler only looks for the file before opening it.
         write_file(f.path("morvane_readme.pdf"), "%PDF");
         f.desktop.opens = false;
         click(f, "HelpButton");
       },
       "file morvane_readme.pdf could not be opened", "before"},
      {"result file not opened",
       [](Fixture& f) {
         // The run comes first because it creates the result file, without which openfile returns
         // silently. The output is then set back to "before", so that only the click could change
         // it.
         f.run();
         f.desktop.opens = false;
         f.control<QTextEdit>("Richedit1")->setPlainText("before");
         click(f, "only_in_file1Button");
       },
       "{dir}only_in_file1.txt could not be opened", "before"},
      {"report not opened",
       [](Fixture& f) {
         // The report file has to exist, or OpenButtonClick returns without a message; this run
         // with --difa=1 produces it.
         f.run("--fs=\\t --key=fname=last_name --header=1 --difa=1");
         f.desktop.opens = false;
         f.control<QTextEdit>("Richedit1")->setPlainText("before");
         click(f, "OpenButton");
       },
       "file differences_fields.txt could not be opened", "before"},
  };
  for (const Row& row : rows) {
    // A new fixture per case keeps a switched-off "opens" or a leftover dialog answer from
    // reaching the next one.
    Fixture f;
    f.show();
    f.control<QTextEdit>("Richedit1")->setPlainText("before");
    row.act(f);
    const QString dir = f.form->exedir();
    const QStringList expected =
        *row.message ? QStringList{QString(row.message).replace("{dir}", dir)} : QStringList{};
    QVERIFY2(f.desktop.messages == expected,
             qPrintable(QStringLiteral("%1: %2").arg(row.what, f.desktop.messages.join('|'))));
    QVERIFY2(f.output() == QString(row.output).replace("{dir}", dir),
             qPrintable(QStringLiteral("%1: %2").arg(row.what, f.output())));
  }
  // A Load whose file could not be read asks for a file again next time.
  Fixture f;
  f.show();
  load(f, f.path("missing.bat"));
  // If the name of the missing file were still held, the second Load would try it again and the
  // field would never show x.txt.
  write_file(f.path("job.bat"), "morvane x.txt y.txt\n");
  load(f, f.path("job.bat"));
  QCOMPARE(field(f, "edtfile1"), f.path("x.txt"));
}

void FileActionsTest::chooseInputFiles() {
  Fixture f;
  f.show();
  f.run();
  // The sixth digit is 0 after a run without --difa=1; the run in resultButtonsExploreAndClear,
  // which has the option, turns it to 1.
  QCOMPARE(f.button_states(), QStringLiteral("1111101111"));
  const QString dir = f.form->exedir();
  // The same file again still resets the buttons and the output.
  f.desktop.choose(dir + "examples/names1.txt");
  QTest::mouseClick(f.control<QToolButton>("SpeedButton1"), Qt::LeftButton);
  QCOMPARE(f.desktop.dialogs.size(), size_t{1});
  const FileDialogRequest& first = f.desktop.dialogs.back();
  QCOMPARE(first.name, QStringLiteral("OpenDialog1"));
  QVERIFY(!first.save);
  QCOMPARE(first.filter, QStringLiteral("all files (*);;csv files (*.csv *.CSV);;text files "
                                        "(*.txt *.TXT)"));
  // The field names an existing file, so the dialog is asked to start in that file's folder.
  QCOMPARE(first.initial_folder, dir + "examples");
  QCOMPARE(field(f, "edtfile1"), dir + "examples/names1.txt");
  // A QLineEdit sends no change signal when it is given the text it already holds. The result
  // buttons go off only because set_file_field calls edtfileChange itself in that case.
  QCOMPARE(f.button_states(), QStringLiteral("1111000000"));
  QCOMPARE(f.output(), QString());
  QCOMPARE(f.label(), QStringLiteral("No results yet."));
  QCOMPARE(f.output_colour(), kMoneyGreen);

  // A field naming no file leaves the dialog's folder to the dialog.
  f.control<QLineEdit>("edtfile2")->setText(dir + "nothing.txt");
  write_file(dir + "other/b.csv", "x\n");
  f.desktop.choose(dir + "other/b.csv");
  QTest::mouseClick(f.control<QToolButton>("SpeedButton2"), Qt::LeftButton);
  QCOMPARE(f.desktop.dialogs.back().name, QStringLiteral("OpenDialog2"));
  QCOMPARE(f.desktop.dialogs.back().initial_folder, QString());
  QCOMPARE(field(f, "edtfile2"), dir + "other/b.csv");
  QCOMPARE(field(f, "edtfile1"), dir + "examples/names1.txt");
}

void FileActionsTest::resultButtonsExploreAndClear() {
  Fixture f;
  f.show();
  f.run("--fs=\\t --key=fname=last_name --header=1 --difa=1");
  QCOMPARE(f.button_states(), QStringLiteral("1111111111"));
  const QString dir = f.form->exedir();
  for (const char* button : {"file1_and_file2Button", "only_in_file1Button", "only_in_file2Button",
                             "OpenButton", "ExploreButton", "HelpButton"}) {
    click(f, button);
  }
  // Six clicks but five entries: Help finds no document and shows a message instead. Explore opens
  // the program folder itself, hence the bare dir at the end.
  QCOMPARE(f.desktop.opened,
           QStringList({dir + "file1_and_file2.txt", dir + "only_in_file1.txt",
                        dir + "only_in_file2.txt", dir + "differences_fields.txt", dir}));
  QCOMPARE(f.desktop.messages.size(), 1);  // Help: no document in the folder

  // A result file deleted after the run: its button does nothing.
  QVERIFY(QFile::remove(dir + "only_in_file1.txt"));
  QVERIFY(QFile::remove(dir + "differences_fields.txt"));
  click(f, "only_in_file1Button");
  click(f, "OpenButton");
  // Both counts stay as they were: a missing result or report file is passed over without a
  // message.
  QCOMPARE(f.desktop.opened.size(), 5);
  QCOMPARE(f.desktop.messages.size(), 1);

  // Clear resets the output and enables Action even with both fields empty.
  f.control<QLineEdit>("edtfile1")->clear();
  f.control<QLineEdit>("edtfile2")->clear();
  f.control<QTextEdit>("Richedit1")->setPlainText("old");
  // Enabled by hand, so that the click reaches ClearButtonClick whatever the edits above did to
  // the button.
  f.control<QPushButton>("ClearButton")->setEnabled(true);
  click(f, "ClearButton");
  // The fifth digit is 0 again, so Clear also switches itself off.
  QCOMPARE(f.button_states(), QStringLiteral("1111000000"));
  QCOMPARE(f.output(), QString());
  QCOMPARE(f.label(), QStringLiteral("No results yet."));
  QCOMPARE(f.output_colour(), kMoneyGreen);
}

void FileActionsTest::contextMenuOnlyWithASelection() {
  Fixture f;
  f.show();
  auto* box = f.control<QTextEdit>("Richedit1");
  auto* menu = f.control<QMenu>("PopupMenu1");
  // A text box receives mouse and menu events through its viewport, so the event goes there, with
  // the position given both in the viewport and on the screen.
  const auto right_click = [&] {
    const QPoint at = box->viewport()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, box->viewport()->mapToGlobal(at));
    QApplication::sendEvent(box->viewport(), &event);
  };
  box->setPlainText("ARGV[1]=x.txt");
  right_click();
  QVERIFY(!menu->isVisible());
  QCOMPARE(QApplication::activePopupWidget(), nullptr);  // nor the box's own menu
  select_in_output(f, "ARGV[1]=x.txt", "x.txt");
  right_click();
  // QTRY_VERIFY keeps checking for a while, as the menu may need the event loop before it is
  // visible.
  QTRY_VERIFY(menu->isVisible());
  QCOMPARE(menu->actions().size(), 2);
  QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Open"));
  QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Open with..."));
  // An open popup takes the mouse and keyboard input, so it is closed before the test goes on.
  menu->hide();

  // A whole error line of a real run names the file it is about.
  f.run("--key=fname=last_name");
  const QString error_line = "ERROR: [WRONG USAGE] fname used without header option for file " +
                             f.form->exedir() + "examples/names1.txt";
  QVERIFY2(f.output().contains(error_line), qPrintable(f.output()));
  select_in_output(f, f.output(), error_line);
  // The action is triggered without the menu; its handler reads the current selection by itself,
  // so the selection has to be made first.
  f.form->findChild<QAction*>("Open1")->trigger();
  QCOMPARE(f.desktop.opened, QStringList{f.form->exedir() + "examples/names1.txt"});
}

// The report shown, the text selected in it, the menu item, and what opens ("{dir}" is the
// program folder; "warning" rows show the "Cannot access file!" box instead).
void FileActionsTest::openFileNamedInTheReport_data() {
  QTest::addColumn<QString>("report");
  QTest::addColumn<QString>("selected");
  QTest::addColumn<bool>("open_with");
  QTest::addColumn<QString>("outcome");
  const QString report =
      "ARGV[1]={dir}examples/names1.txt\nARGV[2]={dir}examples/names2.txt\n"
      "-> Result files:\n  only_in_file1.txt (3 keys)\n  file1_and_file2.txt\n";
  QTest::newRow("ARGV[1] line") << report << "ARGV[1]={dir}examples/names1.txt" << false
                                << "{dir}examples/names1.txt";
  // The "with: " prefix marks a file passed to open_with, which keeps the two ways of opening
  // apart in the record.
  QTest::newRow("ARGV[2] line, open with")
      << report << "ARGV[2]={dir}examples/names2.txt" << true << "with: {dir}examples/names2.txt";
  // For a bare name the count in parentheses is cut off, and the program folder is put in front.
  QTest::newRow("result file with a count behind it")
      << report << "only_in_file1.txt (3 keys)" << false << "{dir}only_in_file1.txt";
  // The selection runs from the leading blanks through the line break; both are trimmed before the
  // file is looked for.
  QTest::newRow("bare name with blanks and a line break around it")
      << report << "  file1_and_file2.txt\n"
      << false << "{dir}file1_and_file2.txt";
  // Here the parenthesis stays part of the name, so no such file exists and the warning shows the
  // full text.
  QTest::newRow("name with a folder keeps a parenthesis")
      << "{dir}examples/names1.txt (13 rows)\n"
      << "{dir}examples/names1.txt (13 rows)" << false
      << "warning Cannot access file!: {dir}examples/names1.txt (13 rows)";
  QTest::newRow("no such file") << report << "Result" << false
                                << "warning Cannot access file!: Result";
  // The file is checked before openfile is called, so "Open with..." gives the same warning as
  // "Open".
  QTest::newRow("ARGV line naming no file")
      << "ARGV[1]=/no/such/file.txt\n"
      << "ARGV[1]=/no/such/file.txt" << true << "warning Cannot access file!: /no/such/file.txt";
}

void FileActionsTest::openFileNamedInTheReport() {
  QFETCH(QString, report);
  QFETCH(QString, selected);
  QFETCH(bool, open_with);
  QFETCH(QString, outcome);
  Fixture f;
  f.show();
  const QString dir = f.form->exedir();
  // The two result files are made here without a run, because a name that is no file ends in the
  // warning.
  write_file(dir + "only_in_file1.txt", "a\r\n");
  write_file(dir + "file1_and_file2.txt", "b\r\n");
  select_in_output(f, report.replace("{dir}", dir), selected.replace("{dir}", dir));
  f.form->findChild<QAction*>(open_with ? "OpenWith1" : "Open1")->trigger();
  // Joining both records lets one comparison prove that the expected thing happened and that
  // nothing else did, such as a file opened as well as a warning shown.
  const QStringList recorded = f.desktop.opened + f.desktop.messages;
  QCOMPARE(recorded, QStringList{outcome.replace("{dir}", dir)});
}

void FileActionsTest::drops() {
  Fixture f;
  f.show();
  TForm1& form = *f.form;
  const QString dir = form.exedir();
  const QString names1 = dir + "examples/names1.txt";
  const QString names2 = dir + "examples/names2.txt";

  f.control<QLineEdit>("edtfile1")->clear();
  QVERIFY(drop_files(form, f.control("edtfile1"), {names2}));
  QCOMPARE(field(f, "edtfile1"), names2);
  // The names are set one after another, so the last one stays. x.txt need not exist, as a drop
  // only checks that a URL is local.
  QVERIFY(drop_files(form, f.control("edtfile2"), {names2, dir + "examples/../x.txt", names1}));
  QCOMPARE(field(f, "edtfile2"), names1);

  // Elsewhere a drop is refused and changes nothing; plain text is no file.
  f.control<QPlainTextEdit>("Memo1")->setPlainText("--header=1");
  f.control<QTextEdit>("Richedit1")->setPlainText("report");
  // Over these controls drop_target finds nothing to take the files, so the move is refused and no
  // drop follows.
  for (const char* name : {"Memo1", "Richedit1", "lblTreffer", "GroupBox2", "SaveButton"}) {
    QVERIFY2(!drop_files(form, f.control(name), {names1}), name);
  }
  QVERIFY(!drop_files(form, f.control("edtfile1"), {}, "/etc/passwd"));
  QCOMPARE(options(f), QStringLiteral("--header=1"));
  QCOMPARE(f.output(), QStringLiteral("report"));
  QCOMPARE(field(f, "edtfile1"), names2);
  QCOMPARE(field(f, "edtfile2"), names1);

  // A batch file dropped on Load is loaded at once, without the dialog.
  write_file(dir + "job.sh", "morvane a.txt b.txt --header=1 --value=1\n");
  // The drop stores the name before calling LoadButtonClick, which asks for a file only when no
  // name is stored.
  QVERIFY(drop_files(form, f.control("LoadButton"), {dir + "job.sh"}));
  QVERIFY(f.desktop.dialogs.empty());
  QCOMPARE(field(f, "edtfile1"), dir + "a.txt");
  QCOMPARE(field(f, "edtfile2"), dir + "b.txt");
  QCOMPARE(options(f), QStringLiteral("--header=1 --value=1"));
  QVERIFY(f.output().startsWith("Batch file to load:\n" + dir + "job.sh\n"));
  // The next Load asks for its file again.
  click(f, "LoadButton");
  QCOMPARE(f.desktop.dialogs.size(), size_t{1});
  QVERIFY(f.desktop.messages.isEmpty());

  // Two batch files dropped on Load are loaded one after the other.
  write_file(dir + "job2.sh", "morvane c.txt d.txt\n");
  // Each Load clears its name when done, so the second file gets its own turn; job.sh comes last
  // and its names remain.
  QVERIFY(drop_files(form, f.control("LoadButton"), {dir + "job2.sh", dir + "job.sh"}));
  QCOMPARE(field(f, "edtfile1"), dir + "a.txt");
  QVERIFY(f.output().startsWith("Batch file to load:\n" + dir + "job.sh\n"));
  // Still the one dialog from the click above: neither dropped file asked for another.
  QCOMPARE(f.desktop.dialogs.size(), size_t{1});
}

// A gzipped export dropped on a file field is just a file: the Engine reads it decompressed.
void FileActionsTest::droppedCompressedFileRuns() {
  Fixture f;
  f.show();
  TForm1& form = *f.form;
  const QString dir = form.exedir();
  QProcess gzip;
  gzip.setStandardOutputFile(dir + "names1.txt.gz");
  gzip.start("gzip", {"-c", dir + "examples/names1.txt"});
  QVERIFY(gzip.waitForFinished(10000) && gzip.exitCode() == 0);
  QVERIFY(drop_files(form, f.control("edtfile1"), {dir + "names1.txt.gz"}));
  QCOMPARE(field(f, "edtfile1"), dir + "names1.txt.gz");
  QVERIFY(drop_files(form, f.control("edtfile2"), {dir + "examples/names2.txt"}));
  f.run("--fs=\\t --key=fname=last_name --header=1");
  QVERIFY2(f.output().contains("successfully processed."), qPrintable(f.output()));
  QVERIFY(QFileInfo::exists(dir + "file1_and_file2.txt"));
}

// The toolkit's own dialogs, shown and closed: nothing is written under the user's home.
void FileActionsTest::fileDialogsKeepNothing() {
  Fixture f;
  f.show();
  QtDesktopServices desktop;
  // Cancels the next file dialog once it is shown. A dialog keeps its state when it closes,
  // whichever way.
  const auto cancel_dialog = [] {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      timer->deleteLater();
      dialog->reject();
    });
    timer->start(20);
  };
  FileDialogRequest open;
  open.name = "OpenDialog1";
  open.filter = input_file_filter();
  open.initial_folder = f.path("examples");
  cancel_dialog();
  QCOMPARE(desktop.choose_file(f.form.get(), open).outcome, FileChoice::kCancelled);
  FileDialogRequest save;
  save.name = "SaveDialog1";
  save.save = true;
  save.filter = batch_save_filter();
  save.proposed_name = "morvaneGI_cmd";
  save.default_suffix = batch_default_suffix();
  cancel_dialog();
  QCOMPARE(desktop.choose_file(f.form.get(), save).outcome, FileChoice::kCancelled);
  // "Open with..." asks for the program with the toolkit's own dialog helper.
  cancel_dialog();
  QVERIFY(desktop.open_with(f.form.get(), f.path("examples/names1.txt")));

  QStringList written;
  for (QDirIterator it(qEnvironmentVariable("HOME"),
                       QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
       it.hasNext();) {
    written << it.next();
  }
  QCOMPARE(written, QStringList{});
}

// Batch lines of 200,000 characters: Load and the painting of what it shows take time that grows
// with the line, not with its square (a long word once took seconds to lay out). The time is
// shown. It is spent in the toolkit, which the sanitizer build does not instrument, so one bound
// serves every build: well above the fraction of a second a load takes, well below the seconds
// that laying out a long word line by line took.
void FileActionsTest::loadingAVeryLongLine_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<bool>("parsed");
  constexpr int kLength = 200000;
  const QByteArray word(kLength, 'x');
  QTest::newRow("one option word") << "morvane a.txt b.txt --xyz=" + word << true;
  QTest::newRow("many option words")
      << "morvane a.txt b.txt " + QByteArray("--x=1 ").repeated(kLength / 6) << true;
  QTest::newRow("blanks") << "morvane a.txt b.txt" + QByteArray(kLength, ' ') + "x" << true;
  QTest::newRow("blanks before an almost removed option")
      << "morvane a.txt b.txt" + QByteArray(kLength, ' ') + "x--largefiles=%LARGEFILESENV%" << true;
  QTest::newRow("quoted names") << "morvane " + QByteArray("\"a b\" ").repeated(kLength / 6)
                                << true;
  QTest::newRow("open quote") << "morvane \"" + word + " b.txt" << true;
  QTest::newRow("single-quoted words")
      << "morvane 'a' 'b' " + QByteArray("'--x=1' ").repeated(kLength / 8) << true;
  QTest::newRow("single-quoted name with quotes inside")
      << "morvane '" + QByteArray("x'\\''").repeated(kLength / 5) + "' b.txt" << true;
  QTest::newRow("open single quote") << "morvane '" + word + " b.txt" << true;
  QTest::newRow("open single quote in the options") << "morvane 'a' 'b' '" + word << true;
  QTest::newRow("long file name") << "morvane /" + word + " b.txt --header=1" << true;
  QTest::newRow("one word, not parsed") << "morvane " + word << false;
}

void FileActionsTest::loadingAVeryLongLine() {
  QFETCH(QByteArray, line);
  QFETCH(bool, parsed);
  Fixture f;
  f.show();
  const QString batch_file = f.path("job.sh");
  write_file(batch_file, line + "\n");
  QElapsedTimer clock;
  clock.start();
  load(f, batch_file);
  f.form->repaint();
  QCoreApplication::processEvents();
  const qint64 elapsed = clock.elapsed();
  qInfo("Load of a %lld-character line: %lld ms", static_cast<long long>(line.size()),
        static_cast<long long>(elapsed));
  QVERIFY2(elapsed < 2500, qPrintable(QString::number(elapsed) + " ms"));
  QVERIFY2(f.output().endsWith(QString::fromUtf8(line) +
                               (parsed ? QString()
                                       : "\n\nERROR: [PARSING] could not parse the "
                                         "morvane batch line properly")),
           qPrintable(f.output().left(200)));
  // (The error line of a line not parsed lies past the part of the text searched for "ERROR:",
  // so it is not marked.)
  if (parsed) QCOMPARE(f.output_colour(), kMoneyGreen);
}

}  // namespace morvane

// Supplies main, which creates the application object and runs the slots. The include after it is
// needed because a class with Q_OBJECT defined in a source file has its generated code compiled
// along with that file.
QTEST_MAIN(morvane::FileActionsTest)
#include "file_actions_test.moc"
