/*
 * Builds the about dialog: the product name in a larger bold font, the version text, and one link
 * label each for the HTTP library and for Qt, with the versions they report. A link opens in the
 * desktop browser only when its scheme is http or https.
 */
#include "web/ui/webaboutbox.h"

#include "platform/app/programversion.h"
#include "web/server/httplistener.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace klv::web {

namespace {

// Both url and text are HTML-escaped before going into the anchor, so characters such as & or < in
// them cannot change the label's markup.
QLabel* linkLabel(QWidget* parent, const char* name, const QString& text, const QString& url)
{
    auto* label = new QLabel(QString("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped()), parent);
    label->setObjectName(name);
    label->setToolTip(url);
    label->setCursor(Qt::PointingHandCursor);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    QObject::connect(label, &QLabel::linkActivated, parent, [](const QString& link) {
        const QUrl u(link);
        // Any other scheme is ignored, so the label opens only web addresses.
        if (u.scheme() == "https" || u.scheme() == "http")
            QDesktopServices::openUrl(u);
    });
    return label;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName("AboutBox");
    setWindowTitle(QString::fromUtf8("Névjegy"));
    ProductName = new QLabel(QString::fromUtf8("Kalvora intranetes kiegészítés"), this);
    ProductName->setObjectName("ProductName");
    QFont big = ProductName->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.2);
    ProductName->setFont(big);
    Version = new QLabel(QString::fromUtf8("Webes lekérdező kiszolgáló, %1").arg(programVersionText()), this);
    Version->setObjectName("Version");
    lblLibrary = linkLabel(this, "lblLibrary", QString::fromStdString("cpp-httplib " + listenerLibraryVersion()),
                           "https://github.com/yhirose/cpp-httplib");
    // QT_VERSION_STR is the Qt version the program was compiled against, not the one loaded at run
    // time.
    lblToolkit = linkLabel(this, "lblToolkit", QString("Qt %1").arg(QT_VERSION_STR), "https://www.qt.io/");
    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProductName);
    layout->addWidget(Version);
    layout->addSpacing(8);
    layout->addWidget(new QLabel(QString::fromUtf8("Felhasznált komponensek:"), this));
    layout->addWidget(lblLibrary);
    layout->addWidget(lblToolkit);
    layout->addWidget(OKButton, 0, Qt::AlignRight);
}

}  // namespace klv::web
