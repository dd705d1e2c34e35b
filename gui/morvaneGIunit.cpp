/*
 * Builds a window that takes two file paths and a line of options, runs an external engine on them
 * through a generated script, and shows the captured output coloured by outcome. A run passes from
 * ActionButtonActionExecute through the asynchronous process_ to engine_finished and show_report;
 * a run that can't begin leaves through refuse_run. From the creation of process_ until
 * engine_finished the pointer is set, and closeEvent and the destructor use it to tell whether
 * something must be ended. The script and the result file sit in exedir_, so stale copies are
 * removed before a new script is written.
 */
#include "gui/morvaneGIunit.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

#include "gui/platform.h"
#include "gui/run_line.h"

namespace morvane {

namespace {

// Looked up in exedir_: show_report reads it after a run, and remove_temp_files deletes it
// together with the script.
const QString kResultText = QStringLiteral("morvaneGI_result.txt");
const QColor kMoneyGreen(192, 220, 192);
const QColor kWarningYellow(255, 255, 0);
const QColor kErrorRed(255, 0, 0);
constexpr int kAll = kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom;
constexpr int kStretchRight = kAnchorLeft | kAnchorTop | kAnchorRight;
constexpr int kKeepRight = kAnchorTop | kAnchorRight;
constexpr int kKeepLeft = kAnchorLeft | kAnchorTop;
// The size at which the top-level groups are laid out, and the reference passed to
// anchors_.place() for them. GroupBox4, for example, ends at 271 + 361 = 632, which leaves 8
// pixels below it at the design height of 640.
const QSize kClientSize(797, 640);

// The platform's sans-serif font at `points`.
QFont sans_font(int points, bool bold = false) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(points);
  font.setBold(bold);
  return font;
}

// The parent owns the new widget, so callers keep plain pointers and don't delete them. The object
// name makes the widget findable through QObject::findChild.
template <typename Widget>
Widget* make(QWidget* parent, const char* name) {
  auto* widget = new Widget(parent);
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QGroupBox* make_group(QWidget* parent, const char* name, const char* title) {
  auto* box = make<QGroupBox>(parent, name);
  box->setTitle(QString::fromUtf8(title));
  box->setFont(sans_font(8));
  return box;
}

// A push button with a bold caption, its hint as tooltip and a standard picture right of the
// caption.
QPushButton* make_button(QWidget* parent, const char* name, const char* caption, const char* hint,
                         QStyle::StandardPixmap picture) {
  auto* button = make<QPushButton>(parent, name);
  button->setText(QString::fromUtf8(caption));
  button->setToolTip(QString::fromUtf8(hint));
  button->setFont(sans_font(8, true));
  button->setIcon(parent->style()->standardIcon(picture));
  button->setLayoutDirection(Qt::RightToLeft);  // the picture goes right of the caption
  return button;
}

// False for an empty path, a missing file and a directory, so one test covers these cases.
bool is_file(const QString& path) { return QFileInfo(path).isFile(); }

}  // namespace

// The order matters: FormCreate uses Memo1 and managed_buttons_, which build_controls fills, and
// paths are later built by appending a bare file name to exedir_.
TForm1::TForm1(const QString& program_folder, const QStringList& arguments,
               DesktopServices& desktop, QWidget* parent)
    : QWidget(parent), arguments_(arguments), desktop_(desktop) {
  setObjectName(QStringLiteral("Form1"));
  build_controls();
  exedir_ = QDir(program_folder).absolutePath();
  // absolutePath() drops a trailing slash except at the root, so "/opt/tool" becomes "/opt/tool/"
  // while "/" stays as it is.
  if (!exedir_.endsWith(QLatin1Char('/'))) exedir_ += QLatin1Char('/');
  FormCreate();
}

// Reached with a live process_ when the window is destroyed without having been closed first. The
// process is deleted here, while this object's members still exist, and not later by the QWidget
// destructor as an ordinary child. Disconnecting first keeps engine_finished from running on a
// half-destroyed window.
TForm1::~TForm1() {
  if (process_ != nullptr) {
    // The process dies with the window; its end is no longer reported.
    process_->disconnect(this);
    delete process_;
  }
}

// Creates the controls at their design positions and connects their signals. Every place() call
// gets the parent's design size next to the control's rectangle, so the two must be changed
// together. The file fields stay empty here; filling them emits textChanged, whose handler needs
// managed_buttons_, set near the end of this method.
void TForm1::build_controls() {
  setWindowTitle(QStringLiteral("morvane command line tool GUI"));
  setFont(sans_font(8));
  resize(kClientSize);
  setMinimumSize(435, 300);

  GroupBox1 = make_group(this, "GroupBox1", " Files section");
  anchors_.place(GroupBox1, {0, 4, 799, 86}, kStretchRight, kClientSize);
  Label1 = make<QLabel>(GroupBox1, "Label1");
  Label2 = make<QLabel>(GroupBox1, "Label2");
  edtfile1 = make<QLineEdit>(GroupBox1, "edtfile1");
  edtfile2 = make<QLineEdit>(GroupBox1, "edtfile2");
  SpeedButton1 = make<QToolButton>(GroupBox1, "SpeedButton1");
  SpeedButton2 = make<QToolButton>(GroupBox1, "SpeedButton2");
  const QSize files_design(799, 86);
  int row = 0;
  for (QLabel* label : {Label1, Label2}) {
    label->setText(row == 0 ? QStringLiteral("  file 1") : QStringLiteral("  file 2"));
    label->setFont(sans_font(8, true));
    // The label must take its natural size for the bold font first, because width() and height()
    // go into the rectangle below.
    label->adjustSize();
    anchors_.place(label, {7, row == 0 ? 31 : 50, label->width(), label->height()}, kKeepLeft,
                   files_design);
    ++row;
  }
  row = 0;
  for (QLineEdit* field : {edtfile1, edtfile2}) {
    field->setFont(sans_font(10));
    field->setAcceptDrops(false);  // files dropped on a field are the window's to handle
    anchors_.place(field, {57, row == 0 ? 26 : 53, 694, 21}, kStretchRight, files_design);
    connect(field, &QLineEdit::textChanged, this, &TForm1::edtfileChange);
    ++row;
  }
  row = 0;
  for (QToolButton* button : {SpeedButton1, SpeedButton2}) {
    button->setToolTip(QStringLiteral("Choose text file"));
    button->setAutoRaise(true);
    button->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    anchors_.place(button, {757, row == 0 ? 26 : 53, 25, 21}, kKeepRight, files_design);
    ++row;
  }
  connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
  connect(SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);

  GroupBox2 = make_group(this, "GroupBox2", "  Options section");
  anchors_.place(GroupBox2, {0, 96, 799, 105}, kStretchRight, kClientSize);
  Memo1 = make<QPlainTextEdit>(GroupBox2, "Memo1");
  Memo1->setFont(sans_font(12));
  Memo1->setTabChangesFocus(true);
  // Two filters are needed: key presses arrive at the text box itself, but drag events arrive at
  // its viewport.
  Memo1->installEventFilter(this);
  Memo1->viewport()->installEventFilter(this);
  // The doubled backslash puts a literal backslash and "t" into the box, not a tab character.
  Memo1->setPlainText(QStringLiteral("--fs=\\t --key=fname=last_name --header=1 --value=1"));
  anchors_.place(Memo1, {14, 21, 768, 81}, kStretchRight, {799, 105});

  GroupBox3 = make_group(this, "GroupBox3", " Action section");
  anchors_.place(GroupBox3, {0, 204, 799, 61}, kStretchRight, kClientSize);
  ActionButton =
      make_button(GroupBox3, "ActionButton", "Action!", "Start morvane", QStyle::SP_MediaPlay);
  HelpButton =
      make_button(GroupBox3, "HelpButton", "Help", "Open help file", QStyle::SP_DialogHelpButton);
  LoadButton =
      make_button(GroupBox3, "LoadButton", "Load", "Load batch file", QStyle::SP_DialogOpenButton);
  SaveButton =
      make_button(GroupBox3, "SaveButton", "Save", "Save batch file", QStyle::SP_DialogSaveButton);
  const int action_left[] = {57, 246, 433, 622};
  int column = 0;
  // The array of left edges runs parallel to this list of buttons, so adding or moving a button
  // means changing both.
  for (QPushButton* button : {ActionButton, HelpButton, LoadButton, SaveButton}) {
    anchors_.place(button, {action_left[column++], 15, 160, 34}, kKeepLeft, {799, 61});
  }

  GroupBox4 = make_group(this, "GroupBox4", " Output section");
  anchors_.place(GroupBox4, {0, 271, 799, 361}, kAll, kClientSize);
  const QSize output_design(799, 361);
  lblTreffer = make<QLabel>(GroupBox4, "lblTreffer");
  lblTreffer->setFont(sans_font(10, true));
  lblTreffer->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QPalette label_palette = lblTreffer->palette();
  label_palette.setColor(QPalette::WindowText, kErrorRed);
  lblTreffer->setPalette(label_palette);
  anchors_.place(lblTreffer, {14, 24, 331, 21}, kKeepLeft, output_design);
  file1_and_file2Button = make_button(GroupBox4, "file1_and_file2Button", "  1\u22C22",
                                      "Open file1_and_file2.txt", QStyle::SP_FileIcon);
  only_in_file1Button = make_button(GroupBox4, "only_in_file1Button", "  1-2",
                                    "Open only_in_file1.txt", QStyle::SP_FileIcon);
  only_in_file2Button = make_button(GroupBox4, "only_in_file2Button", "  2-1",
                                    "Open only_in_file2.txt", QStyle::SP_FileIcon);
  ExploreButton = make_button(GroupBox4, "ExploreButton", "Explore",
                              "Explore the result files directory", QStyle::SP_DirOpenIcon);
  OpenButton = make_button(GroupBox4, "OpenButton", "Report", "Open differences_fields.txt",
                           QStyle::SP_FileDialogDetailedView);
  ClearButton = make_button(GroupBox4, "ClearButton", "Clear", "Clear the results text",
                            QStyle::SP_DialogResetButton);
  const int result_left[] = {246, 333, 420, 527, 614, 701};
  column = 0;
  for (QPushButton* button : {file1_and_file2Button, only_in_file1Button, only_in_file2Button,
                              ExploreButton, OpenButton, ClearButton}) {
    anchors_.place(button, {result_left[column++], 16, 81, 29}, kKeepRight, output_design);
  }
  Richedit1 = make<QTextEdit>(GroupBox4, "Richedit1");
  Richedit1->setReadOnly(true);
  Richedit1->setAcceptRichText(false);
  Richedit1->setLineWrapMode(QTextEdit::WidgetWidth);
  // A permanent scroll bar keeps the wrapping width the same whether the text is short or long.
  Richedit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Richedit1->setFont(sans_font(10));
  // With this policy a right click emits customContextMenuRequested and the built-in edit menu
  // stays away.
  Richedit1->setContextMenuPolicy(Qt::CustomContextMenu);
  anchors_.place(Richedit1, {14, 51, 768, 309}, kAll, output_design);

  PopupMenu1 = make<QMenu>(this, "PopupMenu1");
  Open1 = PopupMenu1->addAction(QStringLiteral("Open"));
  Open1->setObjectName(QStringLiteral("Open1"));
  OpenWith1 = PopupMenu1->addAction(QStringLiteral("Open with..."));
  OpenWith1->setObjectName(QStringLiteral("OpenWith1"));

  auto* ActionList1 = make<QObject>(this, "ActionList1");
  ActionButtonAction = new QAction(QStringLiteral("Action!"), ActionList1);
  ActionButtonAction->setObjectName(QStringLiteral("ActionButtonAction"));
  ActionButtonAction->setToolTip(QStringLiteral("Start morvane"));
  ActionButtonAction->setShortcut(QKeySequence(Qt::Key_F9));
  ActionButtonAction->setShortcutContext(Qt::WindowShortcut);
  // A shortcut works only for an action attached to a widget; without this line F9 would do
  // nothing, since ActionList1 is a plain QObject.
  addAction(ActionButtonAction);

  // The order is a contract with set_buttons: Action, Help, Load, Save, Clear, Report, the three
  // result files, Explore. The boolean lists passed to it in this class are matched by position,
  // so reordering here silently switches the wrong buttons.
  managed_buttons_ = {ActionButton,
                      HelpButton,
                      LoadButton,
                      SaveButton,
                      ClearButton,
                      OpenButton,
                      file1_and_file2Button,
                      only_in_file1Button,
                      only_in_file2Button,
                      ExploreButton};

  // The click is routed through the action, so the button and F9 share one path into
  // ActionButtonActionExecute.
  connect(ActionButton, &QPushButton::clicked, ActionButtonAction, &QAction::trigger);
  connect(ActionButtonAction, &QAction::triggered, this, &TForm1::ActionButtonActionExecute);
  connect(HelpButton, &QPushButton::clicked, this, &TForm1::HelpButtonClick);
  connect(LoadButton, &QPushButton::clicked, this, &TForm1::LoadButtonClick);
  connect(SaveButton, &QPushButton::clicked, this, &TForm1::SaveButtonClick);
  connect(ClearButton, &QPushButton::clicked, this, &TForm1::ClearButtonClick);
  connect(OpenButton, &QPushButton::clicked, this, &TForm1::OpenButtonClick);
  connect(ExploreButton, &QPushButton::clicked, this, &TForm1::ExploreButtonClick);
  connect(file1_and_file2Button, &QPushButton::clicked, this, &TForm1::file1_and_file2ButtonClick);
  connect(only_in_file1Button, &QPushButton::clicked, this, &TForm1::only_in_file1ButtonClick);
  connect(only_in_file2Button, &QPushButton::clicked, this, &TForm1::only_in_file2ButtonClick);
  connect(Richedit1, &QTextEdit::customContextMenuRequested, this, &TForm1::Richedit1ContextPopup);
  connect(Open1, &QAction::triggered, this, &TForm1::Open1Click);
  connect(OpenWith1, &QAction::triggered, this, &TForm1::OpenWith1Click);
}

void TForm1::FormCreate() {
  // Files dropped from the desktop arrive at the window (file_actions.cpp).
  setAcceptDrops(true);
  // The options box takes the focus when the window first becomes active.
  Memo1->setFocus();
  // Action starts off because both file fields are still empty; filling them in FormActivate turns
  // it on through edtfileChange.
  set_buttons({false, true, true, true, false, false, false, false, false, false});
  reset_output();
  Memo1->setPlainText(trim_control(Memo1->toPlainText()));
  Memo1->moveCursor(QTextCursor::End);
  if (QScreen* screen = this->screen()) {
    // Aligns the window's centre with that of the usable screen area. On an area of 1920 by 1080
    // at the origin the centres are (959, 539) and (398, 319), so the window moves to (561, 220).
    move(screen->availableGeometry().center() - rect().center());
  }
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Message boxes and file dialogs are windows of their own here, so activation comes back after
  // each of them; the fields are proposed once, when the window is first shown.
  if (!activated_) {
    // Set before the call, so the defaults are filled in once and a later show keeps what the user
    // typed.
    activated_ = true;
    FormActivate();
  }
}

// Each setText that changes a field runs edtfileChange, which enables the Action button. The
// proposed files are not checked here; a missing one is reported when a run is started.
void TForm1::FormActivate() {
  edtfile1->setText(exedir_ + QStringLiteral("examples/names1.txt"));
  edtfile2->setText(exedir_ + QStringLiteral("examples/names2.txt"));
  batchfiletoload.clear();
  // True just when "__debug__" is the sole argument after the program name; with a second argument
  // beside it, the temporary files are deleted as usual.
  keeptempfiles_ = arguments_.size() == 1 && arguments_.front() == QStringLiteral("__debug__");
}

// Lays the anchored controls out again for the new window size; the base class handles the event
// first.
void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  anchors_.apply();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (process_ != nullptr) {
    // Closing the window ends the Engine; its half-written output is of no use.
    process_->disconnect(this);
    process_->kill();
    // The files are removed after the process has had time to end, since a running process may
    // still hold them open. The wait blocks the window, for up to 30 seconds by Qt's default.
    process_->waitForFinished();
    delete process_;
    // Tells the destructor that nothing is left to end.
    process_ = nullptr;
    if (!keeptempfiles_) remove_temp_files();
  }
  QWidget::closeEvent(event);
}

