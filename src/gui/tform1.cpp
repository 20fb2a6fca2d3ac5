#include "tform1.h"

#include "byteprogressbar.h"
#include "checklistdelegate.h"
#include "checklistmodel.h"
#include "messageboxes.h"
#include "opendialog.h"
#include "quorvinapplication.h"
#include "quorvinversion.h"
#include "tfrmabout.h"
#include "tfrmregext.h"
#include "tfrmreport.h"
#include "windowplacement.h"

#include "core/textcodec.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Sizes at 96 dots per inch, as the window was laid out.
constexpr QSize ClientSize(618, 428);
constexpr int MenuRowHeight = 21;
constexpr int IconRowHeight = 22;
constexpr QSize MenuButtonSize(29, 21);
constexpr QSize IconButtonSize(23, 22);
constexpr int SeparatorWidth = 8;
constexpr int StatisticsHeight = 43;
constexpr int ProgressHeight = 17;
constexpr int LabelHeight = 13;
constexpr int RightGap = 9;
constexpr QSize ElapsedSize(177, 13);
constexpr int LabelGap = 8;
// The widest texts the count and elapsed-time labels take in practice.
constexpr char WidestCount[] = "0000000";
constexpr char WidestElapsed[] = "Done in 0000.000 Seconds";

QToolBar* makeToolBar(const char* name, int height, QWidget* parent)
{
    auto* bar = new QToolBar(parent);
    bar->setObjectName(name);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setFixedHeight(height);
    bar->setIconSize(QSize(ImageList::Size, ImageList::Size));
    bar->setContentsMargins(0, 0, 0, 0);
    bar->layout()->setContentsMargins(0, 0, 0, 0);
    bar->layout()->setSpacing(0);
    return bar;
}

QToolButton* addButton(QToolBar* bar, const char* name, QAction* action)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setFixedSize(IconButtonSize);
    bar->addWidget(button);
    return button;
}

QWidget* addSeparator(QToolBar* bar, const char* name)
{
    QWidget* separator = bar->widgetForAction(bar->addSeparator());
    separator->setObjectName(name);
    separator->setFixedWidth(SeparatorWidth);
    return separator;
}

QToolButton* addMenuButton(QToolBar* bar, const char* name, const char* caption, QMenu* menu)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(menu);
    button->setAutoRaise(true);
    button->setFixedSize(MenuButtonSize);
    // These two buttons are the menu bar: no drop-down arrow.
    button->setStyleSheet("QToolButton::menu-indicator { image: none; width: 0px; }");
    bar->addWidget(button);
    return button;
}

QLabel* makeLabel(QWidget* parent, const char* name, const char* text, int left, int top)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(name);
    label->move(left, top);
    label->adjustSize();
    label->resize(label->width(), std::max(label->height(), LabelHeight));
    return label;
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

void setCount(QLabel* label, int count)
{
    label->setText(QString::number(count));
    label->adjustSize();
}

} // namespace

TForm1::TForm1(const std::vector<std::string>& arguments, QWidget* parent)
    : QWidget(parent)
    , checker(*this)
    , OpenDialog1(this)
{
    setObjectName("Form1");
    setWindowTitle("QUORVIN");
    setFont(QuorvinApplication::WindowFont());
    setWindowIcon(ImageList1.Icon(ImageList::ProgramIcon));

    createActions();
    createToolBars();
    createListView();
    createPanels();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CoolBar1);
    layout->addWidget(ListView1, 1);
    layout->addWidget(Panel2);
    layout->addWidget(Panel1);

    resize(ClientSize);
    QScreen* screen = this->screen();
    if (screen)
        move(QStyle::alignedRect(
            Qt::LeftToRight, Qt::AlignCenter, ClientSize, screen->availableGeometry())
                 .topLeft());
    // A run shows its state at most once a frame: more often, no one sees it.
    const double framesPerSecond
        = screen && screen->refreshRate() >= 1 ? screen->refreshRate() : 60;
    repaintInterval_ = std::chrono::nanoseconds(std::int64_t(1e9 / framesPerSecond));

    // The widgets and the enabling rules follow the window whenever it has
    // nothing left to do.
    connect(QAbstractEventDispatcher::instance(thread()), &QAbstractEventDispatcher::aboutToBlock,
        this, [this] {
            ShowPending();
            UpdateActions();
        });

    setMinimumToFitLabels();

    FormCreate(arguments);
    ShowPending();
    UpdateActions();
}

