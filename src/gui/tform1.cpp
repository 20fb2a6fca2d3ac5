#include "tform1.h"

#include "checklistdelegate.h"
#include "checklistmodel.h"
#include "checksumcolumns.h"
#include "filenames.h"
#include "messageboxes.h"
#include "newlistdialog.h"
#include "quorvinapplication.h"
#include "quorvinversion.h"
#include "tfrmabout.h"
#include "tfrmregext.h"
#include "tfrmreport.h"
#include "ui_form1.h"
#include "windowplacement.h"

#include "core/repair/setrepair.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int SeparatorWidth = 8;
constexpr int LabelHeight = 13;
constexpr int RightGap = 9;
constexpr int LabelGap = 8;
// The widest texts the count and elapsed-time labels take in practice.
constexpr char WidestCount[] = "0000000";
constexpr char WidestElapsed[] = "Done in 0000.000 Seconds";

// The form of form1.ui, laid out in the window's font.
std::unique_ptr<Ui::Form1> laidOut(QWidget& form)
{
    form.setFont(QuorvinApplication::WindowFont());
    auto ui = std::make_unique<Ui::Form1>();
    ui->setupUi(&form);
    return ui;
}

// A separator named name, before next: a form file can neither name a
// toolbar's separators nor place them between its widgets.
void addSeparatorBefore(QToolBar* bar, QWidget* next, const char* name)
{
    for (QAction* action : bar->actions()) {
        if (bar->widgetForAction(action) != next)
            continue;
        QWidget* separator = bar->widgetForAction(bar->insertSeparator(action));
        separator->setObjectName(name);
        separator->setFixedWidth(SeparatorWidth);
        return;
    }
}

// Sized to its text in the window's font, at least a line high.
void fitToText(QLabel* label)
{
    label->adjustSize();
    label->resize(label->width(), std::max(label->height(), LabelHeight));
}

double luminance(const QColor& colour)
{
    auto linear
        = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
        + 0.0722 * linear(colour.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double x = luminance(a) + 0.05;
    const double y = luminance(b) + 0.05;
    return std::max(x, y) / std::min(x, y);
}

// The style's disabled text colour, moved towards the normal text colour
// until it stands out from the background at least 3 to 1: still greyed,
// but readable.
QColor readableGrey(const QPalette& palette)
{
    const QColor background = palette.color(QPalette::Window);
    const QColor grey = palette.color(QPalette::Disabled, QPalette::WindowText);
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    for (int step = 0; step <= 10; ++step) {
        const double t = step / 10.0;
        const QColor mixed = QColor::fromRgbF(grey.redF() + (text.redF() - grey.redF()) * t,
            grey.greenF() + (text.greenF() - grey.greenF()) * t,
            grey.blueF() + (text.blueF() - grey.blueF()) * t);
        if (contrast(mixed, background) >= 3)
            return mixed;
    }
    return text;
}

} // namespace

TForm1::TForm1(const std::vector<std::string>& arguments, QWidget* parent)
    : QWidget(parent)
    , ui_(laidOut(*this))
    , display_(*this, *ui_, [this] { UpdateActions(); })
    , checker(display_)
    , OpenDialog1(this)
{
    setWindowIcon(ImageList1.Icon(ImageList::ProgramIcon));
    display_.ShowRows(checker.Items, checker.ListDirectory(), ImageList1);

    createActions();
    fillToolBars();
    setUpListView();
    setUpPanels();

    if (QScreen* screen = this->screen())
        move(QStyle::alignedRect(
            Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry())
                 .topLeft());

    // The widgets and the enabling rules follow the window whenever it has
    // nothing left to do.
    connect(QAbstractEventDispatcher::instance(thread()), &QAbstractEventDispatcher::aboutToBlock,
        this, [this] {
            display_.ShowPending();
            UpdateActions();
        });

    setMinimumToFitLabels();

    FormCreate(arguments);
    display_.ShowPending();
    UpdateActions();
}

TForm1::~TForm1()
{
    // The view and its model read the checker's rows: gone before the checker.
    delete ui_->ListView1;
}