// Returning true swallows an event before the watched widget sees it; whatever isn't handled here
// goes on to the base class.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Memo1 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // The options are one command line: Enter never breaks it.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
  }
  // The viewport is recognised by its parent being Memo1. Drags that carry no URLs, such as
  // selected text, pass through and keep their normal handling.
  if (event->type() == QEvent::DragEnter && watched->parent() == Memo1 &&
      static_cast<QDragEnterEvent*>(event)->mimeData()->hasUrls()) {
    // A file dropped on the options box is not taken in, not even as text.
    event->ignore();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// states[i] belongs to managed_buttons_[i]. Buttons are switched as one set, so a caller has to
// give the state of all of them, not just of those that change.
void TForm1::set_buttons(const ButtonStates& states) {
  for (int i = 0; i < kManagedButtons; ++i) managed_buttons_[i]->setEnabled(states[i]);
}

void TForm1::set_output_colour(const QColor& colour) {
  // Works on a copy of the current palette so that the other colours survive; Base is the
  // background of a text area.
  QPalette palette = Richedit1->palette();
  palette.setColor(QPalette::Base, colour);
  Richedit1->setPalette(palette);
}

void TForm1::reset_output() {
  lblTreffer->setText(QStringLiteral("No results yet."));
  Richedit1->clear();
  // Green doubles as the colour of a clean run: show_report changes the background just for a
  // warning or an error.
  set_output_colour(kMoneyGreen);
}

// One named file is enough to enable Action: with "a.txt" in the first field and blanks in the
// second, the button is on, and the run is then refused because file 2 isn't found. The buttons
// for results go off, as those results belong to the earlier input.
void TForm1::edtfileChange() {
  const bool named =
      !trim_control(edtfile1->text()).isEmpty() || !trim_control(edtfile2->text()).isEmpty();
  set_buttons({named, true, true, true, false, false, false, false, false, false});
}

// The common exit for a run that fails its checks before process_ exists. The first four buttons
// come back on so the user can correct the input and retry, and runEnded is emitted as it is after
// a real run, so a listener isn't left waiting.
void TForm1::refuse_run(const QString& message) {
  desktop_.show_message(this, message);
  set_buttons({true, true, true, true, false, false, false, false, false, false});
  emit runEnded();
}

// A missing file is no problem: QFile::remove just returns false, which is ignored.
void TForm1::remove_temp_files() {
  QFile::remove(exedir_ + run_script_name());
  QFile::remove(exedir_ + kResultText);
}

void TForm1::ActionButtonActionExecute() {
  // F9 does nothing while the button is off, and nothing starts a second run.
  if (running() || !ActionButton->isEnabled()) return;
  // An empty list means false for every button, so the window offers no action until refuse_run or
  // show_report switches them back on.
  set_buttons({});
  reset_output();
  runoutcome = kOutcomeClean;

  if (!is_file(exedir_ + engine_file_name())) {
    refuse_run(QStringLiteral("file ") + engine_file_name() +
               QStringLiteral(" not found.\nPlease copy it into the directory ") + exedir_);
    return;
  }
  // Without this, a run that writes no output would show the result file of the run before it as
  // its own.
  remove_temp_files();
  const QString file1 = edtfile1->text();
  const QString file2 = edtfile2->text();
  if (!is_file(file1)) {
    refuse_run(QStringLiteral("file 1 \"") + file1 + QStringLiteral("\" not found"));
    return;
  }
  if (!is_file(file2)) {
    refuse_run(QStringLiteral("file 2 \"") + file2 + QStringLiteral("\" not found"));
    return;
  }
  // Started ahead of the script, so the reported duration includes writing it and starting the
  // process.
  run_clock_.start();

  QFile script(exedir_ + run_script_name());
  const QByteArray script_text = run_script_text(file1, file2, Memo1->toPlainText());
  // write() returns the number of bytes taken, or -1 on failure, so a short write counts as
  // failure too. flush() forces buffered data out here, where an error such as a full disk can
  // still stop the run.
  if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      script.write(script_text) != script_text.size() || !script.flush()) {
    refuse_run(QStringLiteral("file ") + run_script_name() +
               QStringLiteral(" could not be written!"));
    return;
  }
  // The script has to be complete and closed before another process reads it.
  script.close();

  lblTreffer->setText(QStringLiteral("Running ") + engine_file_name() + QStringLiteral(" ..."));
  // Locks the inputs while the engine runs. An edit in a file field would call edtfileChange,
  // which would turn the Action button back on in the middle of the run.
  GroupBox1->setEnabled(false);
  GroupBox2->setEnabled(false);
  process_ = new QProcess(this);
  prepare_run_script(*process_, exedir_);
  connect(process_, &QProcess::finished, this, &TForm1::engine_finished);
  // When the process can't be started, Qt emits no finished signal, so this handler calls
  // engine_finished itself; otherwise the groups would stay disabled and process_ would stay set.
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;  // a crash still ends in finished()
    desktop_.show_message(this, QStringLiteral("error while starting DOS command!"));
    engine_finished();
  });
  // Both handlers are connected by now because a failure can be signalled from inside start(). In
  // that case process_ may already be null on return, so nothing after this call should use it.
  process_->start();
}

