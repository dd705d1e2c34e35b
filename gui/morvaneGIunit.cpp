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
#include <algorithm>
#include <cstring>
#include <vector>

#include "gui/desktop_services.h"
#include "gui/platform.h"
#include "gui/run_line.h"
#include "gui/text_wrap.h"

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

// The font a control is given: the platform's sans-serif font at `points`, or the window's own
// font where `points` is 0.
struct ControlFont {
  int points = 0;
  bool bold = false;
};
constexpr ControlFont kWindowFont{};
constexpr ControlFont kSans8{8};
constexpr ControlFont kSans8Bold{8, true};
constexpr ControlFont kSans10{10};
constexpr ControlFont kSans10Bold{10, true};
constexpr ControlFont kSans12{12};

// The kinds of control the window holds. A caption is the title of a group box and the text of
// a label, a push button or a plain text box; a hint is the tooltip. Tool buttons are raised
// only under the mouse; push buttons show their picture right of the caption.
enum ControlType {
  kGroupBox,
  kLabel,
  kLineEdit,
  kToolButton,
  kPushButton,
  kPlainTextEdit,
  kTextEdit
};

constexpr auto kNoPicture = QStyle::SP_CustomBase;

struct ControlRow {
  ControlType type;
  const char* name;    // object name
  const char* parent;  // object name of the parent, made in an earlier row (or "Form1")
  // Where it was designed (at 96 dpi) inside the parent; a zero size fits it to its caption.
  QRect design;
  int anchors;
  ControlFont font;
  const char* caption = "";
  const char* hint = "";
  QStyle::StandardPixmap picture = kNoPicture;
};

// The window's controls in the order they are made, which is also their tab order. Each parent
// comes before its children.
// type, object name, parent, design rectangle, anchors, font, caption, hint, picture
// clang-format off
constexpr ControlRow kControls[] = {
    {kGroupBox, "GroupBox1", "Form1", {0, 4, 799, 86}, kStretchRight, kSans8, " Files section"},
    {kLabel, "Label1", "GroupBox1", {7, 31, 0, 0}, kKeepLeft, kSans8Bold, "  file 1"},
    {kLabel, "Label2", "GroupBox1", {7, 50, 0, 0}, kKeepLeft, kSans8Bold, "  file 2"},
    {kLineEdit, "edtfile1", "GroupBox1", {57, 26, 694, 21}, kStretchRight, kSans10},
    {kLineEdit, "edtfile2", "GroupBox1", {57, 53, 694, 21}, kStretchRight, kSans10},
    {kToolButton, "SpeedButton1", "GroupBox1", {757, 26, 25, 21}, kKeepRight, kWindowFont, "",
     "Choose text file", QStyle::SP_DirOpenIcon},
    {kToolButton, "SpeedButton2", "GroupBox1", {757, 53, 25, 21}, kKeepRight, kWindowFont, "",
     "Choose text file", QStyle::SP_DirOpenIcon},

    {kGroupBox, "GroupBox2", "Form1", {0, 96, 799, 105}, kStretchRight, kSans8,
     "  Options section"},
    {kPlainTextEdit, "Memo1", "GroupBox2", {14, 21, 768, 81}, kStretchRight, kSans12,
     "--fs=\\t --key=fname=last_name --header=1 --value=1"},

    {kGroupBox, "GroupBox3", "Form1", {0, 204, 799, 61}, kStretchRight, kSans8, " Action section"},
    {kPushButton, "ActionButton", "GroupBox3", {57, 15, 160, 34}, kKeepLeft, kSans8Bold, "Action!",
     "Start morvane", QStyle::SP_MediaPlay},
    {kPushButton, "HelpButton", "GroupBox3", {246, 15, 160, 34}, kKeepLeft, kSans8Bold, "Help",
     "Open help file", QStyle::SP_DialogHelpButton},
    {kPushButton, "LoadButton", "GroupBox3", {433, 15, 160, 34}, kKeepLeft, kSans8Bold, "Load",
     "Load batch file", QStyle::SP_DialogOpenButton},
    {kPushButton, "SaveButton", "GroupBox3", {622, 15, 160, 34}, kKeepLeft, kSans8Bold, "Save",
     "Save batch file", QStyle::SP_DialogSaveButton},

    {kGroupBox, "GroupBox4", "Form1", {0, 271, 799, 361}, kAll, kSans8, " Output section"},
    {kLabel, "lblTreffer", "GroupBox4", {14, 24, 331, 21}, kKeepLeft, kSans10Bold},
    {kPushButton, "file1_and_file2Button", "GroupBox4", {246, 16, 81, 29}, kKeepRight, kSans8Bold,
     "  1\u22C22", "Open file1_and_file2.txt", QStyle::SP_FileIcon},
    {kPushButton, "only_in_file1Button", "GroupBox4", {333, 16, 81, 29}, kKeepRight, kSans8Bold,
     "  1-2", "Open only_in_file1.txt", QStyle::SP_FileIcon},
    {kPushButton, "only_in_file2Button", "GroupBox4", {420, 16, 81, 29}, kKeepRight, kSans8Bold,
     "  2-1", "Open only_in_file2.txt", QStyle::SP_FileIcon},
    {kPushButton, "ExploreButton", "GroupBox4", {527, 16, 81, 29}, kKeepRight, kSans8Bold,
     "Explore", "Explore the result files directory", QStyle::SP_DirOpenIcon},
    {kPushButton, "OpenButton", "GroupBox4", {614, 16, 81, 29}, kKeepRight, kSans8Bold, "Report",
     "Open differences_fields.txt", QStyle::SP_FileDialogDetailedView},
    {kPushButton, "ClearButton", "GroupBox4", {701, 16, 81, 29}, kKeepRight, kSans8Bold, "Clear",
     "Clear the results text", QStyle::SP_DialogResetButton},
    {kTextEdit, "Richedit1", "GroupBox4", {14, 51, 768, 309}, kAll, kSans10},
};
// clang-format on