void TForm1::createActions()
{
    ActionList1 = new QObject(this);
    ActionList1->setObjectName("ActionList1");
    OpenSFV = makeAction("OpenSFV", "Open SFV", 4, &TForm1::OpenSFV1Click);
    NewList = makeAction("NewList", "New List...", 11, &TForm1::NewListExecute);
    StopChecking = makeAction("StopChecking", "Stop", 5, &TForm1::StopCheckingExecute);
    Start = makeAction("Start", "Start", 6, &TForm1::StartExecute);
    RegExt = makeAction("RegExt", "Register Extensions", 8, &TForm1::RegExtExecute);
    ActReportMissing
        = makeAction("ActReportMissing", "Report Missing", 7, &TForm1::ActReportMissingExecute);
    actAbout = makeAction("actAbout", "About", 9, &TForm1::About1Click);
    avtExit = makeAction("avtExit", "Exit", 10, &TForm1::Exit1Click);
    actMarkUnchecked
        = makeAction("actMarkUnchecked", "Mark Unchecked", 11, &TForm1::CheckAgainClick);
    actDeleteAllCrcFailedFiles = makeAction("actDeleteAllCrcFailedFiles",
        "Delete all crcfailed files", 12, &TForm1::actDeleteAllCrcFailedFilesExecute);
    actRepair = makeAction("actRepair", "Repair", 13, &TForm1::actRepairExecute);

    popFile = new QMenu(this);
    popFile->setObjectName("popFile");
    popFile->addAction(OpenSFV);
    popFile->addAction(NewList);
    popFile->addSeparator()->setObjectName("N6");
    popFile->addAction(StopChecking);
    popFile->addAction(Start);
    popFile->addAction(actRepair);
    popFile->addSeparator()->setObjectName("N7");
    popFile->addAction(ActReportMissing);
    popFile->addSeparator()->setObjectName("N8");
    popFile->addAction(RegExt);
    popFile->addSeparator()->setObjectName("N9");
    popFile->addAction(avtExit);

    popHelp = new QMenu(this);
    popHelp->setObjectName("popHelp");
    popHelp->addAction(actAbout);

    pmListView = new QMenu(this);
    pmListView->setObjectName("pmListView");
    pmListView->addAction(actMarkUnchecked);

    for (QMenu* menu : {popFile, popHelp, pmListView})
        connect(menu, &QMenu::aboutToShow, this, &TForm1::UpdateActions);
}

QAction* TForm1::makeAction(const char* name, const char* caption, int image, Handler handler)
{
    auto* action = new QAction(ImageList1.Icon(image), QString::fromLatin1(caption), ActionList1);
    action->setObjectName(name);
    action->setToolTip(action->text());
    action->setStatusTip(action->text());
    connect(
        action, &QAction::triggered, this, [this, action, handler] { runAction(action, handler); });
    return action;
}

void TForm1::runAction(QAction* action, Handler handler)
{
    // The state may have changed since the rules were last applied.
    UpdateActions();
    if (!action->isEnabled())
        return;
    try {
        (this->*handler)();
    } catch (const std::exception& error) {
        display_.ShowPending();
        MessageBoxes::ShowException(error);
    }
    display_.ShowPending();
}

void TForm1::fillToolBars()
{
    ui_->ToolButton9->setMenu(popFile);
    ui_->ToolButton10->setMenu(popHelp);
    const std::pair<QToolButton*, QAction*> bound[] = {
        {ui_->ToolButton1, OpenSFV},
        {ui_->ToolButton3, StopChecking},
        {ui_->ToolButton4, Start},
        {ui_->ToolButton6, ActReportMissing},
        {ui_->ToolButton8, actMarkUnchecked},
        {ui_->ToolButton11, actDeleteAllCrcFailedFiles},
        {ui_->ToolButton13, actRepair},
    };
    for (const auto& [button, action] : bound)
        button->setDefaultAction(action);
    // The open button alone shows no tooltip.
    ui_->ToolButton1->installEventFilter(this);
    addSeparatorBefore(ui_->ToolBar1, ui_->ToolButton3, "ToolButton2");
    addSeparatorBefore(ui_->ToolBar1, ui_->ToolButton6, "ToolButton5");
    addSeparatorBefore(ui_->ToolBar1, ui_->ToolButton8, "ToolButton7");
    addSeparatorBefore(ui_->ToolBar1, ui_->ToolButton13, "ToolButton12");
    // Nor can it reach the margins inside a toolbar.
    for (QToolBar* bar : {ui_->ToolBar2, ui_->ToolBar1}) {
        bar->setContentsMargins(0, 0, 0, 0);
        bar->layout()->setContentsMargins(0, 0, 0, 0);
        bar->layout()->setSpacing(0);
    }
}

