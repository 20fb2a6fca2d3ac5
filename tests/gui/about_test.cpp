/*
 * Checks the about window's geometry, labels, links and lifetime against fixed expectations. The
 * fixture opens the window over an owner placed at a known position, so that centring can be
 * worked out in numbers, and the tests read the window's public widgets directly. Link clicks go
 * to a capture function instead of out of the program. The window belongs to its owner and is
 * deleted late after a close, so the lifetime test has to run the pending deletions itself.
 */
#include "gui/quorvinapplication.h"
#include "gui/tfrmabout.h"
#include "gui/turllabel.h"
#include "quorvinversion.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Carries out the deletions that closing a window has only queued. No event loop runs between the
// statements of a test, so a closed window would otherwise still exist at the next check.
void DeleteClosed()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class AboutWindow : public ::testing::Test {
protected:
    // Laid out in the program's own font, as the user sees it.
    AboutWindow()
    {
        // Set before the window is created, since the label sizes checked below depend on the
        // font.
        QApplication::setFont(QuorvinApplication::WindowFont());
        owner->setGeometry(50, 60, 618, 428);
        about = TfrmAbout::Instance(owner.get());
        about->show();
    }
    ~AboutWindow() override
    {
        // Takes the about window with it while the program's font is still set. A test may have
        // reset the owner already; a second reset does nothing.
        owner.reset();
        QApplication::setFont(savedFont);
    }

    // Initialised before the constructor's body runs, so it holds the font from before setFont.
    const QFont savedFont = QApplication::font();

    std::unique_ptr<QWidget> owner = std::make_unique<QWidget>();
    // Not owned here: the pointer turns null by itself when the window is deleted.
    QPointer<TfrmAbout> about;
};

TEST_F(AboutWindow, WindowHasAFixedSizeCentredOnItsOwnerAndACloseBoxOnly)
{
    EXPECT_EQ(about->windowTitle(), "About");
    EXPECT_EQ(about->size(), QSize(321, 100));
    EXPECT_EQ(about->minimumSize(), QSize(321, 100));
    EXPECT_EQ(about->maximumSize(), QSize(321, 100));
    // Integer halves: 50 + 297 / 2 = 198 across and 60 + 328 / 2 = 224 down.
    EXPECT_EQ(about->pos(), QPoint(50 + (618 - 321) / 2, 60 + (428 - 100) / 2));
    const Qt::WindowFlags flags = about->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(about->Panel1->geometry(), QRect(0, 0, 321, 100));
    EXPECT_EQ(about->Panel1->frameShape(), QFrame::Panel);
    EXPECT_EQ(about->Panel1->frameShadow(), QFrame::Sunken);
}

TEST_F(AboutWindow, LabelsAreAtTheirPlaces)
{
    struct Placed {
        QLabel* label;
        QPoint at;
        const char* caption; // nullptr: the implementer's text, just not empty
    };
    const Placed placed[] = {
        {about->Label1, {88, 16}, nullptr},
        {about->Label2, {48, 48}, "HomePage"},
        {about->URLLabel1, {40, 64}, nullptr},
        {about->Label3, {208, 48}, "Email"},
        {about->URLLabel2, {168, 64}, nullptr},
        {about->URLLabel3, {168, 80}, nullptr},
    };
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.label->objectName().toStdString());
        EXPECT_EQ(p.label->parentWidget(), about->Panel1);
        EXPECT_EQ(p.label->pos(), p.at);
        if (p.caption != nullptr) {
            EXPECT_EQ(p.label->text(), p.caption);
        }
        EXPECT_FALSE(p.label->text().isEmpty());
        // Sized to the text and inside the window.
        EXPECT_GE(p.label->width(), p.label->sizeHint().width());
        // QRect::right() is x + width - 1, so 320 is the last column of a window 321 wide.
        EXPECT_LE(p.label->geometry().right(), 320);
    }
    EXPECT_EQ(about->URLLabel1->LabelType(), hmHTTP);
    EXPECT_EQ(about->URLLabel2->LabelType(), hmMAIL);
    EXPECT_EQ(about->URLLabel3->LabelType(), hmMAIL);
    EXPECT_TRUE(about->URLLabel1->autoFillBackground());
    EXPECT_FALSE(about->URLLabel2->autoFillBackground()); // transparent
    EXPECT_FALSE(about->URLLabel3->autoFillBackground());
    EXPECT_TRUE(about->URLLabel2->text().contains(u'@'));
    EXPECT_TRUE(about->URLLabel3->text().contains(u'@'));
}

TEST_F(AboutWindow, CreditLineNamesTheBuiltVersion)
{
    // The blank after the version keeps a longer one from passing: 1.2 must not match 1.20.
    EXPECT_TRUE(about->Label1->text().startsWith("Quorvin " QUORVIN_VERSION " "))
        << about->Label1->text().toStdString();
}

TEST_F(AboutWindow, AClickOnTheHomePageHandsItsWebLinkOver)
{
    std::vector<QString> opened;
    TURLLabel::SetLinkCapture([&](const QString& link) { opened.push_back(link); });
    QTest::mouseClick(about->URLLabel1, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseClick(about->URLLabel3, Qt::LeftButton, {}, QPoint(2, 2));
    // Cleared before the check, because the capture refers to the local vector.
    TURLLabel::SetLinkCapture(nullptr);
    EXPECT_EQ(opened,
        (std::vector<QString> {
            "http:\\\\" + about->URLLabel1->text(), "mailto:" + about->URLLabel3->text()}));
}

TEST_F(AboutWindow, OneInstanceTheSameWhileOpenFreshAfterACloseAndGoneWithItsOwner)
{
    EXPECT_EQ(TfrmAbout::Instance(owner.get()), about.data());
    about->close();
    QPointer<TfrmAbout> fresh = TfrmAbout::Instance(owner.get());
    // Has to come before DeleteClosed(): the closed window still exists here, so the new one
    // cannot have been given its address, and the pointer is not yet null.
    EXPECT_NE(fresh.data(), about.data());
    EXPECT_FALSE(fresh->isVisible());
    DeleteClosed();
    EXPECT_TRUE(about.isNull());
    owner.reset();
    EXPECT_TRUE(fresh.isNull());
}

} // namespace
