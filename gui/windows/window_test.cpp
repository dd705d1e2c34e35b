// The window on Windows, driven by its controls' object names against the real morvane.exe and
// the command processor that COMSPEC names: the run through morvaneGI_execute.bat, what the
// Engine receives of options holding the command processor's special characters, file names
// holding a percent sign, the paths the window fills in (native, with backslashes) and those
// typed (as typed), a saved batch file run by the command processor itself, Load, __debug__,
// and the shell calls of Help, Report and Explore. Built for Windows only; it runs in the build
// folder, which holds morvane.exe and examples/ (scripts/test-windows.sh runs it under Wine).
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QToolButton>
#include <QUrl>
#include <map>

#include <windows.h>

#include "gui/window_test_fixture.h"

namespace morvane {
namespace {

const QRegularExpression kDurationLabel(QStringLiteral("^Results \\(duration \\d+ seconds\\):$"));
const QString kDefaultOptions =
    QStringLiteral("--fs=\\t --key=fname=last_name --header=1 --value=1");

QByteArray read_file(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<missing>";
  return file.readAll();
}

void write_file(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    qFatal("cannot write %s", qPrintable(path));
  }
}

// The name in the program folder, with backslashes as the window writes it.
QString native(const Fixture& f, const QString& name) {
  return QDir::toNativeSeparators(f.path(name));
}

QLineEdit* field(const Fixture& f, const char* name) { return f.control<QLineEdit>(name); }

void click(const Fixture& f, const char* button) {
  QTest::mouseClick(f.control<QPushButton>(button), Qt::LeftButton);
}

// The line of the Engine's report that begins with `start`; empty when there is none.
QString report_line(const Fixture& f, const QString& start) {
  for (const QString& line : f.output().split(QLatin1Char('\n'))) {
    if (line.startsWith(start)) return line;
  }
  return {};
}

// The files in the program folder that a run left there, by name, with their bytes: everything
// but the Engine, the examples and the files named in `inputs`.
std::map<QString, QByteArray> files_left(const Fixture& f, const QStringList& inputs) {
  std::map<QString, QByteArray> files;
  const QFileInfoList entries = QDir(f.path(QString())).entryInfoList(QDir::Files);
  for (const QFileInfo& entry : entries) {
    const QString name = entry.fileName();
    if (name == engine_file_name() || inputs.contains(name)) continue;
    files[name] = read_file(entry.filePath());
  }
  return files;
}

// Whether this runs under Wine rather than Windows: Wine's ntdll has a function of its own.
bool under_wine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Drags `file` from the desktop onto the middle of `target` and drops it there.
bool drop_file(TForm1& form, QWidget* target, const QString& file) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(file)});
  const QPoint at = target->mapTo(&form, target->rect().center());
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &move);
  if (!move.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &drop);
  QCoreApplication::sendPostedEvents();  // the window takes the names in after the drop
  return drop.isAccepted();
}

}  // namespace

class WindowsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void f9RunsTheExamples();
  void refusedRuns_data();
  void refusedRuns();
  void optionsReachTheEngineAsWords_data();
  void optionsReachTheEngineAsWords();
  void debugKeepsTheBatchFileAndTheText();
  void fileNamesHoldingPercentSigns_data();
  void fileNamesHoldingPercentSigns();
  void savedBatchFileRunsLikeTheWindow();
  void pathsTheWindowFillsInAreNative();
  void helpReportAndExplore();
  void theShellOpensFiles();
};

