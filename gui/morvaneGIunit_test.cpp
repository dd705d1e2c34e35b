// The window driven by its controls' object names, against the real Engine copied into a
// temporary program folder with the examples. The desktop is a recording fake: message boxes
// and opened files are recorded, nothing opens on the test machine.
#include "gui/morvaneGIunit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <functional>
#include <memory>

#include "gui/platform.h"
#include "gui/window_test_fixture.h"

namespace morvane {
namespace {

// The number of seconds differs from run to run, so the label is matched by pattern, with ^ and $
// covering its whole text. An error run shows plain "Results:", which does not match.
const QRegularExpression kDurationLabel(QStringLiteral("^Results \\(duration \\d+ seconds\\):$"));

// Writes the bytes unchanged, without line-end translation, and replaces earlier contents. A
// failure aborts the whole test program, because QVERIFY in a helper would only return from the
// helper and let the test go on.
void write_file(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    qFatal("cannot write %s", qPrintable(path));
  }
}

// Puts `script` where the window looks for the Engine, in place of the real one.
void put_stand_in_engine(const Fixture& f, const QByteArray& script, bool executable = true) {
  const QString engine = f.path(engine_file_name());
  QFile::remove(engine);
  write_file(engine, script);
  // setPermissions replaces the whole set of permission bits. Without ExeOwner the file is there
  // but cannot be started, which is the state the "Engine without permission to run" row needs.
  QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  if (executable) permissions |= QFileDevice::ExeOwner;
  QFile::setPermissions(engine, permissions);
}

// Loads `batch_line` through the Load button, as a batch file in the program folder.
void load_batch_line(Fixture& f, const QByteArray& batch_line) {
  // The file and the fake's answer must be ready before the click, since mouseClick delivers its
  // events to the button directly.
  write_file(f.path("job.sh"), batch_line + "\n");
  f.desktop.choose(f.path("job.sh"));
  QTest::mouseClick(f.control<QPushButton>("LoadButton"), Qt::LeftButton);
}

// The processes working in `folder`, as the window's runs do (Linux).
QStringList processes_working_in(const QString& folder) {
  // The cwd links in /proc hold resolved paths. A temporary folder reached through a symbolic link
  // would never compare equal without this.
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  QStringList found;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool is_process = false;
    // Only numeric names in /proc are processes: "1234" converts, while "self" or "sys" leaves
    // is_process false and is skipped.
    entry.toLongLong(&is_process);
    if (!is_process) continue;
    const QString cwd =
        QFileInfo(QStringLiteral("/proc/") + entry + QStringLiteral("/cwd")).symLinkTarget();
    // The comparison is exact, so a process working in a subfolder such as examples is not
    // counted.
    if (cwd == canonical) found << entry;
  }
  return found;
}

// The first pattern takes names that begin and end with a dollar sign: "$12$" matches, "$12" does
// not. Subfolders are not searched.
QStringList result_and_temporary_files(const QString& folder) {
  return QDir(folder).entryList({"$*$", "file1_and_file2*", "only_in_file*", "differences*"},
                                QDir::Files);
}

}  // namespace

// Qt Test runs the private slots in the order declared here and calls a slot once for each row of
// the _data slot of the same name. Each test builds its own Fixture, so no window, folder or
// recorded message carries over from one test to the next.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void windowAtCreationAndFirstShow();
  void controlsStayAnchoredWhenTheWindowGrows();
  void cleanRunOnTheExamples();
  void warningRun();
  void errorRun();
  void refusedRuns_data();
  void refusedRuns();
  void optionsReachTheEngineLiterally_data();
  void optionsReachTheEngineLiterally();
  void optionsOnTwoLinesAreJoined();
  void debugArgumentKeepsTheTempFiles_data();
  void debugArgumentKeepsTheTempFiles();
  void buttonStateTable();
  void keys();
  void onlyTheMarkedLineOfEachRunIsBold();
  void runsThatAreNotTheEnginesReport_data();
  void runsThatAreNotTheEnginesReport();
  void resultTextThatCannotBeRead();
  void closingTheWindowEndsTheEngine();
};

