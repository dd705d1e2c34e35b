// What the window tests share: a recording fake of the desktop (message boxes, opened files,
// file dialogs answered from a script) and a program folder with the real Engine and the
// examples, in which the window runs.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <deque>
#include <memory>

#include "gui/desktop_services.h"
#include "gui/morvaneGIunit.h"
#include "gui/platform.h"

namespace morvane {

class RecordingDesktop : public DesktopServices {
 public:
  bool open_path(const QString& path) override {
    opened << path;
    return opens;
  }
  bool open_with(QWidget*, const QString& path) override {
    opened << QStringLiteral("with: ") + path;
    return opens;
  }
  void show_message(QWidget*, const QString& text) override { messages << text; }
  void show_warning(QWidget*, const QString& title, const QString& text) override {
    messages << QStringLiteral("warning ") + title + QStringLiteral(": ") + text;
  }
  // Answers with the next scripted choice; a dialog nobody scripted is cancelled.
  FileChoice choose_file(QWidget*, const FileDialogRequest& request) override {
    dialogs.push_back(request);
    if (choices.empty()) return {};
    const FileChoice choice = choices.front();
    choices.pop_front();
    return choice;
  }
  void choose(const QString& path) { choices.push_back({FileChoice::kChosen, path}); }

  bool opens = true;  // whether opening a file or folder succeeds
  QStringList opened;
  QStringList messages;
  std::deque<FileChoice> choices;
  std::vector<FileDialogRequest> dialogs;
};

inline const QColor kMoneyGreen(192, 220, 192);
inline const QColor kYellow(255, 255, 0);
inline const QColor kRed(255, 0, 0);
inline const char* const kManagedButtons[] = {"ActionButton",
                                              "HelpButton",
                                              "LoadButton",
                                              "SaveButton",
                                              "ClearButton",
                                              "OpenButton",
                                              "file1_and_file2Button",
                                              "only_in_file1Button",
                                              "only_in_file2Button",
                                              "ExploreButton"};

// A program folder holding a copy of the built Engine (unless told otherwise) and the examples,
// and the window that runs there.
class Fixture {
 public:
  explicit Fixture(const QStringList& arguments = {}, bool with_engine = true) {
    QDir folder(dir_.path());
    folder.mkdir(QStringLiteral("examples"));
    for (const char* name : {"names1.txt", "names2.txt"}) {
      QFile::copy(QStringLiteral(MORVANE_EXAMPLES_DIR "/") + name,
                  folder.filePath(QStringLiteral("examples/") + name));
    }
    if (with_engine) {
      QFile::copy(qEnvironmentVariable("MORVANE_ENGINE"), path(engine_file_name()));
    }
    form = std::make_unique<TForm1>(dir_.path(), arguments, desktop);
  }

  QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }

  template <typename T = QWidget>
  T* control(const char* name) const {
    T* widget = form->findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr) qFatal("no control %s", name);
    return widget;
  }

  void show() {
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) qFatal("window not shown");
  }
  // Without a window manager nothing activates a shown window by itself.
  bool activate() {
    form->activateWindow();
    return QTest::qWaitForWindowActive(form.get());
  }

  // Presses Action! and waits for the run to end.
  void run(const QString& options) {
    control<QPlainTextEdit>("Memo1")->setPlainText(options);
    run();
  }
  void run() {
    start();
    wait();
  }
  void start() {
    ended_ = std::make_unique<QSignalSpy>(form.get(), &TForm1::runEnded);
    QTest::mouseClick(control<QPushButton>("ActionButton"), Qt::LeftButton);
  }
  void wait() {
    if (ended_->count() == 0 && !ended_->wait(60000)) qFatal("the run did not end");
  }

  // "1" or "0" for each managed button in its fixed order.
  QString button_states() const {
    QString states;
    for (const char* name : kManagedButtons) {
      states += control<QPushButton>(name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    }
    return states;
  }

  QString output() const { return control<QTextEdit>("Richedit1")->toPlainText(); }
  QColor output_colour() const {
    return control<QTextEdit>("Richedit1")->palette().color(QPalette::Base);
  }
  QString label() const { return control<QLabel>("lblTreffer")->text(); }

  // The output lines shown bold.
  QStringList bold_lines() const {
    QStringList lines;
    QTextDocument* document = control<QTextEdit>("Richedit1")->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
      QTextCursor cursor(block);
      cursor.movePosition(QTextCursor::NextCharacter);
      if (!block.text().isEmpty() && cursor.charFormat().fontWeight() == QFont::Bold) {
        lines << block.text();
      }
    }
    return lines;
  }

  bool temp_files_exist() const {
    return QFileInfo::exists(path(run_script_name())) ||
           QFileInfo::exists(path(QStringLiteral("morvaneGI_result.txt")));
  }

  RecordingDesktop desktop;
  std::unique_ptr<TForm1> form;

 private:
  QTemporaryDir dir_;
  std::unique_ptr<QSignalSpy> ended_;
};

}  // namespace morvane
