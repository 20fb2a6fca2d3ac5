#include "rundisplay.h"

#include "checklistmodel.h"
#include "messageboxes.h"
#include "ui_form1.h"

#include "core/text/textcodec.h"

#include <QCoreApplication>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace {

// The lines of counts are this far apart; the line of repairs follows them.
constexpr int LineSpacing = 16;

void setCount(QLabel* label, int count)
{
    label->setText(QString::number(count));
    label->adjustSize();
}

} // namespace

RunDisplay::RunDisplay(QWidget& window, const Ui::Form1& ui, std::function<void()> afterEvents)
    : window_(window)
    , ui_(ui)
    , statisticsHeight_(ui.Panel2->minimumHeight())
    , afterEvents_(std::move(afterEvents))
{
    // A run shows its state at most once a frame: more often, no one sees it.
    const QScreen* screen = window.screen();
    const double framesPerSecond
        = screen && screen->refreshRate() >= 1 ? screen->refreshRate() : 60;
    repaintInterval_ = std::chrono::nanoseconds(std::int64_t(1e9 / framesPerSecond));
}

void RunDisplay::ShowRows(
    const CheckList& items, const std::string& directory, const ImageList& images)
{
    model_ = new CheckListModel(items, directory, images, ui_.ListView1);
    ui_.ListView1->setModel(model_);
}

void RunDisplay::CaptionChanged(const ListCaption& caption)
{
    fileName_ = caption.FileName;
    window_.setWindowTitle(QString::fromUtf8(caption.Text()));
}

void RunDisplay::RowsResetting()
{
    // The rows the pending range names are about to go, and the time of
    // their last run with them.
    pending_.firstRow = pending_.lastRow = -1;
    model_->BeginReset();
    ui_.Label7->clear();
    listNotes_.clear();
    repairPlan_.clear();
    showUnderTotals();
}

void RunDisplay::RowsReset()
{
    model_->EndReset();
}

void RunDisplay::RowChanged(int index)
{
    if (pending_.firstRow < 0) {
        pending_.firstRow = pending_.lastRow = index;
        return;
    }
    pending_.firstRow = std::min(pending_.firstRow, index);
    pending_.lastRow = std::max(pending_.lastRow, index);
}

void RunDisplay::RowStarted(int /*index*/, const CheckRow& row)
{
    file_ = QString::fromUtf8(textcodec::ReadableText(row.Caption));
    fileClock_.start();
}

void RunDisplay::TotalsChanged(int ok, int notOk, int missing, int left)
{
    pending_.totals = {ok, notOk, missing, left};
}

void RunDisplay::ProgressChanged(std::int64_t minimum, std::int64_t maximum, std::int64_t position)
{
    pending_.progress = {minimum, maximum, position};
}

void RunDisplay::ScrollToTop()
{
    pending_.toTop = true;
    pending_.rowsDown = 0;
}

void RunDisplay::ScrollOneRowDown()
{
    ++pending_.rowsDown;
}

void RunDisplay::ShowPending()
{
    sinceShown_.start();
    Pending pending = std::exchange(pending_, {});
    model_->ShowAddedRows();
    if (pending.firstRow >= 0)
        model_->RowsChanged(pending.firstRow, pending.lastRow);
    if (const auto& t = pending.totals) {
        setCount(ui_.lblOK, (*t)[0]);
        setCount(ui_.lblNOTOK, (*t)[1]);
        setCount(ui_.lblMISSING, (*t)[2]);
        setCount(ui_.lblLEFT, (*t)[3]);
    }
    if (const auto& p = pending.progress) {
        ui_.ProgressBar1->SetBytes((*p)[0], (*p)[1], (*p)[2]);
        ui_.ProgressBar1->ShowFigures(
            file_, fileClock_.isValid() ? double(fileClock_.nsecsElapsed()) / 1e9 : 0);
    }
    if (pending.toTop)
        ui_.ListView1->scrollToTop();
    if (pending.rowsDown > 0) {
        QScrollBar* bar = ui_.ListView1->verticalScrollBar();
        bar->setValue(bar->value() + pending.rowsDown);
    }
}