void TForm1::setUpListView()
{
    QTreeView* view = ui_->ListView1;
    view->setItemDelegate(new CheckListDelegate(view));
    QHeaderView* header = view->header();
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < CheckListModel::ColumnCount; ++column)
        header->resizeSection(column, CheckListModel::ColumnWidth(column));

    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, view] {
        const QModelIndexList rows = view->selectionModel()->selectedRows();
        selected_ = rows.isEmpty() ? -1 : rows.constFirst().row();
    });
    // A row selected while a list was read went with the view's selection.
    for (auto reset : {&QAbstractItemModel::modelAboutToBeReset, &QAbstractItemModel::modelReset})
        connect(view->model(), reset, this, [this] { selected_ = -1; });
    columns_ = new ChecksumColumns(view);
    connect(view->model(), &QAbstractItemModel::modelReset, this, [this] {
        columns_->Fit(
            checker.Format == ListKind::Par2 || checker.Format == ListKind::Sums, checker.Items);
    });
    // A list being made has no checksums when it is reset: its first fits it.
    connect(view->model(), &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& first, const QModelIndex& last) {
            columns_->Refit(checker.Items, first.row(), last.row());
        });

    connect(view, &QWidget::customContextMenuRequested, this, &TForm1::pmListViewPopup);
    // The Menu key and Shift+F10 come here.
    view->installEventFilter(this);
}

void TForm1::setUpPanels()
{
    ui_->Label8->setText(QStringLiteral("v " QUORVIN_VERSION));
    // The elapsed time is right-aligned in a box of its own width.
    const int elapsedWidth = ui_->Label7->width();
    for (QLabel* label : ui_->Panel2->findChildren<QLabel*>())
        fitToText(label);
    ui_->Label7->resize(elapsedWidth, ui_->Label7->height());
    // Greyed, and kept at the right edge when the window is resized.
    QPalette greyed = ui_->Panel2->palette();
    greyed.setColor(QPalette::Disabled, QPalette::WindowText, readableGrey(greyed));
    ui_->Label7->setPalette(greyed);
    ui_->Label8->setPalette(greyed);
    ui_->Panel2->installEventFilter(this);
}

void TForm1::placeRightLabels()
{
    const int right = ui_->Panel2->width() - RightGap;
    ui_->Label7->move(right - ui_->Label7->width(), ui_->Label7->y());
    ui_->Label8->move(right - ui_->Label8->width(), ui_->Label8->y());
}

void TForm1::setMinimumToFitLabels()
{
    // Any narrower, and the elapsed time and the version, kept at the right
    // edge, would run over the counts.
    const QFontMetrics metrics(ui_->Panel2->font());
    const int counts = std::max(ui_->lblNOTOK->x(), ui_->lblMISSING->x())
        + metrics.horizontalAdvance(WidestCount);
    const int width = counts + LabelGap + metrics.horizontalAdvance(WidestElapsed) + RightGap;
    const int list = 3 * ui_->ListView1->header()->sizeHint().height();
    setMinimumSize(width,
        ui_->CoolBar1->sizeHint().height() + list + ui_->Panel2->minimumHeight()
            + ui_->Panel1->minimumHeight());
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->ListView1 && event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        pmListViewFromKeyboard();
        return true;
    }
    if (watched == ui_->ToolButton1 && event->type() == QEvent::ToolTip)
        return true;
    if (watched == ui_->Panel2 && event->type() == QEvent::Resize)
        placeRightLabels();
    return QWidget::eventFilter(watched, event);
}

void TForm1::UpdateActions()
{
    // Open and Start wait until a stopped load or run has returned, since a
    // load would replace the rows under it.
    const bool idle = checker.Stopped() && !checker.RunActive();
    OpenSFV->setEnabled(idle);
    NewList->setEnabled(idle);
    StopChecking->setEnabled(!checker.Stopped());
    Start->setEnabled(idle && checker.Items.Count() > 0);
    RegExt->setEnabled(true);
    actMarkUnchecked->setEnabled(!checker.ShowsMaking() && selected_ >= 0
        && selected_ < checker.Items.Count() && checker.Items[selected_].State == OK);
    actRepair->setEnabled(idle && repairToMake());
}

SetRepair* TForm1::repairToMake()
{
    SetRepair* set = checker.ListRepair();
    return set && set->NeedsRepair() && set->Repairable() ? set : nullptr;
}

void TForm1::OpenSFV1Click()
{
    const std::optional<QString> fileName = OpenDialog1.Execute();
    if (!fileName)
        return;
    // A load that Stop or a close cut short starts no run.
    repaired_.clear();
    if (checker.Load(filenames::ToCore(*fileName)))
        runChecks();
    else
        showWhereItEnded();
}

void TForm1::NewListExecute()
{
    repaired_.clear();
    // A close ends the making too, and needs no word.
    if (!NewListDialog::Run(this, checker) && !closeWanted_) {
        display_.ShowPending();
        MessageBoxes::ShowMessage(QStringLiteral("Stopped: no list was written."));
    }
    showWhereItEnded();
}

void TForm1::StopCheckingExecute()
{
    checker.Stop();
}

