/*
 * Lets the user set where the current site is. The map reports a clicked area, the dialog then
 * offers that area's places, and the package combo starts on the settings' default package.
 * Nothing is written until Ok, and only after an area has been clicked. btnOkClick then needs both
 * a package and a place; it logs the change, writes the localisation with the Hon right, and makes
 * the chosen package the settings' default.
 */
#include "main/ui/masterdata/sitelocalisationdialog.h"

#include "main/core/masterdata/localisation.h"
#include "main/core/settings/mainsettings.h"
#include "main/core/sites/sitestore.h"
#include "main/core/users/usersession.h"
#include "main/ui/masterdata/areamap.h"
#include "platform/notify/notifier.h"
#include "platform/words/wordtable.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace klv {

const WordTable& honWords()
{
    // Unlike the other master data windows, this table has no refusal words under it.
    static const WordTable table{
        {"%Form%", "Honosítás", "Localization", ""},
        {"lblKorz", "Körzet :", "Area:", ""},
        {"lblHely", "Helység :", "City:", ""},
        {"lblCsomag", "Szolgáltatói csomag", "Serv.Prov. Package", ""},
        {"lblHelyseg", "Helység", "City", ""},
        {"btnOk", "&Ok", "&Ok", ""},
        {"@cImageHint", "Kattintson a telepítési körzetre", "Click on installation site", ""},
        {"@cHonos", "Honosit:", "Localize:", ""},
        {"@cNoPackageItem", "(nincs csomag)", "(no package)", ""},
        {"@cNoPlaceItem", "(nincs helység)", "(no place)", ""},
        {"@cNoPackage", "Nincs szolgáltatói csomag: előbb a díjtáblákban vegye fel a csomagokat.",
         "There is no service package: enter the packages in the tariff tables first.", ""},
        {"@cNoPlace", "A választott körzethez nincs helység felvéve a helységek között.",
         "No place of the chosen area is among the places.", ""},
    };
    return table;
}

TfrmHon::TfrmHon(MainSettings& settings, UserSession& session, RightProof<rights::Hon> right, QWidget* parent)
    : QDialog(parent), s_(settings), session_(session), right_(right)
{
    setObjectName("frmHon");
    setModal(true);
    imgMap = new AreaMap(this);
    // msg reads the word table itself, so the hint is in the user's language even before apply
    // runs.
    imgMap->setToolTip(QString::fromStdString(msg("@cImageHint")));

    // Labels get object names so the word table can give them their text. lblKorzn and lblHelyn
    // have no row in the table, so they keep the values set below.
    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        return l;
    };
    lblKorzn = label("lblKorzn");
    lblHelyn = label("lblHelyn");
    for (QLabel* l : {lblKorzn, lblHelyn}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    cbCsomag = new QComboBox(this);
    cbCsomag->setObjectName("cbCsomag");
    lblHelyseg = label("lblHelyseg");
    cbHely = new QComboBox(this);
    cbHely->setObjectName("cbHely");
    // The place choice appears only after an area click, which is also what opens Ok.
    lblHelyseg->setVisible(false);
    cbHely->setVisible(false);
    btnOk = new QPushButton(this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnOk->setEnabled(false);

    auto* side = new QVBoxLayout;
    auto* info = new QFormLayout;
    info->addRow(label("lblKorz"), lblKorzn);
    info->addRow(label("lblHely"), lblHelyn);
    side->addLayout(info);
    side->addSpacing(12);
    side->addWidget(label("lblCsomag"));
    side->addWidget(cbCsomag);
    side->addSpacing(8);
    side->addWidget(lblHelyseg);
    side->addWidget(cbHely);
    side->addStretch(1);
    side->addWidget(btnOk);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 12, 10);
    layout->addWidget(imgMap, 1);
    layout->addLayout(side);
    resize(1180, 640);

    honWords().apply(this, s_.LanguageIndex);

    // The stored localisation of the current site.
    if (const auto site = SiteStore(s_.SharedDataPath).byId(s_.SysID)) {
        lblKorzn->setText(QString::fromStdString(site->PRK));
        // CITY holds a place number as text. It is looked up by number, and when no name comes
        // back the raw text is shown: for example, CITY "12" with no place 12 shows "12".
        const std::string place =
            site->CITY.empty() ? std::string() : placeName(s_.SharedDataPath, std::atoi(site->CITY.c_str()));
        lblHelyn->setText(QString::fromStdString(place.empty() ? site->CITY : place));
    }
    // chosen stays 0 when the default package is not among the packages, so the first one is
    // selected. With no packages the index is -1 and the placeholder shows.
    int chosen = 0;
    for (const NamedId& p : servicePackages(s_.SharedDataPath)) {
        cbCsomag->addItem(QString::fromStdString(p.name), p.id);
        if (p.id == s_.SysDefSzolg)
            chosen = cbCsomag->count() - 1;
    }
    cbCsomag->setCurrentIndex(cbCsomag->count() ? chosen : -1);
    cbCsomag->setPlaceholderText(QString::fromStdString(msg("@cNoPackageItem")));
    cbHely->setPlaceholderText(QString::fromStdString(msg("@cNoPlaceItem")));

    // Exceptions are caught inside the slot and shown to the user, so a failing store call does
    // not leave through the Qt event loop.
    connect(imgMap, &AreaMap::areaClicked, this, [this](int code, const QString& caption) {
        try {
            areaClick(code, caption.toStdString());
        } catch (const std::exception& e) {
            showError(e.what());
        }
    });
    // activated fires on user choices only, so filling the combos in code does not mark the dialog
    // changed.
    connect(cbCsomag, &QComboBox::activated, this, [this] { changed_ = true; });
    connect(cbHely, &QComboBox::activated, this, [this] { changed_ = true; });
    connect(btnOk, &QPushButton::clicked, this, [this] {
        try {
            btnOkClick();
        } catch (const std::exception& e) {
            showError(e.what());
        }
    });
}

