#pragma once

#include "core/run/checkview.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CheckList;
class CheckListModel;
class ImageList;
class QWidget;

namespace Ui {
class Form1;
}

// Shows a load or a run in the window's widgets: the rows through the
// list's model, the counts, the progress through the file being read, the
// elapsed time and what a PAR2 set's recovery slices can repair.
class RunDisplay final : public CheckView {
public:
    // ui: the window's form, laid out; afterEvents runs whenever a run has
    // let the window handle its events.
    RunDisplay(QWidget& window, const Ui::Form1& ui, std::function<void()> afterEvents);
    RunDisplay(const RunDisplay&) = delete;
    RunDisplay& operator=(const RunDisplay&) = delete;

    // The list shows the rows, and their folder, through a model of the
    // display's own. Once, before the first load.
    void ShowRows(const CheckList& items, const std::string& directory, const ImageList& images);

    // Hands what the checker has told the display since the last time over
    // to the widgets.
    void ShowPending();
    // The line under the counts says what a repair will do (SetRepair::Plan);
    // empty: no repair to make.
    void ShowRepairPlan(const std::string& plan);
    // The least time between two hand-overs during a run; by default one
    // frame of the screen.
    void SetRepaintInterval(std::chrono::nanoseconds interval) { repaintInterval_ = interval; }

private:
    void CaptionChanged(const ListCaption& caption) override;
    void RowsResetting() override;
    void RowsReset() override;
    void RowChanged(int index) override;
    void RowStarted(int index, const CheckRow& row) override;
    void TotalsChanged(int ok, int notOk, int missing, int left) override;
    void ProgressChanged(
        std::int64_t minimum, std::int64_t maximum, std::int64_t position) override;
    void ScrollToTop() override;
    void ScrollOneRowDown() override;
    void ElapsedText(const std::string& text) override;
    bool ProcessMessages() override;
    void ListEndsEarly(const std::string& message) override;
    void ListEndsAtNul(const std::string& message) override;
    void CacheNotWritten(const std::string& message) override;
    void LinesNotRead(int count) override;
    void NotAList(const std::string& message) override;
    void RepairabilityChanged(const std::vector<std::string>& lines) override;
    void ListSetAside() override;
    void ListBack() override;
    // A line under the counts: the last of what the load and the runs told
    // of the list, with all of it in its tip.
    void showUnderTotals();

    // What the checker has told the display and the widgets do not show yet.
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

    QWidget& window_;
    const Ui::Form1& ui_;
    const int statisticsHeight_; // without the line under the counts
    CheckListModel* model_ = nullptr;
    std::function<void()> afterEvents_;
    Pending pending_;
    std::string fileName_; // the list's, as the caption names it
    QStringList listNotes_; // what the load told of the list itself
    QStringList repairability_; // the last run's, for a PAR2 set
    QString repairPlan_;
    QElapsedTimer sinceShown_;
    QString file_; // the file being read, and since when
    QElapsedTimer fileClock_;
    std::chrono::nanoseconds repaintInterval_;
    // What the window showed of a list set aside beyond its rows, totals
    // and repairability.
    struct Shown {
        QString caption;
        std::string fileName;
        QStringList listNotes;
        QString elapsed;
        int minimum = 0, maximum = 0, value = 0;
        QString format;
        bool textVisible = false;
        QString tip;
    };
    std::optional<Shown> aside_;
};
