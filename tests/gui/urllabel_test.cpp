/*
 * Drives a TURLLabel with set-up calls and Qt events, then reads back its properties, palette,
 * font, cursor and links. The fixture installs a link capture on the class itself, so a click ends
 * as a string in a vector, and takes it back on teardown. Events are delivered synchronously to
 * the label, so each effect can be checked on the next line. The colour test builds its own labels
 * and replays step tables on them, while the last test needs no widget at all.
 */
#include "gui/cursortable.h"
#include "gui/turllabel.h"

#include <QApplication>
#include <QBitmap>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Colours hold red in the low byte, then green, then blue. So 0xFF0000, which is 16711680 in
// decimal, shows as QColor(0, 0, 255), and 0x0000FF, which is 255, shows as pure red.
constexpr TURLLabel::Color blue = 0xFF0000;
constexpr TURLLabel::Color red = 0x0000FF;
constexpr TURLLabel::Color green = 0x00FF00;

// Reads the text colour from the label's palette, so a test sees what the label would paint with
// rather than the values its setters were given.
QColor Shown(const TURLLabel& label)
{
    return label.palette().color(QPalette::WindowText);
}

// Captures the links clicks hand out, so nothing is launched.
class LinkLabel : public ::testing::Test {
protected:
    // The capture goes in before any event can reach the label. The lambda holds this, so it must
    // not outlive the fixture.
    LinkLabel()
    {
        TURLLabel::SetLinkCapture([this](const QString& link) { opened.push_back(link); });
        label.setText(QStringLiteral("www.quorvin.example"));
        label.adjustSize();
        label.show();
    }
    // Clears the class-wide capture, which would otherwise keep pointing at a destroyed fixture
    // when a later test clicks a label.
    ~LinkLabel() override { TURLLabel::SetLinkCapture(nullptr); }

    // Sends one half of a click, which lets a test pair presses and releases in ways a whole
    // simulated click cannot, such as a release without a press or one outside the label.
    void mouse(QEvent::Type type, Qt::MouseButton button, QPoint at = {2, 2})
    {
        // Qt reports the buttons still down after the event: a press includes its own button, a
        // release no longer does.
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? button : Qt::NoButton;
        QMouseEvent event(type, at, label.mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&label, &event);
    }

    std::vector<QString> opened;
    TURLLabel label;
};

TEST_F(LinkLabel, ANewLabelHasItsDefaults)
{
    EXPECT_EQ(label.LabelType(), hmHTTP);
    EXPECT_EQ(label.URLColStd(), 16711680);
    EXPECT_EQ(label.URLColPre(), 255);
    EXPECT_FALSE(label.Effect98());
    EXPECT_EQ(Shown(label), QColor(0, 0, 255));
    EXPECT_TRUE(label.font().underline());
    EXPECT_FALSE(label.wordWrap());
    EXPECT_EQ(label.alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    // Reads the same values through Qt's property system by name, so renaming a property breaks
    // this even when the getters still work.
    EXPECT_EQ(label.property("LabelType").value<TLabelType>(), hmHTTP);
    EXPECT_EQ(label.property("URLColStd").toInt(), 16711680);
}

TEST_F(LinkLabel, TheCursorIsTheTwoColourHandOfSlot25)
{
    const QCursor cursor = label.cursor();
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.hotSpot(), QPoint(0, 0));
    // ARGB32 stores colour without premultiplied alpha, so opaque black and white can be compared
    // exactly.
    const QImage hand = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(hand.size(), QSize(32, 32));
    int black = 0;
    int white = 0;
    for (int y = 0; y < hand.height(); ++y) {
        for (int x = 0; x < hand.width(); ++x) {
            const QRgb p = hand.pixel(x, y);
            // Fully transparent pixels are the area around the hand and carry no colour to check.
            // What remains must be fully opaque and either black or white, and both counts must
            // end above zero.
            if (qAlpha(p) == 0)
                continue;
            ASSERT_EQ(qAlpha(p), 255) << x << "," << y;
            black += p == qRgb(0, 0, 0);
            white += p == qRgb(255, 255, 255);
            ASSERT_TRUE(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255)) << x << "," << y;
        }
    }
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);
    // Fetches the cursor again straight from the table, which ties the label's image to the slot
    // its constant names.
    EXPECT_EQ(CursorTable::Cursor(TURLLabel::HandCursorSlot).pixmap().toImage(),
        cursor.pixmap().toImage());
}