std::string TfrmHon::msg(std::string_view key) const { return honWords().text(key, s_.LanguageIndex); }

void TfrmHon::areaClick(int code, const std::string& caption)
{
    // The area's number and caption are kept for Ok. The place list is rebuilt for this area with
    // its first place selected, or with none when the area has no place.
    areaCode_ = code;
    areaCaption_ = caption;
    changed_ = true;
    btnOk->setEnabled(true);
    cbHely->clear();
    for (const NamedId& p : areaPlaces(s_.SharedDataPath, code))
        cbHely->addItem(QString::fromStdString(p.name), p.id);
    cbHely->setCurrentIndex(cbHely->count() ? 0 : -1);
    lblHelyseg->setVisible(true);
    cbHely->setVisible(true);
    lblKorzn->setText(QString::fromStdString(caption));
}

void TfrmHon::btnOkClick()
{
    // Ok without an area click writes nothing, since areaCode_ is still 0.
    if (changed_ && areaCode_ != 0) {
        // Nothing is saved without a package and a place: say which is missing, and stay.
        std::string missing;
        if (cbCsomag->count() == 0)
            missing = msg("@cNoPackage");
        // With neither a package nor a place, both messages show, one per line.
        if (cbHely->count() == 0)
            missing += (missing.empty() ? "" : "\n") + msg("@cNoPlace");
        if (!missing.empty()) {
            showWarning(missing, msg("%Form%"));
            return;
        }
        session_.Writelog(msg("@cHonos") + areaCaption_);
        SiteLocalisation l;
        l.sysId = s_.SysID;
        l.placeId = cbHely->currentData().toInt();
        l.areaCaption = areaCaption_;
        l.areaCode = areaCode_;
        l.packageId = cbCsomag->currentData().toInt();
        // The settings' default package follows the choice, so the next opening preselects it.
        s_.SysDefSzolg = l.packageId;
        writeLocalisation(right_, s_.SharedDataPath, s_.SiteDataPath, l);
    }
    accept();
}

}  // namespace klv
