#pragma once

#include "imagelist.h"
#include "opendialog.h"
#include "rundisplay.h"

#include "core/run/checker.h"

#include <QWidget>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class ChecksumColumns;
class QAction;
class QMenu;

namespace Ui {
class Form1;
}

// The main window: the check list, the totals, the progress of the file
// being read, and every command as an action. It owns the checker, and the
// run display that is the checker's view. Its widgets are laid out in
// form1.ui and go by their object names.
class TForm1 final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm1)

public:
    // arguments: the command line without the program's name; the first
    // names a list to load, the others are ignored.
    explicit TForm1(const std::vector<std::string>& arguments, QWidget* parent = nullptr);
    ~TForm1() override;

private:
    // First: the checker's view is there before the checker.
    std::unique_ptr<Ui::Form1> ui_;
    RunDisplay display_;

public:
    ImageList ImageList1;
    Checker checker;
    // Set at the first activation, which starts the first run.
    bool Activated = false;

    OpenDialog OpenDialog1;

    // Applies every action's enabling rule.
    void UpdateActions();
    // The least time between two hand-overs during a run; by default one
    // frame of the screen.
    void SetRepaintInterval(std::chrono::nanoseconds interval)
    {
        display_.SetRepaintInterval(interval);
    }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Handler = void (TForm1::*)();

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
    void actRepairExecute();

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
    // The repair a run over a PAR2 set found it could make, or null.
    SetRepair* repairToMake();
    void createActions();
    void fillToolBars();
    void setUpListView();
    void setUpPanels();
    void placeRightLabels();
    void setMinimumToFitLabels();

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
    QAction* actRepair = nullptr;

    QMenu* popFile = nullptr;
    QMenu* popHelp = nullptr;
    QMenu* pmListView = nullptr;
    ChecksumColumns* columns_ = nullptr;

    // The row selected in the list, -1 for none. A new list selects none.
    int selected_ = -1;
    // What the last repair of the list shown rebuilt and kept, for the report.
    std::vector<std::string> repaired_;
    bool closeWanted_ = false;
    bool closed_ = false;
};