// Makes the control of `row` inside `parent`, named, with its font, caption, hint and picture.
QWidget* make_control(const ControlRow& row, QWidget* parent) {
  const QString caption = QString::fromUtf8(row.caption);
  QWidget* control = nullptr;
  switch (row.type) {
    case kGroupBox:
      control = make<QGroupBox>(parent, row.name);
      static_cast<QGroupBox*>(control)->setTitle(caption);
      break;
    case kLabel:
      control = make<QLabel>(parent, row.name);
      static_cast<QLabel*>(control)->setText(caption);
      break;
    case kLineEdit:
      control = make<QLineEdit>(parent, row.name);
      break;
    case kToolButton: {
      auto* button = make<QToolButton>(parent, row.name);
      button->setAutoRaise(true);
      button->setIcon(parent->style()->standardIcon(row.picture));
      control = button;
      break;
    }
    case kPushButton: {
      auto* button = make<QPushButton>(parent, row.name);
      button->setText(caption);
      button->setIcon(parent->style()->standardIcon(row.picture));
      button->setLayoutDirection(Qt::RightToLeft);  // the picture goes right of the caption
      control = button;
      break;
    }
    case kPlainTextEdit:
      control = make<QPlainTextEdit>(parent, row.name);
      static_cast<QPlainTextEdit*>(control)->setPlainText(caption);
      break;
    case kTextEdit:
      control = make<QTextEdit>(parent, row.name);
      break;
  }
  if (row.font.points != 0) control->setFont(sans_font(row.font.points, row.font.bold));
  if (*row.hint != '\0') control->setToolTip(QString::fromUtf8(row.hint));
  return control;
}

// False for an empty path, a missing file and a directory, so one test covers these cases.
bool is_file(const QString& path) { return QFileInfo(path).isFile(); }

}  // namespace