TForm1::~TForm1()
{
    // The view and its model read the checker's rows: gone before the checker.
    delete ListView1;
}

void TForm1::createActions()
{
    ActionList1 = new QObject(this);
    ActionList1->setObjectName("ActionList1");
    OpenSFV = makeAction("OpenSFV", "Open SFV", 4, &TForm1::OpenSFV1Click);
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

    popFile = new QMenu(this);
    popFile->setObjectName("popFile");
    popFile->addAction(OpenSFV);
    popFile->addSeparator()->setObjectName("N6");
    popFile->addAction(StopChecking);
    popFile->addAction(Start);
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
        ShowPending();
        MessageBoxes::ShowException(error);
    }
    ShowPending();
}

void TForm1::createToolBars()
{
    CoolBar1 = new QWidget(this);
    CoolBar1->setObjectName("CoolBar1");
    auto* bands = new QVBoxLayout(CoolBar1);
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(0);

    ToolBar2 = makeToolBar("ToolBar2", MenuRowHeight, CoolBar1);
    ToolButton9 = addMenuButton(ToolBar2, "ToolButton9", "File", popFile);
    ToolButton10 = addMenuButton(ToolBar2, "ToolButton10", "Help", popHelp);
    bands->addWidget(ToolBar2);

    ToolBar1 = makeToolBar("ToolBar1", IconRowHeight, CoolBar1);
    ToolButton1 = addButton(ToolBar1, "ToolButton1", OpenSFV);
    // The open button alone shows no tooltip.
    ToolButton1->installEventFilter(this);
    ToolButton2 = addSeparator(ToolBar1, "ToolButton2");
    ToolButton3 = addButton(ToolBar1, "ToolButton3", StopChecking);
    ToolButton4 = addButton(ToolBar1, "ToolButton4", Start);
    ToolButton5 = addSeparator(ToolBar1, "ToolButton5");
    ToolButton6 = addButton(ToolBar1, "ToolButton6", ActReportMissing);
    ToolButton7 = addSeparator(ToolBar1, "ToolButton7");
    ToolButton8 = addButton(ToolBar1, "ToolButton8", actMarkUnchecked);
    ToolButton11 = addButton(ToolBar1, "ToolButton11", actDeleteAllCrcFailedFiles);
    bands->addWidget(ToolBar1);
}

void TForm1::createListView()
{
    ListView1 = new QTreeView(this);
    ListView1->setObjectName("ListView1");
    model_ = new CheckListModel(checker.Items, checker.ListDirectory(), ImageList1, ListView1);
    ListView1->setModel(model_);
    ListView1->setItemDelegate(new CheckListDelegate(ListView1));
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSortingEnabled(false);
    ListView1->setFrameShape(QFrame::NoFrame);
    ListView1->setIconSize(QSize(ImageList::Size, ImageList::Size));
    // The run scrolls by whole rows.
    ListView1->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    ListView1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* header = ListView1->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    header->setMinimumSectionSize(0);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < CheckListModel::ColumnCount; ++column)
        header->resizeSection(column, CheckListModel::ColumnWidth(column));

    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
        checker.Items.Selected = rows.isEmpty() ? -1 : rows.constFirst().row();
    });

    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListView1, &QWidget::customContextMenuRequested, this, &TForm1::pmListViewPopup);
    // The Menu key and Shift+F10 come here.
    ListView1->installEventFilter(this);
}