void WindowsWindowTest::f9RunsTheExamples() {
  Fixture f;
  f.show();
  const QString dir = f.form->exedir();
  QVERIFY2(dir.endsWith(QLatin1Char('\\')) && !dir.contains(QLatin1Char('/')), qPrintable(dir));
  QCOMPARE(field(f, "edtfile1")->text(), dir + "examples\\names1.txt");
  QCOMPARE(field(f, "edtfile2")->text(), dir + "examples\\names2.txt");
  QVERIFY(f.activate());

  QSignalSpy ended(f.form.get(), &TForm1::runEnded);
  QTest::keyClick(f.form.get(), Qt::Key_F9);
  QVERIFY(f.form->running());
  QCOMPARE(f.label(), QStringLiteral("Running morvane.exe ..."));
  QVERIFY(ended.wait(60000));

  QVERIFY2(f.desktop.messages.isEmpty(), qPrintable(f.desktop.messages.join('\n')));
  QCOMPARE(report_line(f, "ARGV[1]="), "ARGV[1]=" + dir + "examples\\names1.txt");
  QCOMPARE(report_line(f, "ARGV[2]="), "ARGV[2]=" + dir + "examples\\names2.txt");
  QVERIFY2(f.output().contains("*** Statistics ***"), qPrintable(f.output()));
  QCOMPARE(f.output_colour(), kMoneyGreen);
  QVERIFY2(kDurationLabel.match(f.label()).hasMatch(), qPrintable(f.label()));
  QCOMPARE(f.bold_lines(), QStringList{"-> Result files:"});
  QCOMPARE(f.button_states(), QStringLiteral("1111101111"));
  QVERIFY(!f.temp_files_exist());
  // The Engine ran in the program folder: its results are there, next to morvane.exe.
  for (const char* result : {"file1_and_file2.txt", "only_in_file1.txt", "only_in_file2.txt"}) {
    QVERIFY2(QFileInfo(f.path(result)).isFile(), result);
  }

  const QString folder = qEnvironmentVariable("MORVANE_SCREENSHOT_DIR");
  if (!folder.isEmpty()) {
    QDir().mkpath(folder);
    // What the screen shows, as the window system drew it once the window was painted again.
    f.form->repaint();
    QTest::qWait(200);
    QScreen* screen = f.form->screen();
    QVERIFY(screen != nullptr);
    QVERIFY(screen->grabWindow(f.form->winId()).save(folder + "/windows_main_window.png"));
  }
}

// Names in the fields: "{dir}" stands for the program folder with backslashes; a name typed with
// slashes stays as typed in the message.
void WindowsWindowTest::refusedRuns_data() {
  QTest::addColumn<bool>("with_engine");
  QTest::addColumn<QString>("file1");
  QTest::addColumn<QString>("file2");
  QTest::addColumn<QString>("message");
  QTest::newRow("engine missing")
      << false << "{dir}examples\\names1.txt"
      << "{dir}examples\\names2.txt"
      << "file morvane.exe not found.\nPlease copy it into the directory {dir}";
  QTest::newRow("file 1 missing") << true << "{dir}examples\\none.txt"
                                  << "{dir}examples\\names2.txt"
                                  << "file 1 \"{dir}examples\\none.txt\" not found";
  QTest::newRow("file 2 missing, typed with slashes")
      << true << "{dir}examples\\names1.txt"
      << "{slashed}examples/none.txt"
      << "file 2 \"{slashed}examples/none.txt\" not found";
}

void WindowsWindowTest::refusedRuns() {
  QFETCH(bool, with_engine);
  QFETCH(QString, file1);
  QFETCH(QString, file2);
  QFETCH(QString, message);
  Fixture f({}, with_engine);
  f.show();
  const auto fill = [&f](QString text) {
    return text.replace("{dir}", f.form->exedir()).replace("{slashed}", f.path(QString()));
  };
  field(f, "edtfile1")->setText(fill(file1));
  field(f, "edtfile2")->setText(fill(file2));
  f.run();
  QCOMPARE(f.desktop.messages, QStringList{fill(message)});
  QCOMPARE(f.label(), QStringLiteral("No results yet."));
  QCOMPARE(f.output(), QString());
  QCOMPARE(f.button_states(), QStringLiteral("1111000000"));
  QVERIFY(!f.temp_files_exist());
}

// The Engine's option line shows each option word it received; a value holding a blank in
// double quotes. The options --fs1 and --fs2 take any text.
void WindowsWindowTest::optionsReachTheEngineAsWords_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("received");  // a part of the report
  QTest::newRow("ampersand and bar") << "--fs1=a&b --fs2=c|d"
                                     << " --fs1=a&b --fs2=c|d ";
  QTest::newRow("angle brackets and carets, already escaped")
      << "--fs1=^<x^> --fs2=^^y"
      << " --fs1=<x> --fs2=^y ";
  QTest::newRow("carets not escaping anything") << "--fs1=^a --fs2=b^"
                                                << " --fs1=^a --fs2=b^ ";
  QTest::newRow("percent signs, plain and doubled") << "--fs1=50% --fs2=%%PATH%"
                                                    << " --fs1=50% --fs2=%PATH% ";
  QTest::newRow("a variable is not expanded") << "--fs1=%OS% --fs2=%COMSPEC%"
                                              << " --fs1=%OS% --fs2=%COMSPEC% ";
  QTest::newRow("double quotes group a blank") << "--fs1=\"a b\" \"--fs2=c d\""
                                               << " --fs1=\"a b\" --fs2=\"c d\" ";
  QTest::newRow("literal double quote") << "--fs1=x\\\"q --fs2=\\\"\\\""
                                        << " --fs1=x\"q --fs2=\"\" ";
  QTest::newRow("a command in one quoted word")
      << "\"--fs1=a & echo x> pwned.txt\" --fs2=|"
      << " --fs1=\"a & echo x> pwned.txt\" --fs2=| ";
  QTest::newRow("a command in loose words")
      << "--fs1=a & echo x> pwned.txt"
      << "ERROR: [WRONG USAGE] too many or too few input files.";
  QTest::newRow("a pipe into a command") << "--fs1=a | echo x> pwned.txt"
                                         << "ERROR: [WRONG USAGE] too many or too few input files.";
  QTest::newRow("options on two lines") << "--fs1=a&\nb --fs2=\"x\n y\""
                                        << " --fs1=a&b --fs2=\"x y\" ";
}

