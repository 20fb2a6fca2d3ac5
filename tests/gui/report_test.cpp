/*
 * Checks when TfrmReport::ShowReport opens a window, what that window shows and when it is
 * released. Each test builds its rows with Listed and hands them to ShowReport together with the
 * fixture's owner widget; a null result means there was nothing to report. Tests that open a
 * window close it again, or destroy the owner, so that no visible report is left for the next one.
 */
#include "gui/tfrmreport.h"
#include "listedrows.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <gtest/gtest.h>

#include <memory>

namespace {

int OpenReports()
{
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        count += qobject_cast<TfrmReport*>(w) != nullptr && w->isVisible();
    return count;
}

void DeleteClosed()
{
    // Posted deletions normally wait for the event loop, which is not running between two
    // statements of a test. The null receiver delivers them for all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class ReportWindow : public ::testing::Test {
protected:
    std::unique_ptr<QWidget> owner = std::make_unique<QWidget>();
};

TEST_F(ReportWindow, NothingBadOrMissingOpensNoWindow)
{
    const int before = OpenReports();
    EXPECT_EQ(TfrmReport::ShowReport(owner.get(), Listed({})), nullptr);
    EXPECT_EQ(TfrmReport::ShowReport(owner.get(), Listed({{"a.r00", OK}, {"a.r01", Unchecked}})),
        nullptr);
    EXPECT_EQ(OpenReports(), before);
}

TEST_F(ReportWindow, AReportShowsItsTextAtItsPlaceAndSize)
{
    const CheckList items = Listed(
        {{"movie.r00", OK}, {"movie.r01", Missing}, {"movie.r02", NotOK}, {"movie.r05", Missing}});
    TfrmReport* report = TfrmReport::ShowReport(owner.get(), items);
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isVisible());
    EXPECT_EQ(report->parentWidget(), owner.get());
    EXPECT_TRUE(report->isWindow());
    EXPECT_EQ(report->windowTitle(), "Report");
    // The first bad name is given in full and later ones by extension: r01 opens the list, then
    // .r02 (NotOK counts too) and .r05 follow, while the good r00 is left out.
    EXPECT_EQ(
        report->Memo1->toPlainText(), "i'm missing the following files \nmovie.r01\\.r02\\.r05");
    EXPECT_EQ(report->Memo1->document()->blockCount(), 2);
    EXPECT_EQ(report->pos(), QPoint(189, 107));
    EXPECT_EQ(report->size(), QSize(537, 125));
    // Four pixels on each side: 537 - 8 = 529 wide and 125 - 8 = 117 high.
    EXPECT_EQ(report->Memo1->geometry(), QRect(4, 4, 529, 117));
    EXPECT_FALSE(report->Memo1->isReadOnly());
    EXPECT_EQ(report->Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(report->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(report->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(report->windowFlags() & Qt::WindowMaximizeButtonHint);
    report->close();
}

TEST_F(ReportWindow, OnResizeTheMemoKeepsFourPixelMargins)
{
    TfrmReport* report = TfrmReport::ShowReport(owner.get(), Listed({{"x.bin", Missing}}));
    ASSERT_NE(report, nullptr);
    report->resize(700, 300);
    QApplication::processEvents();
    EXPECT_EQ(report->Memo1->geometry(), QRect(4, 4, 692, 292));
    report->close();
}

TEST_F(ReportWindow, EveryRequestOpensAnotherWindowEachReleasedOnClose)
{
    const CheckList items = Listed({{"x.bin", Missing}});
    QPointer<TfrmReport> first = TfrmReport::ShowReport(owner.get(), items);
    QPointer<TfrmReport> second = TfrmReport::ShowReport(owner.get(), items);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.data(), second.data());
    EXPECT_EQ(first->pos(), second->pos());
    first->close();
    DeleteClosed();
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(second.isNull());
    // The second window was not closed; it goes as a child of its owner.
    owner.reset();
    EXPECT_TRUE(second.isNull());
}

TEST_F(ReportWindow, ANameNotInUtf8ShowsInItsWindows1252Reading)
{
    // A lone E9 byte before a dot is not valid UTF-8, which forces the fallback reading.
    TfrmReport* report = TfrmReport::ShowReport(owner.get(), Listed({{"caf\xe9.r00", Missing}}));
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->Memo1->toPlainText().endsWith(QStringLiteral("caf\u00e9.r00")))
        << report->Memo1->toPlainText().toStdString();
    report->close();
}

} // namespace