void TForm1::StartExecute()
{
    runChecks();
}

void TForm1::RegExtExecute()
{
    BringForward(TfrmRegExt::Instance(this));
}

void TForm1::ActReportMissingExecute()
{
    std::vector<std::string> more = checker.Repairability;
    more.insert(more.end(), repaired_.begin(), repaired_.end());
    TfrmReport::ShowReport(this, checker.Items, more);
}

void TForm1::About1Click()
{
    BringForward(TfrmAbout::Instance(this));
}

void TForm1::Exit1Click()
{
    close();
}

void TForm1::CheckAgainClick()
{
    // The checker marks the row it is told is selected.
    checker.MarkUnchecked(selected_);
}

void TForm1::actDeleteAllCrcFailedFilesExecute()
{
    MessageBoxes::ShowMessage("Soon!");
}

void TForm1::actRepairExecute()
{
    SetRepair* set = repairToMake();
    SetRepair::Options options;
    options.Jobs = std::max(1, QThread::idealThreadCount());
    auto outcome = SetRepair::Outcome::Nothing;
    // With the progress bar and Stop of a run; the files are as they were
    // unless the whole repair is made.
    checker.RunGuarded([&](const Checker::ReadProgress& progress) {
        outcome = set->Repair(
            options, [&progress](const std::string&, std::uint64_t done, std::uint64_t total) {
                return progress(static_cast<std::int64_t>(total), static_cast<std::int64_t>(done));
            });
        return outcome == SetRepair::Outcome::Repaired;
    });
    display_.ShowPending();
    if (outcome == SetRepair::Outcome::Repaired) {
        repaired_.clear();
        for (const auto& name : set->Rebuilt())
            repaired_.push_back("Repaired " + name);
        for (const auto& path : set->Kept())
            repaired_.push_back("Damaged file kept as " + path);
    } else if (outcome == SetRepair::Outcome::Failed) {
        MessageBoxes::ShowError("Not repaired, every file is as it was: " + set->Error());
    } else if (outcome == SetRepair::Outcome::Stopped && !closeWanted_) {
        MessageBoxes::ShowMessage(QStringLiteral("Stopped: every file is as it was."));
    }
    if (closeWanted_) {
        showWhereItEnded();
        return;
    }
    // The rows show what the repair left: the set is read and checked anew.
    if (checker.Load(checker.ListFile()))
        runChecks();
    else
        showWhereItEnded();
}

void TForm1::runChecks()
{
    if (closed_)
        return;
    checker.Checkit();
    showWhereItEnded();
}

void TForm1::showWhereItEnded()
{
    display_.ShowPending();
    const SetRepair* set = repairToMake();
    display_.ShowRepairPlan(set ? set->Plan() : std::string());
    UpdateActions();
    if (closeWanted_ && !checker.RunActive()) {
        closeWanted_ = false;
        close();
    }
}

void TForm1::FormCreate(const std::vector<std::string>& arguments)
{
    checker.Stop();
    if (!arguments.empty()) {
        // The next list is most likely beside this one.
        OpenDialog1.SetDirectory(QFileInfo(filenames::FromCore(arguments.front())).absolutePath());
        try {
            checker.Load(arguments.front());
        } catch (const std::exception& error) {
            MessageBoxes::ShowException(error);
        }
    }
    Activated = false;
}

void TForm1::FormActivate()
{
    if (Activated)
        return;
    Activated = true;
    // Queued, so that showing the window completes before the run starts.
    QMetaObject::invokeMethod(this, &TForm1::runChecks, Qt::QueuedConnection);
}

void TForm1::FormClose(QCloseEvent* event)
{
    checker.Stop();
    display_.ShowPending();
    // The window must outlive a load or run in progress: close once it has
    // returned.
    if (checker.RunActive()) {
        closeWanted_ = true;
        event->ignore();
        return;
    }
    closed_ = true;
    event->accept();
}

bool TForm1::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QWidget::event(event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    FormClose(event);
}

void TForm1::pmListViewPopup(const QPoint& position)
{
    if (selected_ < 0)
        return;
    pmListView->popup(ui_->ListView1->viewport()->mapToGlobal(position));
}

void TForm1::pmListViewFromKeyboard()
{
    if (selected_ < 0)
        return;
    // Beside the selected row, with its first item highlighted, so that
    // Return chooses it as it would from a menu opened by the mouse.
    QTreeView* view = ui_->ListView1;
    const QModelIndex row = view->model()->index(selected_, 0);
    view->scrollTo(row);
    pmListViewPopup(view->visualRect(row).center());
    pmListView->setActiveAction(pmListView->actions().constFirst());
}
