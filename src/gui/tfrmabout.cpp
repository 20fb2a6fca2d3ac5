/*
 * Builds the About window in its constructor: a fixed-size sunken panel holding a credit line, two
 * captions and three links. Place makes each label, and PlaceLink adds the link type and
 * background to it. The web and mail constants serve as captions without a scheme; TURLLabel
 * derives the link it opens from the caption and the label type.
 */
#include "gui/tfrmabout.h"

#include "gui/turllabel.h"
#include "gui/windowplacement.h"
#include "quorvinversion.h"

#include <QFrame>
#include <QLabel>

namespace {

// Who made the program and where to reach them: the only place these live.
constexpr char creditLine[] = "Quorvin " QUORVIN_VERSION " by the Quorvin team";
constexpr char homePage[] = "www.quorvin.example";
constexpr char authorMail[] = "dev@quorvin.example";
constexpr char supportMail[] = "help@quorvin.example";

template <typename Label>
Label* Place(QWidget* panel, const char* name, const QString& caption, QPoint at)
{
    auto* label = new Label(panel);
    label->setObjectName(QLatin1StringView(name));
    label->setText(caption);
    label->move(at);
    // Comes after the text is set: no layout sizes the label, and a link's click counts only
    // inside its rectangle.
    label->adjustSize();
    return label;
}

TURLLabel* PlaceLink(QWidget* panel, const char* name, const char* caption, QPoint at,
    TLabelType type, bool transparent)
{
    auto* link = Place<TURLLabel>(panel, name, QString::fromUtf8(caption), at);
    link->SetLabelType(type);
    link->setAutoFillBackground(!transparent);
    return link;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* owner)
    // A dialog to the platform: it then stays above the main window it
    // belongs to, while leaving it usable.
    : SingleWindow(owner,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    // Closing deletes the window and, through Qt parenthood, the panel and its labels.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(321, 100);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setGeometry(rect());

    Label1 = Place<QLabel>(Panel1, "Label1", QString::fromUtf8(creditLine), {88, 16});
    Label2 = Place<QLabel>(Panel1, "Label2", QStringLiteral("HomePage"), {48, 48});
    URLLabel1 = PlaceLink(Panel1, "URLLabel1", homePage, {40, 64}, hmHTTP, false);
    Label3 = Place<QLabel>(Panel1, "Label3", QStringLiteral("Email"), {208, 48});
    // The mail links start 16 pixels apart; being transparent, neither fills its background over
    // the other.
    URLLabel2 = PlaceLink(Panel1, "URLLabel2", authorMail, {168, 64}, hmMAIL, true);
    URLLabel3 = PlaceLink(Panel1, "URLLabel3", supportMail, {168, 80}, hmMAIL, true);

    // Needs the size fixed above to work out the position.
    CenterOnOwner(this);
}