// Checks the window twice: as constructed, with empty file fields, and after its first show, which
// proposes the two example files.
void MainWindowTest::windowAtCreationAndFirstShow() {
  Fixture f;
  TForm1& form = *f.form;
  QCOMPARE(form.windowTitle(), QStringLiteral("morvane command line tool GUI"));
  QCOMPARE(form.size(), QSize(797, 640));
  QCOMPARE(form.minimumSize(), QSize(435, 300));
  QCOMPARE(f.label(), QStringLiteral("No results yet."));
  QCOMPARE(f.output(), QString());
  QCOMPARE(f.output_colour(), kMoneyGreen);
  auto* memo = f.control<QPlainTextEdit>("Memo1");
  // The doubled backslash puts a backslash and the letter t into the box, not a tab character. The
  // Engine receives these two characters as its field separator option.
  const QString initial = QStringLiteral("--fs=\\t --key=fname=last_name --header=1 --value=1");
  QCOMPARE(memo->toPlainText(), initial);
  // The cursor stands behind the last character with nothing selected, so typing adds to the
  // proposed options instead of replacing them.
  QCOMPARE(memo->textCursor().position(), initial.size());
  QVERIFY(!memo->textCursor().hasSelection());
  QCOMPARE(f.control<QLineEdit>("edtfile1")->text(), QString());
  QVERIFY(form.exedir().endsWith(QLatin1Char('/')));

  // Places at 96 dpi, captions and hints.
  QCOMPARE(f.control("GroupBox4")->geometry(), QRect(0, 271, 799, 361));
  QCOMPARE(f.control("edtfile2")->geometry(), QRect(57, 53, 694, 21));
  QCOMPARE(f.control("SaveButton")->geometry(), QRect(622, 15, 160, 34));
  QCOMPARE(f.control("Richedit1")->geometry(), QRect(14, 51, 768, 309));
  QCOMPARE(f.control<QPushButton>("file1_and_file2Button")->text(), QStringLiteral("  1\u22C22"));
  QCOMPARE(f.control("ExploreButton")->toolTip(),
           QStringLiteral("Explore the result files directory"));
  QCOMPARE(f.control("SpeedButton2")->toolTip(), QStringLiteral("Choose text file"));
  QVERIFY(f.control<QTextEdit>("Richedit1")->isReadOnly());
  QVERIFY(f.control<QPushButton>("ActionButton")->font().bold());
  QCOMPARE(f.control("Memo1")->font().pointSize(), 12);
  QCOMPARE(f.control("edtfile1")->font().pointSize(), 10);

  f.show();
  QCOMPARE(f.control<QLineEdit>("edtfile1")->text(), form.exedir() + "examples/names1.txt");
  QCOMPARE(f.control<QLineEdit>("edtfile2")->text(), form.exedir() + "examples/names2.txt");
  QVERIFY(!form.keeptempfiles());
  // Keyboard focus can only be checked in an active window, so activation has to succeed before
  // the next line means anything.
  QVERIFY(f.activate());
  QCOMPARE(QApplication::focusWidget(), f.control("Memo1"));
}

void MainWindowTest::controlsStayAnchoredWhenTheWindowGrows() {
  Fixture f;
  f.show();
  // The window grows from 797x640 by 200 in width and 100 in height. GroupBox4 goes from 799x361
  // to 999x461 and Richedit1 from 768x309 to 968x409, while their left and top edges stay where
  // they were.
  f.form->resize(997, 740);
  QCOMPARE(f.control("GroupBox1")->geometry(), QRect(0, 4, 999, 86));
  QCOMPARE(f.control("edtfile1")->geometry(), QRect(57, 26, 894, 21));
  // The button moves with the right edge instead of growing. The field ends at 57 + 894 = 951 and
  // the button begins at 957, so a gap of 6 pixels remains.
  QCOMPARE(f.control("SpeedButton1")->geometry(), QRect(957, 26, 25, 21));
  QCOMPARE(f.control("ActionButton")->geometry(), QRect(57, 15, 160, 34));
  QCOMPARE(f.control("GroupBox4")->geometry(), QRect(0, 271, 999, 461));
  QCOMPARE(f.control("ClearButton")->geometry(), QRect(901, 16, 81, 29));
  QCOMPARE(f.control("lblTreffer")->geometry(), QRect(14, 24, 331, 21));
  QCOMPARE(f.control("Richedit1")->geometry(), QRect(14, 51, 968, 409));
  // Both requested sizes lie below the minimum, so Qt holds the window at 435x300.
  f.form->resize(300, 200);
  QCOMPARE(f.form->size(), QSize(435, 300));
}