void WindowsWindowTest::optionsReachTheEngineAsWords() {
  QFETCH(QString, typed);
  QFETCH(QString, received);
  Fixture f;
  f.show();
  f.run(typed);
  QVERIFY2(f.output().contains(received), qPrintable(f.output()));
  QVERIFY(!f.temp_files_exist());
  for (const QString& folder : {f.path(QString()), f.path("examples"), QDir::currentPath()}) {
    QVERIFY2(!QFileInfo::exists(folder + "/pwned.txt"), qPrintable(folder));
  }
}

// The name in field 1 is typed with slashes and stays so; the one the window proposed keeps its
// backslashes.
void WindowsWindowTest::debugKeepsTheBatchFileAndTheText() {
  Fixture f({"__debug__"});
  f.show();
  QVERIFY(f.form->keeptempfiles());
  const QString typed = f.path("examples/names1.txt");
  field(f, "edtfile1")->setText(typed);
  f.run("--header=1 --fs1=^| --fs2=50%");
  QVERIFY2(f.output().contains("*** Statistics ***"), qPrintable(f.output()));
  QCOMPARE(report_line(f, "ARGV[1]="), "ARGV[1]=" + typed);
  QVERIFY(f.temp_files_exist());
  QCOMPARE(read_file(f.path("morvaneGI_execute.bat")),
           console_encoded("morvane.exe \"" + typed + "\" \"" + native(f, "examples/names2.txt") +
                           "\" --header=1 --fs1=^| --fs2=50%% >morvaneGI_result.txt 2>&1\r\n"));
  QVERIFY(read_file(f.path("morvaneGI_result.txt")).contains("*** Statistics ***\r\n"));
}

// File names are not escaped, and the command processor expands percent signs in a batch file
// even inside double quotes: the window finds the file it names, the Engine is handed the name
// the command processor made of it (a copy of the same list here). MORVANE_TEST_WORD is "word"
// for the run. Wine's command processor reads a lone percent sign followed later in the line by
// a colon as the start of a variable's substring and drops everything up to that colon (the
// drive colon of the second name): there the Engine is handed one name where Windows hands it
// two.
void WindowsWindowTest::fileNamesHoldingPercentSigns_data() {
  QTest::addColumn<int>("which");         // the field: 1 or 2
  QTest::addColumn<QString>("name");      // the file in examples/ that the field names
  QTest::addColumn<QString>("received");  // the name the Engine is handed on Windows
  QTest::addColumn<QString>("on_wine");   // where Wine differs: a part of the report
  QTest::newRow("a lone percent sign in the first name")
      << 1 << "50%.txt"
      << "50.txt"
      << "ERROR: [WRONG USAGE] too many or too few input files.";
  QTest::newRow("a lone percent sign in the second name") << 2 << "50%.txt"
                                                          << "50.txt"
                                                          << "";
  QTest::newRow("a variable is expanded") << 1 << "a%MORVANE_TEST_WORD%b.txt"
                                          << "awordb.txt"
                                          << "";
  QTest::newRow("an unknown variable goes") << 1 << "a%MORVANE_NO_SUCH_VARIABLE%b.txt"
                                            << "ab.txt"
                                            << "";
  QTest::newRow("a doubled percent sign is one") << 1 << "a%%b.txt"
                                                 << "a%b.txt"
                                                 << "";
  QTest::newRow("a batch parameter is empty") << 2 << "a%1b.txt"
                                              << "ab.txt"
                                              << "";
}