void RunDisplay::ElapsedText(const std::string& text)
{
    ui_.Label7->setText(QString::fromUtf8(text));
}

bool RunDisplay::ProcessMessages()
{
    if (!sinceShown_.isValid()
        || std::chrono::nanoseconds(sinceShown_.nsecsElapsed()) >= repaintInterval_)
        ShowPending();
    QCoreApplication::processEvents();
    afterEvents_();
    // Stop reaches the run through the checker's flag.
    return false;
}

void RunDisplay::ListEndsEarly(const std::string& message)
{
    MessageBoxes::ShowError(message);
}

// Told at the end of a load or a run, as the list's early end is: the box
// holds up no read.
void RunDisplay::CacheNotWritten(const std::string& message)
{
    MessageBoxes::ShowError(message);
}

void RunDisplay::LinesNotRead(int count)
{
    MessageBoxes::ShowError(fileName_ + ": " + std::to_string(count)
        + (count == 1 ? " line" : " lines") + " could not be read");
}

// Beside the rows, not in a box: the rows before the NUL stand and are
// checked, and the line stays for as long as they do.
void RunDisplay::ListEndsAtNul(const std::string& message)
{
    listNotes_.append(QString::fromUtf8(textcodec::ReadableText(message)));
    showUnderTotals();
}

void RunDisplay::NotAList(const std::string& message)
{
    listNotes_.append(QString::fromUtf8(textcodec::ReadableText(message)));
    showUnderTotals();
}

void RunDisplay::RepairabilityChanged(const std::vector<std::string>& lines)
{
    repairability_.clear();
    for (const auto& line : lines)
        repairability_.append(QString::fromUtf8(textcodec::ReadableText(line)));
    showUnderTotals();
}

void RunDisplay::ListSetAside()
{
    ShowPending();
    const ByteProgressBar* bar = ui_.ProgressBar1;
    aside_
        = Shown {window_.windowTitle(), fileName_, listNotes_, ui_.Label7->text(), bar->minimum(),
            bar->maximum(), bar->value(), bar->format(), bar->isTextVisible(), bar->toolTip()};
}

void RunDisplay::ListBack()
{
    if (!aside_)
        return;
    Shown shown = *std::exchange(aside_, std::nullopt);
    window_.setWindowTitle(shown.caption);
    fileName_ = std::move(shown.fileName);
    listNotes_ = std::move(shown.listNotes);
    ui_.Label7->setText(shown.elapsed);
    ByteProgressBar* bar = ui_.ProgressBar1;
    bar->setRange(shown.minimum, shown.maximum);
    bar->setValue(shown.value);
    bar->setFormat(shown.format);
    bar->setTextVisible(shown.textVisible);
    bar->setToolTip(shown.tip);
    // The run's figures set last are no longer the bar's.
    pending_.progress.reset();
    showUnderTotals();
}

void RunDisplay::ShowRepairPlan(const std::string& what)
{
    const QString plan = what.empty()
        ? QString()
        : QStringLiteral("Repair: ") + QString::fromUtf8(textcodec::ReadableText(what));
    if (plan == repairPlan_)
        return;
    repairPlan_ = plan;
    showUnderTotals();
}

void RunDisplay::showUnderTotals()
{
    QStringList lines = listNotes_ + repairability_;
    if (!repairPlan_.isEmpty())
        lines.append(repairPlan_);
    // The last line; those before it, in the tip.
    ui_.Label9->setText(lines.isEmpty() ? QString() : lines.constLast());
    ui_.Label9->setToolTip(lines.join(QLatin1Char('\n')));
    ui_.Label9->adjustSize();
    ui_.Label9->setVisible(!lines.isEmpty());
    ui_.Panel2->setFixedHeight(
        lines.isEmpty() ? statisticsHeight_ : statisticsHeight_ + LineSpacing);
}