TEST_F(LinkLabel, TheLinkIsThePrefixOfItsTypeAndTheCaptionAtMost79Characters)
{
    struct Case {
        const char* name;
        TLabelType type;
        QString caption;
        QString link;
    };
    const QString long90(90, u'x');
    // One character outside the basic plane, which QString stores as a surrogate pair of two
    // UTF-16 units. The limit of 79 counts units, so a cut can fall inside it.
    const QString emoji = QStringLiteral("\U0001F600");
    // Both "mailto:" and "http:\\" take 7 units, leaving 72 for the caption. With 71 x's the pair
    // would need units 79 and 80, so it is dropped whole and the link ends at 78. With 70 x's it
    // fills 78 and 79, and only "yz" is lost.
    const Case cases[] = {
        {"http", hmHTTP, "www.quorvin.example", "http:\\\\www.quorvin.example"},
        {"ftp", hmFTP, "files.quorvin.example", "ftp:\\\\files.quorvin.example"},
        {"mail", hmMAIL, "author@quorvin.example", "mailto:author@quorvin.example"},
        {"nothingTrimmed", hmMAIL, " a b ", "mailto: a b "},
        {"emptyCaption", hmHTTP, "", "http:\\\\"},
        {"fits79", hmMAIL, QString(72, u'x'), "mailto:" + QString(72, u'x')},
        {"cutAt79", hmMAIL, QString(73, u'x'), "mailto:" + QString(72, u'x')},
        {"longCaptionCut", hmHTTP, long90, "http:\\\\" + long90.left(72)},
        {"pairAtTheCut_leftOut", hmMAIL, QString(71, u'x') + emoji, "mailto:" + QString(71, u'x')},
        {"pairBeforeTheCut_kept", hmMAIL, QString(70, u'x') + emoji + "yz",
            "mailto:" + QString(70, u'x') + emoji},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        label.SetLabelType(c.type);
        label.setText(c.caption);
        EXPECT_EQ(label.Link(), c.link);
        EXPECT_LE(label.Link().size(), 79);
    }
}

TEST_F(LinkLabel, ALeftClickOpensTheLinkAndNoOtherClickDoes)
{
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(opened, std::vector<QString> {"http:\\\\www.quorvin.example"});

    // Emptied so that the final check speaks only for the events below. The left press followed by
    // a release at (-5, -5) also has to end the click, or the last release inside the label would
    // open the link.
    opened.clear();
    mouse(QEvent::MouseButtonPress, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, Qt::RightButton);
    mouse(QEvent::MouseButtonPress, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {-5, -5}); // let go off the label
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton); // no press before it
    EXPECT_TRUE(opened.empty());
}