void MainWindowTest::cleanRunOnTheExamples() {
  Fixture f;
  f.show();
  // start() returns with the run still under way, so the running label and the disabled fields can
  // be seen here. wait() then takes the run to its end.
  f.start();
  QCOMPARE(f.label(), QStringLiteral("Running morvane ..."));
  QVERIFY(!f.control("edtfile1")->isEnabled());
  QVERIFY(!f.control("Memo1")->isEnabled());
  f.wait();

  QVERIFY2(f.desktop.messages.isEmpty(), qPrintable(f.desktop.messages.join('\n')));
  QVERIFY2(f.output().contains("*** Statistics ***"), qPrintable(f.output()));
  QCOMPARE(f.output_colour(), kMoneyGreen);
  QVERIFY2(kDurationLabel.match(f.label()).hasMatch(), qPrintable(f.label()));
  QCOMPARE(f.bold_lines(), QStringList{"-> Result files:"});
  QVERIFY(f.control("edtfile1")->isEnabled());
  QVERIFY(!f.temp_files_exist());
  QVERIFY(f.desktop.opened.isEmpty());

  // The picture is saved only when this variable names a folder; other runs leave no file behind.
  const QString folder = qEnvironmentVariable("MORVANE_SCREENSHOT_DIR");
  if (!folder.isEmpty()) {
    QDir().mkpath(folder);
    QVERIFY(f.form->grab().save(folder + "/main_window.png"));
  }
}

void MainWindowTest::warningRun() {
  Fixture f;
  f.show();
  // Naming the same file in both fields is what draws the Engine's [SAME FILE] warning. A warning
  // run keeps the duration label of a clean run and differs in colour and bold line.
  f.control<QLineEdit>("edtfile2")->setText(f.path("examples/names1.txt"));
  f.run("--header=1");
  QCOMPARE(f.output_colour(), kYellow);
  QVERIFY2(kDurationLabel.match(f.label()).hasMatch(), qPrintable(f.label()));
  const QStringList bold = f.bold_lines();
  // QCOMPARE leaves the test when it fails, so front() below is never called on an empty list.
  QCOMPARE(bold.size(), 1);
  QVERIFY2(bold.front().startsWith("WARNING: [SAME FILE]"), qPrintable(bold.front()));
}

void MainWindowTest::errorRun() {
  Fixture f;
  f.show();
  f.run("--header=1 --nosuchoption=1");
  QCOMPARE(f.output_colour(), kRed);
  // An error outcome shows the label without a duration.
  QCOMPARE(f.label(), QStringLiteral("Results:"));
  QCOMPARE(f.bold_lines(),
           QStringList{"ERROR: [WRONG USAGE] option not allowed: --nosuchoption=1"});
  QVERIFY(!f.temp_files_exist());
}

void MainWindowTest::refusedRuns_data() {
  QTest::addColumn<bool>("with_engine");
  QTest::addColumn<QString>("file1");
  QTest::addColumn<QString>("file2");
  QTest::addColumn<QString>("message");  // "{dir}" stands for the program folder
  QTest::newRow("engine missing")
      << false << "examples/names1.txt"
      << "examples/names2.txt"
      << "file morvane not found.\nPlease copy it into the directory {dir}";
  QTest::newRow("file 1 missing") << true << "examples/none.txt"
                                  << "examples/names2.txt"
                                  << "file 1 \"{dir}examples/none.txt\" not found";
  // The name must be used exactly as typed. If the trailing blank were trimmed, names1.txt would
  // be found and the run would not be refused.
  QTest::newRow("file 1 with a trailing blank") << true << "examples/names1.txt "
                                                << "examples/names2.txt"
                                                << "file 1 \"{dir}examples/names1.txt \" not found";
  // "examples" exists but is a folder, so this row shows that existence alone is not enough for an
  // input file.
  QTest::newRow("file 2 missing") << true << "examples/names1.txt"
                                  << "examples"
                                  << "file 2 \"{dir}examples\" not found";
}

