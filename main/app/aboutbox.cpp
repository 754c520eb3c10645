/*
 * Builds the modal about dialog with the program icon, a bold product line, the version text and,
 * when the ini file's ABOUT URL is an http or https address, a link to it. Clicking the link label
 * or the icon both go through openWebPage, which hands the stored URL to the desktop's browser.
 * After the layout is built, the word table sets the widget captions in the language of the
 * settings.
 */
#include "main/app/aboutbox.h"

#include "main/core/settings/mainsettings.h"
#include "main/core/settings/version.h"
#include "main/ui/common/programicon.h"
#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"
#include "platform/words/wordtable.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace klv {

// The rows are keyed by widget object names such as ProductName and OKButton, with one text per
// language, so each key must match a setObjectName call in the constructor.
const WordTable& aboutWords()
{
    // A function-local static is built once, on the first call, and shared by every dialog after
    // that.
    static const WordTable table{
        {"%Form%", "Névjegy", "About", "Despre"},
        {"ProductName", "Kalvora - telefon hívásadat feldolgozó", "Kalvora - phone call processing", ""},
        {"OKButton", "OK", "OK", "OK"},
    };
    return table;
}

TAboutBox::TAboutBox(const MainSettings& settings, QWidget* parent) : QDialog(parent)
{
    setObjectName("AboutBox");
    setModal(true);
    // The dialog is not deleted when it closes, so whoever created it still owns it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    // An absent key gives an empty string, which makes an invalid URL with no scheme, so the link
    // stays hidden.
    url_ = IniFile(paths::joinPath(settings.ExeDir, kIniFileName)).readString("ABOUT", "URL", "");
    const QUrl url(QString::fromStdString(url_));
    // A valid URL with another scheme, such as ftp, also hides the link and leaves the icon
    // unclickable.
    const bool web = url.isValid() && (url.scheme() == "http" || url.scheme() == "https");

    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName("ProgramIcon");
    ProgramIcon->setPixmap(programIcon().pixmap(64, 64));
    ProgramIcon->setAlignment(Qt::AlignTop);
    ProductName = new QLabel(this);
    ProductName->setObjectName("ProductName");
    QFont bold = ProductName->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    ProductName->setFont(bold);
    Version = new QLabel(programVersionText(), this);
    Version->setObjectName("Version");
    lblLink = new QLabel(this);
    lblLink->setObjectName("lblLink");
    lblLink->setVisible(web);
    if (web) {
        // The URL is HTML-escaped because the label renders rich text; the same string is both the
        // href and the visible text.
        lblLink->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(url.toString().toHtmlEscaped()));
        lblLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        // With external opening off, a click reaches linkActivated and takes the same path as a
        // click on the icon.
        lblLink->setOpenExternalLinks(false);
        connect(lblLink, &QLabel::linkActivated, this, [this] { openWebPage(); });
        ProgramIcon->setCursor(Qt::PointingHandCursor);
        // The filter is installed only when there is a link, so without one a click on the icon
        // does nothing.
        ProgramIcon->installEventFilter(this);
    }

    auto* text = new QVBoxLayout;
    text->setSpacing(6);
    text->addWidget(ProductName);
    text->addWidget(Version);
    text->addWidget(lblLink);
    text->addStretch(1);
    auto* top = new QHBoxLayout;
    top->setSpacing(18);
    top->addWidget(ProgramIcon);
    top->addLayout(text, 1);

    auto* buttons = new QDialogButtonBox(this);
    // This caption is only a default; the word table's OKButton row replaces it.
    OKButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    OKButton->setObjectName("OKButton");
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 14);
    layout->setSpacing(16);
    layout->addLayout(top);
    layout->addWidget(buttons);

    // This must run after every setObjectName above, or rows would find no widget to set.
    aboutWords().apply(this, settings.LanguageIndex);
    setMinimumWidth(420);
}

void TAboutBox::openWebPage() { QDesktopServices::openUrl(QUrl(QString::fromStdString(url_))); }

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    // The filter acts on the mouse release, and returning true consumes the event so nothing else
    // handles that click.
    if (watched == ProgramIcon && event->type() == QEvent::MouseButtonRelease) {
        openWebPage();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace klv
