#pragma once

#include "imagelist.h"
#include "opendialog.h"

#include "core/checker.h"
#include "core/checkview.h"

#include <QElapsedTimer>
#include <QWidget>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

class ByteProgressBar;
class CheckListModel;
class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class QTreeView;

// The main window: the check list, the totals, the progress of the file
// being read, and every command as an action. It owns the checker and is
// the checker's view.
class TForm1 final : public QWidget, private CheckView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm1)

public:
    // arguments: the command line without the program's name; the first
    // names a list to load, the others are ignored.
    explicit TForm1(const std::vector<std::string>& arguments, QWidget* parent = nullptr);
    ~TForm1() override;

    Checker checker;
    // Set at the first activation, which starts the first run.
    bool Activated = false;

    ImageList ImageList1;

    QWidget* CoolBar1 = nullptr;
    QToolBar* ToolBar2 = nullptr; // the menu row
    QToolButton* ToolButton9 = nullptr;
    QToolButton* ToolButton10 = nullptr;
    QToolBar* ToolBar1 = nullptr; // the icon row
    QToolButton* ToolButton1 = nullptr;
    QWidget* ToolButton2 = nullptr;
    QToolButton* ToolButton3 = nullptr;
    QToolButton* ToolButton4 = nullptr;
    QWidget* ToolButton5 = nullptr;
    QToolButton* ToolButton6 = nullptr;
    QWidget* ToolButton7 = nullptr;
    QToolButton* ToolButton8 = nullptr;
    QToolButton* ToolButton11 = nullptr;
    QTreeView* ListView1 = nullptr;
    QWidget* Panel2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lblOK = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* lblLEFT = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* lblNOTOK = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* lblMISSING = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    // Under the totals, after a run over a PAR2 set: what its recovery
    // slices can repair. Hidden, and the panel as high as ever, otherwise.
    QLabel* Label9 = nullptr;
    QWidget* Panel1 = nullptr;
    ByteProgressBar* ProgressBar1 = nullptr;
    OpenDialog OpenDialog1;

    // Parent of the actions, in the list's order.
    QObject* ActionList1 = nullptr;
    QAction* OpenSFV = nullptr;
    QAction* NewList = nullptr;
    QAction* StopChecking = nullptr;
    QAction* Start = nullptr;
    QAction* RegExt = nullptr;
    QAction* ActReportMissing = nullptr;
    QAction* actAbout = nullptr;
    QAction* avtExit = nullptr;
    QAction* actMarkUnchecked = nullptr;
    QAction* actDeleteAllCrcFailedFiles = nullptr;

    QMenu* popFile = nullptr;
    QMenu* popHelp = nullptr;
    QMenu* pmListView = nullptr;

    // Applies every action's enabling rule.
    void UpdateActions();
    // The least time between two hand-overs during a run; by default one
    // frame of the screen.
    void SetRepaintInterval(std::chrono::nanoseconds interval) { repaintInterval_ = interval; }

    // The actions' handlers; the actions call them only while enabled.
    void OpenSFV1Click();
    void NewListExecute();
    void StopCheckingExecute();
    void StartExecute();
    void RegExtExecute();
    void ActReportMissingExecute();
    void About1Click();
    void Exit1Click();
    void CheckAgainClick();
    void actDeleteAllCrcFailedFilesExecute();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Handler = void (TForm1::*)();

    // What the checker tells its view.
    void CaptionChanged(const std::string& caption) override;
    void RowsResetting() override;
    void RowsReset() override;
    void RowChanged(int index) override;
    void TotalsChanged(int ok, int notOk, int missing, int left) override;
    void ProgressChanged(
        std::int64_t minimum, std::int64_t maximum, std::int64_t position) override;
    void ScrollToTop() override;
    void ScrollOneRowDown() override;
    void ElapsedText(const std::string& text) override;
    bool ProcessMessages() override;
    void ListEndsEarly(const std::string& message) override;
    void RepairabilityChanged(const std::vector<std::string>& lines) override;

    // Hands what the checker has told the window since the last time over
    // to the widgets.
    void ShowPending();

    void FormCreate(const std::vector<std::string>& arguments);
    void FormActivate();
    void FormClose(QCloseEvent* event);
    void pmListViewPopup(const QPoint& position);
    void pmListViewFromKeyboard();

    QAction* makeAction(const char* name, const char* caption, int image, Handler handler);
    void runAction(QAction* action, Handler handler);
    // One run, after which a close asked for during the run is carried out.
    void runChecks();
    // However a load or run ended, the window shows where it ended, and
    // carries out a close asked for meanwhile.
    void showWhereItEnded();
    void createActions();
    void createToolBars();
    void createListView();
    void createPanels();
    void placeRightLabels();
    void setMinimumToFitLabels();

    // What the checker has told the window and the widgets do not show yet.
    // Passing each step on at once would cost a repaint per block and
    // several widget updates per row; only the latest state counts.
    struct Pending {
        int firstRow = -1; // the range of rows that changed
        int lastRow = -1;
        std::optional<std::array<int, 4>> totals; // OK, not OK, missing, left
        std::optional<std::array<std::int64_t, 3>> progress; // minimum, maximum, position
        bool toTop = false;
        int rowsDown = 0;
    };

    CheckListModel* model_ = nullptr;
    Pending pending_;
    QElapsedTimer sinceShown_;
    std::chrono::nanoseconds repaintInterval_;
    bool closeWanted_ = false;
    bool closed_ = false;
};