void WindowsWindowTest::fileNamesHoldingPercentSigns() {
  QFETCH(int, which);
  QFETCH(QString, name);
  QFETCH(QString, received);
  QFETCH(QString, on_wine);
  Fixture f;
  f.show();
  for (const QString& copy : {name, received}) {
    QVERIFY(QFile::copy(f.path("examples/names1.txt"), f.path("examples/" + copy)));
  }
  qputenv("MORVANE_TEST_WORD", "word");
  field(f, which == 1 ? "edtfile1" : "edtfile2")->setText(native(f, "examples/" + name));
  f.run("--header=1");
  qunsetenv("MORVANE_TEST_WORD");
  QVERIFY2(f.desktop.messages.isEmpty(), qPrintable(f.desktop.messages.join('\n')));
  if (under_wine() && !on_wine.isEmpty()) {
    QVERIFY2(f.output().contains(on_wine), qPrintable(f.output()));
    return;
  }
  const QString argument = QStringLiteral("ARGV[%1]=").arg(which);
  QCOMPARE(report_line(f, argument), argument + native(f, "examples/" + received));
  QVERIFY2(f.output().contains("*** Statistics ***"), qPrintable(f.output()));
}

// Save writes the batch line for two inputs beside the program; the command processor runs that
// file in the program folder and leaves the same result files as the window's own run. Load
// takes the file back.
void WindowsWindowTest::savedBatchFileRunsLikeTheWindow() {
  Fixture f;
  f.show();
  for (const char* name : {"names1.txt", "names2.txt"}) {
    QVERIFY(QFile::copy(f.path(QStringLiteral("examples/") + name), f.path(name)));
  }
  const QStringList inputs = {"names1.txt", "names2.txt", "morvaneGI_cmd.bat"};
  field(f, "edtfile1")->setText(native(f, "names1.txt"));
  field(f, "edtfile2")->setText(native(f, "names2.txt"));
  QCOMPARE(f.control<QPlainTextEdit>("Memo1")->toPlainText(), kDefaultOptions);

  f.desktop.choose(f.path("morvaneGI_cmd.bat"));  // the dialog answers with slashes
  click(f, "SaveButton");
  QVERIFY2(f.desktop.messages.isEmpty(), qPrintable(f.desktop.messages.join('\n')));
  const FileDialogRequest& save = f.desktop.dialogs.back();
  QCOMPARE(save.filter, QStringLiteral("batch files (*.bat)"));
  QCOMPARE(save.default_suffix, QStringLiteral("bat"));
  const QString line = "morvane.exe names1.txt names2.txt " + kDefaultOptions;
  QCOMPARE(read_file(f.path("morvaneGI_cmd.bat")), console_encoded(line + "\r\n"));
  QCOMPARE(f.output(), "Batch line created:\n" + line + "\n\nBatch file saved to:\n" +
                           native(f, "morvaneGI_cmd.bat"));

  f.run();
  QCOMPARE(f.output_colour(), kMoneyGreen);
  const std::map<QString, QByteArray> by_window = files_left(f, inputs);
  QVERIFY(by_window.count("file1_and_file2.txt") == 1);
  for (const auto& [name, bytes] : by_window) QVERIFY(QFile::remove(f.path(name)));

  QProcess cmd;
  cmd.setWorkingDirectory(f.path(QString()));
  cmd.setProgram(qEnvironmentVariable("COMSPEC"));
  cmd.setNativeArguments(QStringLiteral("/C morvaneGI_cmd.bat"));
  cmd.start();
  QVERIFY(cmd.waitForFinished(60000));
  const QByteArray printed = cmd.readAllStandardOutput();
  QVERIFY2(printed.contains("-> Result files:"), printed.constData());
  QVERIFY(files_left(f, inputs) == by_window);

  field(f, "edtfile1")->setText("other1");
  field(f, "edtfile2")->clear();
  f.control<QPlainTextEdit>("Memo1")->setPlainText("--other=1");
  f.desktop.choose(f.path("morvaneGI_cmd.bat"));
  click(f, "LoadButton");
  QCOMPARE(f.desktop.dialogs.back().filter, QStringLiteral("batch files (*.bat *.cmd)"));
  QCOMPARE(field(f, "edtfile1")->text(), native(f, "names1.txt"));
  QCOMPARE(field(f, "edtfile2")->text(), native(f, "names2.txt"));
  QCOMPARE(f.control<QPlainTextEdit>("Memo1")->toPlainText(), kDefaultOptions);
  QCOMPARE(f.output(), "Batch file to load:\n" + native(f, "morvaneGI_cmd.bat") +
                           "\n\nBatch line loaded:\n" + line);
}