// Ends a run, whether the process finished or failed to start. The null check and the disconnect
// make sure the clean-up happens once per process.
void TForm1::engine_finished() {
  if (process_ == nullptr) return;
  process_->disconnect(this);
  // The deletion is deferred because this method runs inside a signal of that same process; a
  // direct delete would destroy the sender while it is still emitting.
  process_->deleteLater();
  process_ = nullptr;
  GroupBox1->setEnabled(true);
  GroupBox2->setEnabled(true);
  show_report();
  emit runEnded();
}

// Turns the result file into text, colour, caption and button states. If the file doesn't exist,
// as after a failed start, the text box keeps the empty content left by reset_output and that is
// what gets scanned.
void TForm1::show_report() {
  const QString result_path = exedir_ + kResultText;
  if (QFileInfo::exists(result_path)) {
    QFile result(result_path);
    if (!result.open(QIODevice::ReadOnly)) {
      desktop_.show_message(this, QStringLiteral("file morvaneGI_result.txt could not be loaded!"));
      return;
    }
    Richedit1->setPlainText(decode_captured_text(result.readAll()));
  }
  if (!keeptempfiles_) remove_temp_files();

  // The scan reads the text back from the box, not the raw bytes, so the offset it returns can
  // serve directly as a cursor position in the document.
  const OutcomeScan scan = scan_outcome(Richedit1->toPlainText());
  runoutcome = scan.runoutcome;
  if (runoutcome == kOutcomeError) {
    set_output_colour(kErrorRed);
    lblTreffer->setText(QStringLiteral("Results:"));
  } else {
    if (runoutcome == kOutcomeWarning) set_output_colour(kWarningYellow);
    lblTreffer->setText(QStringLiteral("Results (duration ") +
                        QString::number(run_clock_.elapsed() / 1000) +
                        QStringLiteral(" seconds):"));
  }
  // A negative offset means there is no line to mark.
  if (scan.found >= 0) markfoundline(scan.found);

  if (runoutcome == kOutcomeError) {
    // After an error the result files are not offered, even if some exist on disk; just Clear
    // joins the four basic buttons.
    set_buttons({true, true, true, true, true, false, false, false, false, false});
  } else {
    // Each file button is enabled only if its file is present in exedir_, so a click has something
    // to open. Explore needs no such test, as it is about the folder.
    set_buttons({true, true, true, true, true, is_file(exedir_ + "differences_fields.txt"),
                 is_file(exedir_ + "file1_and_file2.txt"), is_file(exedir_ + "only_in_file1.txt"),
                 is_file(exedir_ + "only_in_file2.txt"), true});
  }
}