TForm1::TForm1(const QString& program_folder, const QStringList& arguments,
               DesktopServices& desktop, QWidget* parent)
    : QWidget(parent), arguments_(arguments), desktop_(desktop) {
  setObjectName(QStringLiteral("Form1"));
  build_controls();
  exedir_ = QDir::toNativeSeparators(QDir(program_folder).absolutePath());
  if (!exedir_.endsWith(QDir::separator())) exedir_ += QDir::separator();
  FormCreate();
}

TForm1::~TForm1() {
  if (process_ != nullptr) end_engine();
}

void TForm1::build_controls() {
  setWindowTitle(QStringLiteral("morvane command line tool GUI"));
  setFont(sans_font(8));
  resize(kClientSize);
  setMinimumSize(435, 300);

  // The controls made so far with the size they were designed at: their children keep their
  // anchors within that size.
  struct Made {
    const char* name;
    QWidget* control;
    QSize design;
  };
  std::vector<Made> made = {{"Form1", this, kClientSize}};
  for (const ControlRow& row : kControls) {
    const Made& parent = *std::find_if(made.begin(), made.end(), [&row](const Made& m) {
      return std::strcmp(m.name, row.parent) == 0;
    });
    QWidget* control = make_control(row, parent.control);
    QRect design = row.design;
    if (design.isEmpty()) {
      control->adjustSize();
      design.setSize(control->size());
    }
    anchors_.place(control, design, row.anchors, parent.design);
    made.push_back({row.name, control, design.size()});
  }
  // The members that name the controls, each as its own type.
  const auto take = [this]<typename Widget>(Widget*& member, const char* name) {
    member = findChild<Widget*>(QString::fromLatin1(name));
    Q_ASSERT(member != nullptr);
  };
  take(GroupBox1, "GroupBox1");
  take(Label1, "Label1");
  take(Label2, "Label2");
  take(edtfile1, "edtfile1");
  take(edtfile2, "edtfile2");
  take(SpeedButton1, "SpeedButton1");
  take(SpeedButton2, "SpeedButton2");
  take(GroupBox2, "GroupBox2");
  take(Memo1, "Memo1");
  take(GroupBox3, "GroupBox3");
  take(ActionButton, "ActionButton");
  take(HelpButton, "HelpButton");
  take(LoadButton, "LoadButton");
  take(SaveButton, "SaveButton");
  take(GroupBox4, "GroupBox4");
  take(lblTreffer, "lblTreffer");
  take(file1_and_file2Button, "file1_and_file2Button");
  take(only_in_file1Button, "only_in_file1Button");
  take(only_in_file2Button, "only_in_file2Button");
  take(ExploreButton, "ExploreButton");
  take(OpenButton, "OpenButton");
  take(ClearButton, "ClearButton");
  take(Richedit1, "Richedit1");

  for (QLineEdit* field : {edtfile1, edtfile2}) {
    field->setAcceptDrops(false);  // files dropped on a field are the window's to handle
    connect(field, &QLineEdit::textChanged, this, &TForm1::edtfileChange);
  }
  connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
  connect(SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
  Memo1->setTabChangesFocus(true);
  Memo1->installEventFilter(this);
  Memo1->viewport()->installEventFilter(this);
  lblTreffer->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QPalette label_palette = lblTreffer->palette();
  label_palette.setColor(QPalette::WindowText, kErrorRed);
  lblTreffer->setPalette(label_palette);
  Richedit1->setReadOnly(true);
  Richedit1->setAcceptRichText(false);
  Richedit1->setLineWrapMode(QTextEdit::WidgetWidth);
  Richedit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Richedit1->setContextMenuPolicy(Qt::CustomContextMenu);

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
  addAction(ActionButtonAction);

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

void TForm1::FormActivate() {
  edtfile1->setText(QDir::toNativeSeparators(exedir_ + QStringLiteral("examples/names1.txt")));
  edtfile2->setText(QDir::toNativeSeparators(exedir_ + QStringLiteral("examples/names2.txt")));
  batchfiletoload.clear();
  keeptempfiles_ = arguments_.size() == 1 && arguments_.front() == QStringLiteral("__debug__");
}

// Lays the anchored controls out again for the new window size; the base class handles the event
// first.
void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  anchors_.apply();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // The window closes once the Engine of a run under way has ended.
  if (process_ != nullptr) end_engine();
  QWidget::closeEvent(event);
}

void TForm1::end_engine() {
  // Its end is no longer reported, and its half-written output is of no use.
  process_->disconnect(this);
  end_run(*process_);
  delete process_;
  process_ = nullptr;
  if (!keeptempfiles_) remove_temp_files();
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

void TForm1::set_output_text(const QString& text) {
  // Text replacing the box's content takes the format at the caret, which after markfoundline is
  // bold: each text is loaded plain.
  Richedit1->setCurrentCharFormat(QTextCharFormat());
  set_wrap_mode_for(Richedit1, text);
  Richedit1->setPlainText(text);
}

void TForm1::reset_output() {
  lblTreffer->setText(QStringLiteral("No results yet."));
  set_output_text(QString());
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
  set_buttons({});
  reset_output();
  runoutcome = kOutcomeClean;

  if (!is_file(exedir_ + engine_file_name())) {
    refuse_run(QStringLiteral("file ") + engine_file_name() +
               QStringLiteral(" not found.\nPlease copy it into the directory ") + exedir_);
    return;
  }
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
  run_clock_.start();

  QFile script(exedir_ + run_script_name());
  const QByteArray script_text = run_script_text(file1, file2, Memo1->toPlainText());
  if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      script.write(script_text) != script_text.size() || !script.flush()) {
    refuse_run(QStringLiteral("file ") + run_script_name() +
               QStringLiteral(" could not be written!"));
    return;
  }
  script.close();

  lblTreffer->setText(QStringLiteral("Running ") + engine_file_name() + QStringLiteral(" ..."));
  GroupBox1->setEnabled(false);
  GroupBox2->setEnabled(false);
  process_ = new QProcess(this);
  prepare_run_script(*process_, exedir_);
  connect(process_, &QProcess::finished, this, [this](int exit_code, QProcess::ExitStatus status) {
    engine_finished(engine_end(status, exit_code));
  });
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;  // a crash still ends in finished()
    desktop_.show_message(this, QStringLiteral("error while starting DOS command!"));
    engine_finished({EngineEnd::kNotRun, 0});
  });
  start_run(*process_);
}