void TForm1::createPanels()
{
    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    Panel2->setFixedHeight(StatisticsHeight);
    Label1 = makeLabel(Panel2, "Label1", "Statistics", 8, 8);
    Label2 = makeLabel(Panel2, "Label2", "Files OK", 112, 8);
    lblOK = makeLabel(Panel2, "lblOK", "0", 200, 8);
    Label5 = makeLabel(Panel2, "Label5", "Files Left", 112, 24);
    lblLEFT = makeLabel(Panel2, "lblLEFT", "0", 200, 24);
    Label3 = makeLabel(Panel2, "Label3", "Files Not OK", 256, 8);
    lblNOTOK = makeLabel(Panel2, "lblNOTOK", "0", 344, 8);
    Label4 = makeLabel(Panel2, "Label4", "Files Missing", 256, 24);
    lblMISSING = makeLabel(Panel2, "lblMISSING", "0", 344, 24);
    Label7 = makeLabel(Panel2, "Label7", "", 432, 8);
    Label7->resize(ElapsedSize.width(), std::max(ElapsedSize.height(), Label7->height()));
    Label7->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label8 = makeLabel(Panel2, "Label8", "v " QUORVIN_VERSION, 585, 24);
    Label9 = makeLabel(Panel2, "Label9", "", 112, 40);
    Label9->hide();
    // Greyed, and kept at the right edge when the window is resized.
    Label7->setEnabled(false);
    Label8->setEnabled(false);
    QPalette greyed = Panel2->palette();
    greyed.setColor(QPalette::Disabled, QPalette::WindowText, readableGrey(greyed));
    Label7->setPalette(greyed);
    Label8->setPalette(greyed);
    Panel2->installEventFilter(this);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(ProgressHeight);
    ProgressBar1 = new ByteProgressBar(Panel1);
    ProgressBar1->setObjectName("ProgressBar1");
    auto* fill = new QVBoxLayout(Panel1);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(ProgressBar1);
}

void TForm1::placeRightLabels()
{
    const int right = Panel2->width() - RightGap;
    Label7->move(right - Label7->width(), Label7->y());
    Label8->move(right - Label8->width(), Label8->y());
}

void TForm1::setMinimumToFitLabels()
{
    // Any narrower, and the elapsed time and the version, kept at the right
    // edge, would run over the counts.
    const QFontMetrics metrics(Panel2->font());
    const int counts
        = std::max(lblNOTOK->x(), lblMISSING->x()) + metrics.horizontalAdvance(WidestCount);
    const int width = counts + LabelGap + metrics.horizontalAdvance(WidestElapsed) + RightGap;
    const int list = 3 * ListView1->header()->sizeHint().height();
    setMinimumSize(width, CoolBar1->sizeHint().height() + list + StatisticsHeight + ProgressHeight);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListView1 && event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        pmListViewFromKeyboard();
        return true;
    }
    if (watched == ToolButton1 && event->type() == QEvent::ToolTip)
        return true;
    if (watched == Panel2 && event->type() == QEvent::Resize)
        placeRightLabels();
    return QWidget::eventFilter(watched, event);
}

void TForm1::UpdateActions()
{
    // Open and Start wait until a stopped load or run has returned, since a
    // load would replace the rows under it.
    const bool idle = checker.Stopped() && !checker.RunActive();
    OpenSFV->setEnabled(idle);
    StopChecking->setEnabled(!checker.Stopped());
    Start->setEnabled(idle && checker.Items.Count() > 0);
    RegExt->setEnabled(true);
    const int selected = checker.Items.Selected;
    actMarkUnchecked->setEnabled(
        selected >= 0 && selected < checker.Items.Count() && checker.Items[selected].State == OK);
}

void TForm1::OpenSFV1Click()
{
    const std::optional<QString> fileName = OpenDialog1.Execute();
    if (!fileName)
        return;
    // A load that Stop or a close cut short starts no run.
    if (checker.Load(QFile::encodeName(*fileName).toStdString()))
        runChecks();
    else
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
    TfrmReport::ShowReport(this, checker.Items, checker.Repairability);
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
    checker.MarkUnchecked();
}

void TForm1::actDeleteAllCrcFailedFilesExecute()
{
    MessageBoxes::ShowMessage("Soon!");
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
    ShowPending();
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
        OpenDialog1.SetDirectory(
            QFileInfo(QFile::decodeName(arguments.front().c_str())).absolutePath());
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
    ShowPending();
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
    if (checker.Items.Selected < 0)
        return;
    pmListView->popup(ListView1->viewport()->mapToGlobal(position));
}