void MainWindowTest::refusedRuns() {
  QFETCH(bool, with_engine);
  QFETCH(QString, file1);
  QFETCH(QString, file2);
  QFETCH(QString, message);
  Fixture f({}, with_engine);
  f.show();
  // exedir() ends with a path delimiter, so the relative names can be appended directly and
  // "{dir}" in the expected message needs none of its own.
  const QString dir = f.form->exedir();
  f.control<QLineEdit>("edtfile1")->setText(dir + file1);
  f.control<QLineEdit>("edtfile2")->setText(dir + file2);
  f.run();
  // The whole list is compared, so a second message box would fail the test too. The checks after
  // it show that a refused run leaves label, text and colour as they were before the run.
  QCOMPARE(f.desktop.messages, QStringList{message.replace("{dir}", dir)});
  QCOMPARE(f.label(), QStringLiteral("No results yet."));
  QCOMPARE(f.output(), QString());
  QCOMPARE(f.output_colour(), kMoneyGreen);
  QVERIFY(!f.temp_files_exist());
}

// Unknown options make the Engine echo them, so its report shows what it received.
void MainWindowTest::optionsReachTheEngineLiterally_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("received");
  QTest::newRow("ampersand") << "--xyz=a&b"
                             << "--xyz=a&b";
  // A caret is dropped and the character after it kept, so ^& arrives as &. The bar has no caret
  // and arrives unchanged.
  QTest::newRow("escaped ampersand, bar") << "--xyz=a^&b|c"
                                          << "--xyz=a&b|c";
  QTest::newRow("percent") << "--xyz=50%"
                           << "--xyz=50%";
  // Only the doubled sign shrinks: 50%%x becomes 50%x. %PATH% stays as typed and is not replaced
  // by the variable's value.
  QTest::newRow("doubled percent") << "--xyz=50%%x%PATH%"
                                   << "--xyz=50%x%PATH%";
  QTest::newRow("quoted blank") << "--xyz=\"a b\""
                                << "--xyz=a b";
  // With the C++ escapes removed, the typed text is --xyz=\"q\". A backslash before a double quote
  // makes the quote part of the option instead of a delimiter.
  QTest::newRow("literal double quotes") << "--xyz=\\\"q\\\""
                                         << "--xyz=\"q\"";
  // Single quotes do not group words in the options box; all four reach the Engine, including the
  // doubled pair.
  QTest::newRow("single quotes") << "--xyz='it''s'"
                                 << "--xyz='it''s'";
  // ${IFS} would stand for a blank in a shell, so the command can be written without a typed blank
  // that would split the option. The text must arrive unexpanded.
  QTest::newRow("command substitution") << "--xyz=$(touch${IFS}pwned)"
                                        << "--xyz=$(touch${IFS}pwned)";
  // The outer double quotes keep the blanks inside one option and are themselves removed before
  // the Engine gets it.
  QTest::newRow("shell separators in one quoted word")
      << "\"--xyz=a;touch pwned;$(touch pwned)`touch pwned`|touch pwned&&touch pwned\""
      << "--xyz=a;touch pwned;$(touch pwned)`touch pwned`|touch pwned&&touch pwned";
  QTest::newRow("backquotes and redirection") << "--xyz=`touch${IFS}pwned`>pwned"
                                              << "--xyz=`touch${IFS}pwned`>pwned";
}

void MainWindowTest::optionsReachTheEngineLiterally() {
  QFETCH(QString, typed);
  QFETCH(QString, received);
  Fixture f;
  f.show();
  f.run(typed);
  const QString expected = "ERROR: [WRONG USAGE] option not allowed: " + received;
  QVERIFY2(f.output().contains(expected), qPrintable(f.output()));
  // Had a shell acted on the typed text, touch or the redirection would have made this file. It is
  // looked for in the program folder, in the examples folder and in the test's own working folder.
  QVERIFY(!QFileInfo::exists(f.path("pwned")));
  QVERIFY(!QFileInfo::exists(f.path("examples/pwned")));
  QVERIFY(!QFileInfo::exists("pwned"));
}

void MainWindowTest::optionsOnTwoLinesAreJoined() {
  Fixture f;
  f.show();
  // The line break falls inside a word and is removed without a blank in its place, so "--val" and
  // "ue=1" become --value=1. The expected line lists the options in alphabetical order, with
  // --largefiles=300 and --trim=1 added although they were not typed.
  f.run("  --fs=\\t --key=fname=last_name --header=1 --val\nue=1\n");
  QVERIFY2(f.output().contains("Options: --fs=\\t --header=1 --key=fname=last_name"
                               " --largefiles=300 --trim=1 --value=1"),
           qPrintable(f.output()));
  QCOMPARE(f.output_colour(), kMoneyGreen);
}