void TForm1::engine_finished(const EngineEnd& end) {
  if (process_ == nullptr) return;
  process_->disconnect(this);
  process_->deleteLater();
  process_ = nullptr;
  GroupBox1->setEnabled(true);
  GroupBox2->setEnabled(true);
  show_report(end);
  emit runEnded();
}

void TForm1::show_report(const EngineEnd& end) {
  const QString result_path = exedir_ + kResultText;
  if (QFileInfo::exists(result_path)) {
    QFile result(result_path);
    const bool opened = result.open(QIODevice::ReadOnly);
    const QByteArray bytes = opened ? result.readAll() : QByteArray();
    if (!opened || result.error() != QFileDevice::NoError) {
      lblTreffer->setText(kResultText + QStringLiteral(" could not be read"));
      desktop_.show_message(this, QStringLiteral("file morvaneGI_result.txt could not be loaded!"));
      return;
    }
    set_output_text(decode_captured_text(bytes));
  }
  if (!keeptempfiles_) remove_temp_files();

  // A run that did not happen, or whose Engine ended without its report, prints no marker the
  // scan could see; the text is shown as it is.
  const QString failure = failed_run_label(end, Richedit1->toPlainText(), engine_file_name());
  if (!failure.isEmpty()) {
    runoutcome = kOutcomeError;
    set_output_colour(kErrorRed);
    lblTreffer->setText(failure);
    set_buttons({true, true, true, true, true, false, false, false, false, false});
    return;
  }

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
  if (scan.found >= 0) markfoundline(scan.found);

  if (runoutcome == kOutcomeError) {
    set_buttons({true, true, true, true, true, false, false, false, false, false});
  } else {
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