// Makes the line holding the given offset bold and brings it into view. The offset must lie within
// the current document.
void TForm1::markfoundline(qsizetype position) {
  Richedit1->setFocus();
  QTextCursor cursor(Richedit1->document());
  cursor.setPosition(static_cast<int>(position));
  // Moving the visible cursor scrolls the box to the found place.
  Richedit1->setTextCursor(cursor);
  // The line as the box shows it (with word wrap), not the whole paragraph.
  cursor.movePosition(QTextCursor::StartOfLine);
  cursor.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  // Merging changes the font weight alone and leaves the rest of the character format as it was.
  cursor.mergeCharFormat(bold);
  cursor.clearSelection();
  // Applied a second time so that the cursor ends up behind the bold line with no selection left
  // on screen.
  Richedit1->setTextCursor(cursor);
  // Gives up the focus taken at the start of this method. F9 still works afterwards, as its
  // shortcut belongs to the window.
  if (QWidget* focused = focusWidget()) focused->clearFocus();
}

// Turns the box red and marks the place of "ERROR:" in the text now shown. Without such a marker,
// colour, format and focus stay untouched.
void TForm1::highlighterrorline() {
  const qsizetype found = find_marker(Richedit1->toPlainText(), QStringLiteral("ERROR:"));
  if (found < 0) return;
  set_output_colour(kErrorRed);
  markfoundline(found);
}

}  // namespace morvane