// File dialogs and the desktop hand the window names with slashes; the window shows them with
// backslashes, and a name typed by the user stays as typed.
void WindowsWindowTest::pathsTheWindowFillsInAreNative() {
  Fixture f;
  f.show();
  const QString slashed = f.path("examples/names2.txt");
  const QString backslashed = QDir::toNativeSeparators(slashed);

  f.desktop.choose(slashed);
  QTest::mouseClick(f.control<QToolButton>("SpeedButton1"), Qt::LeftButton);
  QCOMPARE(field(f, "edtfile1")->text(), backslashed);
  // The dialog opens in the folder of the file the field names.
  QCOMPARE(QDir::fromNativeSeparators(f.desktop.dialogs.back().initial_folder),
           f.path("examples"));

  QVERIFY(drop_file(*f.form, field(f, "edtfile2"), f.path("examples/names1.txt")));
  QCOMPARE(field(f, "edtfile2")->text(), native(f, "examples/names1.txt"));

  // A batch file dropped on Load: its bare names lie in its own folder.
  write_file(f.path("examples/job.bat"), "morvane.exe a.txt \"b c.txt\" --header=1\r\n");
  QVERIFY(drop_file(*f.form, f.control("LoadButton"), f.path("examples/job.bat")));
  QCOMPARE(field(f, "edtfile1")->text(), native(f, "examples/a.txt"));
  QCOMPARE(field(f, "edtfile2")->text(), native(f, "examples/b c.txt"));
  QVERIFY2(f.output().startsWith("Batch file to load:\n" + native(f, "examples/job.bat")),
           qPrintable(f.output()));

  // A loaded name with a folder, typed with slashes in the batch file, stays as written.
  write_file(f.path("examples/job.bat"), "morvane.exe C:/data/a.txt b.txt\r\n");
  f.desktop.choose(f.path("examples/job.bat"));
  click(f, "LoadButton");
  QCOMPARE(field(f, "edtfile1")->text(), QStringLiteral("C:/data/a.txt"));
  QCOMPARE(field(f, "edtfile2")->text(), native(f, "examples/b.txt"));

  field(f, "edtfile1")->setText(slashed);
  QCOMPARE(field(f, "edtfile1")->text(), slashed);
}

// Help, Report and Explore hand the shell the names in the program folder (recorded here).
void WindowsWindowTest::helpReportAndExplore() {
  Fixture f;
  f.show();
  const QString dir = f.form->exedir();
  click(f, "HelpButton");
  QCOMPARE(f.desktop.messages,
           QStringList{"file morvane_readme.pdf not found.\nPlease copy it into the directory " +
                       dir});
  QVERIFY(f.desktop.opened.isEmpty());

  write_file(f.path("morvane_readme.pdf"), "%PDF-1.4\n");
  f.desktop.messages.clear();
  click(f, "HelpButton");
  QCOMPARE(f.desktop.opened, QStringList{dir + "morvane_readme.pdf"});
  QVERIFY(f.desktop.messages.isEmpty());
  f.desktop.opens = false;  // no program is associated with it
  click(f, "HelpButton");
  QCOMPARE(f.desktop.messages, QStringList{"file morvane_readme.pdf could not be opened"});

  f.desktop.opens = true;
  f.desktop.opened.clear();
  f.run("--fs=\\t --key=fname=last_name --header=1 --difa=1");
  QCOMPARE(f.button_states(), QStringLiteral("1111111111"));
  click(f, "OpenButton");
  click(f, "ExploreButton");
  click(f, "only_in_file1Button");
  QCOMPARE(f.desktop.opened, (QStringList{dir + "differences_fields.txt", dir,
                                          dir + "only_in_file1.txt"}));
}

// The desktop services as the window uses them reach the Windows shell: a file type whose
// "open" command is registered (it copies the file) is opened, a missing file is not.
void WindowsWindowTest::theShellOpensFiles() {
  QTemporaryDir folder;
  const QString file = QDir::toNativeSeparators(folder.filePath("list.morvanetest"));
  write_file(file, "opened\r\n");
  QSettings classes(QStringLiteral("HKEY_CLASSES_ROOT"), QSettings::NativeFormat);
  classes.setValue(QStringLiteral(".morvanetest/."), QStringLiteral("morvanetest_file"));
  classes.setValue(QStringLiteral("morvanetest_file/shell/open/command/."),
                   qEnvironmentVariable("COMSPEC") + " /C copy \"%1\" \"%1.copy\"");
  classes.sync();

  QtDesktopServices desktop;
  QVERIFY(desktop.open_path(file));
  QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file + ".copy").isFile(), 30000);
  QCOMPARE(read_file(file + ".copy"), QByteArray("opened\r\n"));
  QVERIFY(!desktop.open_path(file + ".none"));

  classes.remove(QStringLiteral(".morvanetest"));
  classes.remove(QStringLiteral("morvanetest_file"));
}

}  // namespace morvane

QTEST_MAIN(morvane::WindowsWindowTest)
#include "window_test.moc"
