#include "gui/turllabel.h"

#include "gui/cursortable.h"

#include <QDesktopServices>
#include <QMouseEvent>

namespace {

QColor ToQColor(TURLLabel::Color color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QString Prefix(TLabelType type)
{
    switch (type) {
    case hmHTTP:
        return QStringLiteral("http:\\\\");
    case hmFTP:
        return QStringLiteral("ftp:\\\\");
    case hmMAIL:
        break;
    }
    return QStringLiteral("mailto:");
}

TURLLabel::LinkCapture& linkCapture()
{
    static TURLLabel::LinkCapture instance;
    return instance;
}

} // namespace

void TURLLabel::SetLinkCapture(LinkCapture capture)
{
    linkCapture() = std::move(capture);
}

TURLLabel::TURLLabel(QWidget* parent)
    : QLabel(parent)
{
    // Every link label refills the shared slot, so the last one made wins.
    CursorTable::SetCursor(
        HandCursorSlot, CursorTable::LoadCursor(QStringLiteral("URLHAND"), QPoint(0, 0)));
    setCursor(CursorTable::Cursor(HandCursorSlot));
    SetEffect98(false);
    SetURLColStd(0xFF0000);
    SetURLColPre(0x0000FF);
    setFontColor(urlColStd_);
    setUnderline(true);
    // Opaque, as labels are unless made transparent.
    setAutoFillBackground(true);
}

void TURLLabel::SetLabelType(TLabelType value)
{
    if (value == labelType_)
        return;
    labelType_ = value;
    update();
}

void TURLLabel::SetURLColStd(Color value)
{
    if (value == urlColStd_)
        return;
    urlColStd_ = value;
    setFontColor(value);
}

void TURLLabel::SetURLColPre(Color value)
{
    if (value == urlColPre_)
        return;
    urlColPre_ = value;
    update();
}

void TURLLabel::SetEffect98(bool value)
{
    if (value == effect98_)
        return;
    effect98_ = value;
    setUnderline(!value);
}

QString TURLLabel::Link() const
{
    QString link = Prefix(labelType_) + text();
    if (link.size() > MaxLinkLength) {
        // Never half a character: a pair of surrogates stays whole or goes.
        const bool splitsPair = link.at(MaxLinkLength - 1).isHighSurrogate();
        link.truncate(MaxLinkLength - (splitsPair ? 1 : 0));
    }
    return link;
}

QUrl TURLLabel::DesktopUrl(const QString& link)
{
    QString url = link;
    if (url.startsWith(Prefix(hmHTTP)) || url.startsWith(Prefix(hmFTP)))
        url.replace(u'\\', u'/');
    return QUrl(url, QUrl::TolerantMode);
}

void TURLLabel::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    if (effect98_) {
        setFontColor(urlColPre_);
        setUnderline(true);
    }
}

void TURLLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    if (effect98_) {
        setFontColor(urlColStd_);
        setUnderline(false);
    }
}

void TURLLabel::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    // Keep the press, so that its release comes back here.
    event->accept();
    if (event->button() == Qt::LeftButton) {
        leftPressed_ = true;
        setFontColor(urlColPre_);
    }
}

void TURLLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    event->accept();
    // A click is a left press and release both on the label; it comes first,
    // then the colour returns to rest, whichever button was let go.
    if (event->button() == Qt::LeftButton && leftPressed_) {
        leftPressed_ = false;
        if (rect().contains(event->position().toPoint()))
            Click();
    }
    setFontColor(urlColStd_);
}

void TURLLabel::Click()
{
    // What the desktop makes of the link is of no concern.
    if (linkCapture())
        linkCapture()(Link());
    else
        QDesktopServices::openUrl(DesktopUrl(Link()));
}

void TURLLabel::setFontColor(Color color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, ToQColor(color));
    setPalette(p);
}

void TURLLabel::setUnderline(bool on)
{
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}