void MainWindowTest::debugArgumentKeepsTheTempFiles_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<bool>("kept");
  // Only the exact lower-case word as the sole argument keeps the files.
  QTest::newRow("__debug__") << QStringList{"__debug__"} << true;
  QTest::newRow("other case") << QStringList{"__DEBUG__"} << false;
  QTest::newRow("with a second argument") << QStringList{"__debug__", "x"} << false;
}

void MainWindowTest::debugArgumentKeepsTheTempFiles() {
  QFETCH(QStringList, arguments);
  QFETCH(bool, kept);
  Fixture f(arguments);
  f.show();
  QCOMPARE(f.form->keeptempfiles(), kept);
  f.run("--header=1 --fs=^|");
  QVERIFY2(f.output().contains("*** Statistics ***"), qPrintable(f.output()));
  QCOMPARE(f.temp_files_exist(), kept);
  if (!kept) return;
  QFile script(f.path("morvaneGI_execute.sh"));
  QVERIFY(script.open(QIODevice::ReadOnly));
  const QString dir = f.form->exedir();
  // exec makes the Engine take over the shell's process, so its exit status or signal is what the
  // window sees. ./morvane depends on the program folder being the working folder. 2>&1 must
  // follow the file redirection, or error output would not go into the file. The typed ^| has
  // become a quoted bar.
  QCOMPARE(QString::fromUtf8(script.readAll()),
           "exec ./morvane '" + dir + "examples/names1.txt' '" + dir +
               "examples/names2.txt' '--header=1' '--fs=|' >morvaneGI_result.txt 2>&1\n");
  QFile result(f.path("morvaneGI_result.txt"));
  QVERIFY(result.open(QIODevice::ReadOnly));
  // The file is opened without text translation, so the check sees the CR LF line end as it was
  // captured.
  QVERIFY(result.readAll().contains("*** Statistics ***\r\n"));
}

// The enabled state of the ten managed buttons (Action, Help, Load, Save, Clear, Report, 1⋂2,
// 1-2, 2-1, Explore) after each kind of event.
void MainWindowTest::buttonStateTable() {
  const auto set_fields = [](Fixture& f, const QString& file1, const QString& file2) {
    f.control<QLineEdit>("edtfile1")->setText(file1);
    f.control<QLineEdit>("edtfile2")->setText(file2);
  };
  // One case of the table: act brings a fresh window into a state, and expected holds one digit
  // per managed button, 1 for enabled. with_engine defaults to true, so only the row for the
  // missing Engine sets it.
  struct Row {
    const char* after;
    std::function<void(Fixture&)> act;
    const char* expected;
    bool with_engine = true;
  };
  const Row rows[] = {
      {"window created", [](Fixture&) {}, "0111000000"},
      {"window shown (fields proposed)", [](Fixture& f) { f.show(); }, "1111000000"},
      {"fields blank",
       [&](Fixture& f) {
         f.show();
         // A field holding only blanks and tabs counts as empty, so the Action button goes off.
         set_fields(f, " \t", "");
       },
       "0111000000"},
      {"only field 2 named",
       [&](Fixture& f) {
         f.show();
         // One named field is enough to enable the Action button, even though no file "x" was
         // created. Missing files are found out when the run is started.
         set_fields(f, "", "x");
       },
       "1111000000"},
      {"run started",
       [](Fixture& f) {
         f.show();
         f.start();
       },
       "0000000000"},
      {"run refused, Engine missing",
       [](Fixture& f) {
         f.show();
         f.run();
       },
       "1111000000", false},
      {"run refused, file missing",
       [&](Fixture& f) {
         f.show();
         set_fields(f, f.path("examples/names1.txt"), f.path("nothing.txt"));
         f.run();
       },
       "1111000000"},
      {"run with error outcome",
       [](Fixture& f) {
         f.show();
         // After an error only Clear is added to the four buttons that are on before a run; no
         // result file is offered.
         f.run("--nosuchoption=1");
       },
       "1111100000"},
      {"run with clean outcome",
       [](Fixture& f) {
         f.show();
         // The default options ask for no difference report, so the sixth digit stays 0 while the
         // three result buttons and Explore are on.
         f.run();
       },
       "1111101111"},
      {"run with warning outcome, keys in both files only",
       [&](Fixture& f) {
         f.show();
         set_fields(f, f.path("examples/names1.txt"), f.path("examples/names1.txt"));
         // A file compared with itself has no keys that are only in one side, so 1-2 and 2-1 stay
         // off and only 1⋂2 and Explore are added.
         f.run("--header=1");
       },
       "1111101001"},
      {"run with difference report",
       [](Fixture& f) {
         f.show();
         f.run("--fs=\\t --key=fname=last_name --header=1 --difa=1");
       },
       "1111111111"},
      {"file field changed after a run",
       [](Fixture& f) {
         f.show();
         f.run();
         // Changing an input name withdraws the earlier results: Clear, the result buttons and
         // Explore go off again.
         f.control<QLineEdit>("edtfile1")->setText(f.path("examples/names2.txt"));
       },
       "1111000000"},
  };
  for (const Row& row : rows) {
    Fixture f({}, row.with_engine);
    row.act(f);
    // The rows share this one check, so the message has to name the row that failed.
    QVERIFY2(f.button_states() == QLatin1String(row.expected),
             qPrintable(QStringLiteral("after %1: %2, expected %3")
                            .arg(row.after, f.button_states(), row.expected)));
    // The choose-file buttons are never switched off themselves.
    QVERIFY(f.control("SpeedButton1")->testAttribute(Qt::WA_ForceDisabled) == false);
    // The "run started" row gets here with its Engine still working. Waiting lets that run end
    // before the Fixture is destroyed.
    if (f.form->running()) f.wait();
  }
}