void TForm1::pmListViewFromKeyboard()
{
    if (checker.Items.Selected < 0)
        return;
    // Beside the selected row, with its first item highlighted, so that
    // Return chooses it as it would from a menu opened by the mouse.
    const QModelIndex row = model_->index(checker.Items.Selected, 0);
    ListView1->scrollTo(row);
    pmListViewPopup(ListView1->visualRect(row).center());
    pmListView->setActiveAction(pmListView->actions().constFirst());
}

void TForm1::CaptionChanged(const std::string& caption)
{
    setWindowTitle(QString::fromUtf8(caption));
}

void TForm1::RowsResetting()
{
    // The rows the pending range names are about to go, and the time of
    // their last run with them.
    pending_.firstRow = pending_.lastRow = -1;
    model_->BeginReset();
    Label7->clear();
}

void TForm1::RowsReset()
{
    model_->EndReset();
    // A row selected while the load went on went with the view's selection.
    checker.Items.Selected = -1;
}

void TForm1::RowChanged(int index)
{
    if (pending_.firstRow < 0) {
        pending_.firstRow = pending_.lastRow = index;
        return;
    }
    pending_.firstRow = std::min(pending_.firstRow, index);
    pending_.lastRow = std::max(pending_.lastRow, index);
}

void TForm1::TotalsChanged(int ok, int notOk, int missing, int left)
{
    pending_.totals = {ok, notOk, missing, left};
}

void TForm1::ProgressChanged(std::int64_t minimum, std::int64_t maximum, std::int64_t position)
{
    pending_.progress = {minimum, maximum, position};
}

void TForm1::ScrollToTop()
{
    pending_.toTop = true;
    pending_.rowsDown = 0;
}

void TForm1::ScrollOneRowDown()
{
    ++pending_.rowsDown;
}

void TForm1::ShowPending()
{
    sinceShown_.start();
    Pending pending = std::exchange(pending_, {});
    if (pending.firstRow >= 0)
        model_->RowsChanged(pending.firstRow, pending.lastRow);
    if (const auto& t = pending.totals) {
        setCount(lblOK, (*t)[0]);
        setCount(lblNOTOK, (*t)[1]);
        setCount(lblMISSING, (*t)[2]);
        setCount(lblLEFT, (*t)[3]);
    }
    if (const auto& p = pending.progress)
        ProgressBar1->SetBytes((*p)[0], (*p)[1], (*p)[2]);
    if (pending.toTop)
        ListView1->scrollToTop();
    if (pending.rowsDown > 0) {
        QScrollBar* bar = ListView1->verticalScrollBar();
        bar->setValue(bar->value() + pending.rowsDown);
    }
}

void TForm1::ElapsedText(const std::string& text)
{
    Label7->setText(QString::fromUtf8(text));
}

bool TForm1::ProcessMessages()
{
    if (!sinceShown_.isValid()
        || std::chrono::nanoseconds(sinceShown_.nsecsElapsed()) >= repaintInterval_)
        ShowPending();
    QCoreApplication::processEvents();
    UpdateActions();
    // Stop reaches the run through the checker's flag.
    return false;
}

void TForm1::ListEndsEarly(const std::string& message)
{
    MessageBoxes::ShowError(message);
}

void TForm1::RepairabilityChanged(const std::vector<std::string>& lines)
{
    // The set's own line; those of its damaged files behind it, in the tip.
    QStringList all;
    for (const auto& line : lines)
        all.append(QString::fromUtf8(textcodec::ReadableText(line)));
    Label9->setText(all.isEmpty() ? QString() : all.constLast());
    Label9->setToolTip(all.join(QLatin1Char('\n')));
    Label9->adjustSize();
    Label9->setVisible(!all.isEmpty());
    Panel2->setFixedHeight(all.isEmpty() ? StatisticsHeight : StatisticsHeight + LabelHeight + 3);
}
