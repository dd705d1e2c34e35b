// The one window of morvaneGI: two input file fields, the Engine's options, the run, and the
// Engine's report with its outcome. Controls carry the object names the tests and the other
// handlers use (edtfile1, Memo1, Richedit1, lblTreffer, ActionButton, ...).
//
// A run writes a one-line script next to the program that starts the Engine with the program's
// folder as working folder and captures everything it prints in "morvaneGI_result.txt". The
// Engine runs as a child process while the window stays painted and takes no input; when it
// ends, the captured text is shown and judged by how the Engine ended and by its markers (see
// outcome_scan.h). Closing the window during a run ends the Engine first.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>

#include "gui/anchors.h"
#include "gui/outcome_scan.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace morvane {

class DesktopServices;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // `program_folder` is the folder of the program file (the Engine is looked for there and runs
  // there); `arguments` are the program's command-line arguments without the program itself.
  TForm1(const QString& program_folder, const QStringList& arguments, DesktopServices& desktop,
         QWidget* parent = nullptr);
  ~TForm1() override;

  // The program folder with a path delimiter at its end.
  const QString& exedir() const { return exedir_; }
  bool keeptempfiles() const { return keeptempfiles_; }
  // True from the start of the Engine until its report is shown.
  bool running() const { return process_ != nullptr; }

 signals:
  // A run has ended (refused, or the Engine finished and its report is shown).
  void runEnded();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Files dropped from the desktop: on a file field, on the Load button; ignored elsewhere.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private slots:
  void FormActivate();
  void ActionButtonActionExecute();
  void edtfileChange();
  // Choosing input files, opening result files and the help file, Clear, the output box's
  // context menu, and Load and Save of batch files (file_actions.cpp).
  void SpeedButton1Click();
  void SpeedButton2Click();
  void HelpButtonClick();
  void ExploreButtonClick();
  void OpenButtonClick();
  void file1_and_file2ButtonClick();
  void only_in_file1ButtonClick();
  void only_in_file2ButtonClick();
  void ClearButtonClick();
  void LoadButtonClick();
  void SaveButtonClick();
  void Richedit1ContextPopup(const QPoint& position);
  void Open1Click();
  void OpenWith1Click();

 private:
  // The managed buttons in their fixed order: Action, Help, Load, Save, Clear, Report, 1⋂2,
  // 1-2, 2-1, Explore.
  static constexpr int kManagedButtons = 10;
  using ButtonStates = std::array<bool, kManagedButtons>;

  void FormCreate();
  void build_controls();
  void set_buttons(const ButtonStates& states);
  void set_output_text(const QString& text);
  void reset_output();
  void refuse_run(const QString& message);
  void engine_finished(const EngineEnd& end);
  void show_report(const EngineEnd& end);
  // Ends the Engine of a run under way and forgets the run.
  void end_engine();
  void remove_temp_files();
  void set_output_colour(const QColor& colour);
  void markfoundline(qsizetype position);
  void highlighterrorline();

  void set_file_field(QLineEdit* field, const QString& name);
  void choose_input_file(QLineEdit* field, const char* dialog_name);
  void load_batch_file();
  void write_batch_file(const QString& batch_file);
  void openfile(QString name, bool open_with);
  void opencontextmenufile(bool open_with);
  // The file field or the Load button a drop at `position` (window coordinates) lands on.
  QWidget* drop_target(const QPoint& position) const;

  QString exedir_;
  QStringList arguments_;
  DesktopServices& desktop_;
  bool keeptempfiles_ = false;
  bool activated_ = false;
  QString batchfiletoload;
  QString contextfilename;
  RunOutcome runoutcome = kOutcomeClean;
  QElapsedTimer run_clock_;
  QProcess* process_ = nullptr;
  AnchorLayout anchors_;

  QGroupBox* GroupBox1;
  QGroupBox* GroupBox2;
  QGroupBox* GroupBox3;
  QGroupBox* GroupBox4;
  QLabel* Label1;
  QLabel* Label2;
  QLineEdit* edtfile1;
  QLineEdit* edtfile2;
  QToolButton* SpeedButton1;
  QToolButton* SpeedButton2;
  QPlainTextEdit* Memo1;
  QPushButton* ActionButton;
  QPushButton* HelpButton;
  QPushButton* LoadButton;
  QPushButton* SaveButton;
  QLabel* lblTreffer;
  QPushButton* file1_and_file2Button;
  QPushButton* only_in_file1Button;
  QPushButton* only_in_file2Button;
  QPushButton* ExploreButton;
  QPushButton* OpenButton;
  QPushButton* ClearButton;
  QTextEdit* Richedit1;
  QMenu* PopupMenu1;
  QAction* Open1;
  QAction* OpenWith1;
  QAction* ActionButtonAction;
  std::array<QPushButton*, kManagedButtons> managed_buttons_;
};

}  // namespace morvane