TEST_F(LinkLabel, ColourAndUnderlineFollowTheEvents)
{
    enum Event {
        Enter,
        Leave,
        PressLeft,
        PressRight,
        ReleaseLeft,
        ReleaseRight,
        EffectOn,
        EffectOff,
        StdGreen,
        StdBlue,
        PreGreen
    };
    // The colour and underline expected right after the event, so a failure points to the first
    // step that went wrong.
    struct Step {
        Event event;
        TURLLabel::Color color;
        bool underline;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Each label starts blue and underlined with the effect off. A release returns to the standard
    // colour whichever button it names, and even while the pointer is over the label. Switching
    // the effect off brings the underline back but leaves a pressed red alone. Setting a value
    // equal to the current one must not repaint: StdBlue after a left press keeps red.
    const Case cases[] = {
        {"effectOff_pointerChangesNothing", {{Enter, blue, true}, {Leave, blue, true}}},
        {"leftPress_pressedColourUntilRelease",
            {{PressLeft, red, true}, {Leave, red, true}, {ReleaseLeft, blue, true}}},
        {"rightPress_noChange_anyReleaseResets",
            {{PressRight, blue, true}, {PressLeft, red, true}, {ReleaseRight, blue, true}}},
        {"effectOn_hoverUnderlinesInPressedColour",
            {{EffectOn, blue, false}, {Enter, red, true}, {Leave, blue, false}}},
        {"effectOn_clickWhileOver",
            {{EffectOn, blue, false}, {Enter, red, true}, {PressLeft, red, true},
                {ReleaseLeft, blue, true}, {Leave, blue, false}}},
        {"effectOff_restoresUnderlineKeepsColour",
            {{EffectOn, blue, false}, {Enter, red, true}, {Leave, blue, false},
                {PressLeft, red, false}, {EffectOff, red, true}}},
        {"settingPre_showsNothingNew_settingStdShowsIt",
            {{PreGreen, blue, true}, {StdGreen, green, true}, {StdBlue, blue, true}}},
        {"pressedWithEffectOn_usesThePressedColourSet",
            {{PreGreen, blue, true}, {EffectOn, blue, false}, {Enter, green, true}}},
        {"equalStd_doesNothing", {{PressLeft, red, true}, {StdBlue, red, true}}},
        {"equalEffect_doesNothing",
            {{EffectOn, blue, false}, {Enter, red, true}, {EffectOn, red, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new label for each case, so no colour, effect or pressed state carries over from the
        // case before.
        TURLLabel fresh;
        fresh.setText(QStringLiteral("link"));
        fresh.adjustSize();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            const Step& step = c.steps[i];
            auto send = [&](QEvent::Type type, Qt::MouseButton button) {
                const QPoint at(2, 2);
                QMouseEvent event(type, at, fresh.mapToGlobal(at), button,
                    type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(&fresh, &event);
            };
            switch (step.event) {
            case Enter: {
                QEnterEvent event(QPointF(2, 2), QPointF(2, 2), fresh.mapToGlobal(QPointF(2, 2)));
                QApplication::sendEvent(&fresh, &event);
                break;
            }
            case Leave: {
                QEvent event(QEvent::Leave);
                QApplication::sendEvent(&fresh, &event);
                break;
            }
            case PressLeft:
                send(QEvent::MouseButtonPress, Qt::LeftButton);
                break;
            case PressRight:
                send(QEvent::MouseButtonPress, Qt::RightButton);
                break;
            case ReleaseLeft:
                send(QEvent::MouseButtonRelease, Qt::LeftButton);
                break;
            case ReleaseRight:
                send(QEvent::MouseButtonRelease, Qt::RightButton);
                break;
            case EffectOn:
                fresh.SetEffect98(true);
                break;
            case EffectOff:
                fresh.SetEffect98(false);
                break;
            case StdGreen:
                fresh.SetURLColStd(green);
                break;
            case StdBlue:
                fresh.SetURLColStd(blue);
                break;
            case PreGreen:
                fresh.SetURLColPre(green);
                break;
            }
            // Splits the value from the low byte up: green, 0x00FF00, gives 0, 255, 0.
            const QColor expected(
                step.color & 0xFF, (step.color >> 8) & 0xFF, (step.color >> 16) & 0xFF);
            EXPECT_EQ(Shown(fresh), expected);
            EXPECT_EQ(fresh.font().underline(), step.underline);
        }
    }
}

TEST(LinkLabelUrl, DesktopUrlReadsWindowsStyleWebLinks)
{
    struct Case {
        QString link;
        QString url;
    };
    // Backslashes become slashes both after the scheme and within the path, and the space in "a b"
    // is encoded as %20. The mail link has no backslashes and comes through unchanged.
    const Case cases[] = {
        {"http:\\\\www.quorvin.example", "http://www.quorvin.example"},
        {"http:\\\\www.quorvin.example\\docs\\a b", "http://www.quorvin.example/docs/a%20b"},
        {"ftp:\\\\files.quorvin.example", "ftp://files.quorvin.example"},
        {"mailto:author@quorvin.example", "mailto:author@quorvin.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        const QUrl url = TURLLabel::DesktopUrl(c.link);
        EXPECT_TRUE(url.isValid());
        EXPECT_EQ(url.toString(QUrl::FullyEncoded), c.url);
    }
}

} // namespace