void MainWindowTest::keys() {
  Fixture f;
  f.show();
  QVERIFY(f.activate());
  auto* memo = f.control<QPlainTextEdit>("Memo1");
  memo->setFocus();
  // Return and the keypad's Enter are different key codes, and neither may put a line break into
  // the options.
  QTest::keyClick(memo, Qt::Key_Return);
  QTest::keyClick(memo, Qt::Key_Enter);
  QVERIFY(!memo->toPlainText().contains('\n'));

  // The spy has to exist before the key press, or an early runEnded would be missed.
  QSignalSpy ended(f.form.get(), &TForm1::runEnded);
  QTest::keyClick(f.form.get(), Qt::Key_F9);
  QVERIFY(f.form->running());
  QVERIFY(ended.wait(60000));
  QVERIFY2(kDurationLabel.match(f.label()).hasMatch(), qPrintable(f.label()));

  // While the button is off, F9 starts nothing.
  f.control<QLineEdit>("edtfile1")->clear();
  f.control<QLineEdit>("edtfile2")->clear();
  QTest::keyClick(f.form.get(), Qt::Key_F9);
  QVERIFY(!f.form->running());
  // A refused run also emits runEnded, so running() alone would not show that F9 did nothing. A
  // second count here would mean a run had been attempted.
  QCOMPARE(ended.count(), 1);
}

// After a run has made its "-> Result files:" line bold, the next text is still loaded plain.
void MainWindowTest::onlyTheMarkedLineOfEachRunIsBold() {
  Fixture f;
  f.show();
  f.run();
  QCOMPARE(f.bold_lines(), QStringList{"-> Result files:"});
  f.run();
  QCOMPARE(f.bold_lines(), QStringList{"-> Result files:"});
  QVERIFY2(f.output().contains("*** Statistics ***"), qPrintable(f.output()));
  f.run("--header=1 --nosuchoption=1");
  QCOMPARE(f.bold_lines(),
           QStringList{"ERROR: [WRONG USAGE] option not allowed: --nosuchoption=1"});
  // A clean run after an error run shows that the bold error line does not carry over either.
  f.run("--fs=\\t --key=fname=last_name --header=1 --value=1");
  QCOMPARE(f.bold_lines(), QStringList{"-> Result files:"});
  // A batch file loaded after a run is shown plain too.
  load_batch_line(f, "morvane a.txt b.txt --header=1");
  QVERIFY2(f.output().startsWith("Batch file to load:"), qPrintable(f.output()));
  QCOMPARE(f.bold_lines(), QStringList{});
}

