#include "Url.h"

#include "Application.h"
#include "Exception.h"
#include "Messages.h"
#include "RunGuarded.h"
#include "Shell.h"
#include "UrlAccessible.h"

#include <QAccessible>

#include <QCursor>
#include <QFont>
#include <QPalette>
#include <QPointer>

#include <string>

TUrl::TUrl(QWidget* owner) : TLabel(owner) {
    QFont linkFont = font();
    linkFont.setFamilies({QStringLiteral("Arial")});
    linkFont.setPointSize(10);
    linkFont.setBold(false);
    linkFont.setItalic(false);
    linkFont.setStrikeOut(false);
    linkFont.setUnderline(true);
    setFont(linkFont);
    QPalette linkPalette = palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    setPalette(linkPalette);

    // CaptionChange is still false here, so only the stored link is set.
    SetLink(QString());
    SetCaption(Link());
    captionChange_ = true;
    setCursor(Qt::PointingHandCursor);
    connect(this, &TLabel::clicked, this, &TUrl::Open);
    // Screen readers reach every link label through this one factory, registered with the first.
    static const bool accessible = (QAccessible::installFactory(&UrlAccessible::Create), true);
    (void)accessible;

    schemePrefixes_ = {
        QStringLiteral("http://"), QStringLiteral("https://"), QStringLiteral("ftp://"),
        QStringLiteral("file://"), QStringLiteral("news:"),    QStringLiteral("mailto:"),
        QStringLiteral("gopher:"), QStringLiteral("telnet:"),  QStringLiteral("socks:"),
    };
}

void TUrl::SetLink(const QString& value) {
    if (captionChange_) SetCaption(value);

    QString link = value;
    if (!link.startsWith(QLatin1String("mailto:")) && link.contains(QLatin1Char('@')))
        link.prepend(QLatin1String("mailto:"));
    if (link.startsWith(QLatin1String("www."))) link.prepend(QLatin1String("http://"));
    link_ = link;

    // A label just placed on a form still shows its component name; the link reads better.
    if (Caption() == objectName()) SetCaption(link_);
}

void TUrl::Open() {
    // Through the guard, so nothing a click sets off can escape into the event loop.
    RunGuarded([this] { Connect(this); });
}

void TUrl::Connect(TObject* /*Sender*/) {
    // Each prefix is tested; no two of them can start the same link, so it opens at most once.
    for (const QString& prefix : schemePrefixes_) {
        if (link_.startsWith(prefix)) {
            const std::string noProgram = Msg::NoProgramForLink(link_);
            // The opener may report only later that no program took the link; the error box
            // then comes from the event loop, as long as this label is still there.
            const QPointer<TUrl> self(this);
            auto failedLater = [self, noProgram] {
                if (self != nullptr) RunGuarded([&] { throw Exception(noProgram); });
            };
            QWidget* owner = Application != nullptr ? Application->MainWindow() : nullptr;
            if (ShellExecuteA(owner, "open", link_.toUtf8().constData(), "", "", SW_SHOWMAXIMIZED,
                              failedLater) <= HighestShellError)
                throw Exception(noProgram);
        }
    }
}

// The classes of this unit that form resources may name.
#include "FormClasses.h"

void RegisterUrlClasses(ClassTable& classes) {
    classes.Register<TUrl>(QStringLiteral("TUrl"));
}
