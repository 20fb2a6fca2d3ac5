#pragma once

#include <QLabel>
#include <QUrl>

#include <cstdint>
#include <functional>

// What a link label opens: a web page, a mail address or an ftp site.
enum TLabelType : std::uint8_t { hmHTTP = 0, hmMAIL = 1, hmFTP = 2 };

// A text label drawn as a link: a hand cursor, underlined, and pressed in
// another colour; a click hands its link to the desktop.
class TURLLabel final : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TURLLabel)
    Q_PROPERTY(TLabelType LabelType READ LabelType WRITE SetLabelType)
    Q_PROPERTY(int URLColStd READ URLColStd WRITE SetURLColStd)
    Q_PROPERTY(int URLColPre READ URLColPre WRITE SetURLColPre)
    Q_PROPERTY(bool Effect98 READ Effect98 WRITE SetEffect98)

public:
    // Colours as numbers: red in the lowest byte, then green, then blue.
    using Color = std::int32_t;
    static constexpr int HandCursorSlot = 25;
    static constexpr int MaxLinkLength = 79;

    explicit TURLLabel(QWidget* parent = nullptr);

    // Each setter does nothing when the value is the one it already holds.
    TLabelType LabelType() const { return labelType_; }
    void SetLabelType(TLabelType value);
    // The colour at rest; setting it also shows it.
    Color URLColStd() const { return urlColStd_; }
    void SetURLColStd(Color value);
    // The colour while pressed (and hovered, with Effect98); setting it shows nothing new.
    Color URLColPre() const { return urlColPre_; }
    void SetURLColPre(Color value);
    // Hover effect: no underline at rest, underlined in URLColPre under the pointer.
    bool Effect98() const { return effect98_; }
    void SetEffect98(bool value);

    // The prefix of the label's type followed by its caption, cut to at most
    // MaxLinkLength characters.
    QString Link() const;
    // The link as the desktop understands it: web and ftp links written with
    // "\" in the Windows way get "/" in their place.
    static QUrl DesktopUrl(const QString& link);

    using LinkCapture = std::function<void(const QString& link)>;
    // While set, clicks hand their links to the capture and nothing is
    // launched; null hands them to the desktop again.
    static void SetLinkCapture(LinkCapture capture);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Click();
    void setFontColor(Color color);
    void setUnderline(bool on);

    TLabelType labelType_ = hmHTTP;
    Color urlColStd_ = 0;
    Color urlColPre_ = 0;
    bool effect98_ = false;
    bool leftPressed_ = false;
};