// Runs in which the Engine could not be run, was ended, or ended without its report: red, a
// label that says what happened, the captured text as it is, and no result buttons of the
// earlier run. A stand-in takes the Engine's place ("" keeps the real one).
void MainWindowTest::runsThatAreNotTheEnginesReport_data() {
  QTest::addColumn<QByteArray>("stand_in");
  QTest::addColumn<bool>("executable");
  QTest::addColumn<QByteArray>("batch_line");  // loaded before the run; "" keeps the options
  QTest::addColumn<QString>("label");          // "" for the duration label of a judged run
  QTest::addColumn<QString>("output");         // what the output box holds, or "~" + a part of it
  QTest::addColumn<QString>("buttons");
  QTest::newRow("Engine without permission to run")
      << QByteArray("#!/bin/sh\necho never\n") << false << QByteArray()
      << "morvane could not be run"
      << "~./morvane: Permission denied"
      << "1111100000";
  QTest::newRow("argument list too long for the system")
      << QByteArray() << true
      << "morvane {dir}examples/names1.txt {dir}examples/names2.txt --xyz=" +
             QByteArray(200000, 'x')
      << "morvane could not be run"
      << "~./morvane: Argument list too long"
      << "1111100000";
  QTest::newRow("ended by a signal") << QByteArray("#!/bin/sh\necho 'ARGV[1]=x'\nkill -KILL $$\n")
                                     << true << QByteArray() << "morvane ended by signal 9"
                                     << "ARGV[1]=x\n"
                                     << "1111100000";
  // Status 3 settles the outcome before the markers are looked at: the warning in the text neither
  // turns the box yellow nor becomes bold.
  QTest::newRow("exit status 3, a warning in the text")
      << QByteArray("#!/bin/sh\necho 'WARNING: [LOGIC] x'\nexit 3\n") << true << QByteArray()
      << "morvane ended with exit status 3"
      << "WARNING: [LOGIC] x\n"
      << "1111100000";
  QTest::newRow("status 2 without a report")
      << QByteArray("#!/bin/sh\necho partial\nexit 2\n") << true << QByteArray()
      << "morvane ended without its report"
      << "partial\n"
      << "1111100000";
  // The result list marker alone does not make a report; with status 1 and no summary the run is
  // still shown as failed.
  QTest::newRow("status 1 with a result list but no summary")
      << QByteArray("#!/bin/sh\necho '-> Result files:'\nexit 1\n") << true << QByteArray()
      << "morvane ended without its report"
      << "-> Result files:\n"
      << "1111100000";
  // The Engine's own texts that end with 0 and print no summary are judged by their markers.
  QTest::newRow("help text of the real Engine")
      << QByteArray() << true
      << QByteArray("morvane {dir}examples/names1.txt {dir}examples/names2.txt --help") << ""
      << "~USAGE: morvane <file1> <file2> [options]"
      << "1111101111";
}

void MainWindowTest::runsThatAreNotTheEnginesReport() {
  QFETCH(QByteArray, stand_in);
  QFETCH(bool, executable);
  QFETCH(QByteArray, batch_line);
  QFETCH(QString, label);
  QFETCH(QString, output);
  QFETCH(QString, buttons);
  Fixture f;
  f.show();
  f.run();  // an earlier run leaves its result files
  // Confirms that the result buttons are on before the second run, so finding them off later shows
  // that the failed run withdrew them.
  QCOMPARE(f.button_states(), QStringLiteral("1111101111"));
  if (!stand_in.isEmpty()) put_stand_in_engine(f, stand_in, executable);
  if (!batch_line.isEmpty()) {
    // The program folder is known only at run time, so "{dir}" from the table is filled in here,
    // in the fetched copy.
    load_batch_line(f, batch_line.replace("{dir}", f.form->exedir().toUtf8()));
    QVERIFY2(f.desktop.messages.isEmpty(), qPrintable(f.desktop.messages.join('\n')));
  }
  f.run();

  QVERIFY2(f.desktop.messages.isEmpty(), qPrintable(f.desktop.messages.join('\n')));
  if (output.startsWith('~')) {
    // mid(1) drops the "~" that marks a partial match. It is used where the text around the
    // expected part is not fixed by the table.
    QVERIFY2(f.output().contains(output.mid(1)), qPrintable(f.output()));
  } else {
    QCOMPARE(f.output(), output);
  }
  QCOMPARE(f.button_states(), buttons);
  QVERIFY(!f.temp_files_exist());
  if (label.isEmpty()) {
    QVERIFY2(kDurationLabel.match(f.label()).hasMatch(), qPrintable(f.label()));
    QCOMPARE(f.output_colour(), kMoneyGreen);
    return;
  }
  QCOMPARE(f.label(), label);
  QCOMPARE(f.output_colour(), kRed);
  // No line may be bold even when the text holds a marker, as in the rows that print a warning or
  // "-> Result files:".
  QCOMPARE(f.bold_lines(), QStringList{});
  const QString screenshots = qEnvironmentVariable("MORVANE_SCREENSHOT_DIR");
  if (!screenshots.isEmpty() && label.contains("signal")) {
    QDir().mkpath(screenshots);
    QVERIFY(f.form->grab().save(screenshots + "/engine_ended_by_signal.png"));
  }
}

void MainWindowTest::resultTextThatCannotBeRead() {
  Fixture f;
  f.show();
  // The stand-in leaves a folder where the window reads the captured text.
  put_stand_in_engine(f, "#!/bin/sh\nrm -f morvaneGI_result.txt\nmkdir morvaneGI_result.txt\n");
  f.run();
  QCOMPARE(f.desktop.messages, QStringList{"file morvaneGI_result.txt could not be loaded!"});
  QCOMPARE(f.label(), QStringLiteral("morvaneGI_result.txt could not be read"));
  // In this case the managed buttons stay off as they were during the run, unlike the failed runs
  // above, which end with "1111100000". running() is false all the same.
  QCOMPARE(f.button_states(), QStringLiteral("0000000000"));
  QVERIFY(!f.form->running());
}

// A long run (a chunk file for every record) closed while the Engine writes its chunk files:
// the window closes once the Engine has ended, and the Engine removed its files.
void MainWindowTest::closingTheWindowEndsTheEngine() {
  Fixture f;
  f.show();
  const QString dir = f.form->exedir();
  QByteArray lines1;
  QByteArray lines2;
  for (int i = 0; i < 20000; ++i) {
    // 7 and 11 share no factor with 100003 and i stays below it, so the 20000 keys within each
    // file are distinct. They are not in rising order: i = 14286 gives k100002 and i = 14287 gives
    // 100009 - 100003, so k6.
    lines1 += "k" + QByteArray::number(i * 7 % 100003) + "\tv\n";
    lines2 += "k" + QByteArray::number(i * 11 % 100003) + "\tv\n";
  }
  write_file(dir + "big1.txt", lines1);
  write_file(dir + "big2.txt", lines2);
  f.control<QLineEdit>("edtfile1")->setText(dir + "big1.txt");
  f.control<QLineEdit>("edtfile2")->setText(dir + "big2.txt");
  f.control<QPlainTextEdit>("Memo1")->setPlainText("--fs=\\t --value=1 --largefiles=1b");
  f.start();
  // Waits until the first chunk file exists, so that the close comes in the middle of the Engine's
  // work. Closing earlier could find no files for the Engine to remove.
  QTRY_VERIFY_WITH_TIMEOUT(!QDir(dir).entryList({"$*$"}, QDir::Files).isEmpty(), 60000);
  // The process number must be taken while the Engine runs, as it is needed after the close. One
  // process is expected because the script's shell is replaced by the Engine through exec.
  const QStringList engine = processes_working_in(dir);
  QCOMPARE(engine.size(), 1);
  QVERIFY(f.form->running());

  QVERIFY(f.form->close());
  QVERIFY(!f.form->running());
  // Checked straight after close() without waiting, so the Engine must already be gone when
  // close() returns.
  QCOMPARE(processes_working_in(dir), QStringList{});
  // An ended process keeps its /proc entry until its parent has collected its exit status, so the
  // missing entry shows that the window did this as well.
  QVERIFY(!QFileInfo::exists("/proc/" + engine.front()));  // ended and reaped
  QCOMPARE(result_and_temporary_files(dir), QStringList{});
  QVERIFY(!f.temp_files_exist());
}

}  // namespace morvane

// Creates the QApplication that widgets need and runs the slots of the class. The .moc include
// that follows is required because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(morvane::MainWindowTest)
#include "morvaneGIunit_test.moc"
