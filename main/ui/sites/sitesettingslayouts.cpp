// TSysName: the exchange record layouts of the site's collection folder.
#include "main/ui/sites/sitesettingsdialog.h"

#include "main/core/masterdata/recordmonitor.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/masterdata/exchangelayouteditor.h"
#include "platform/fs/paths.h"
#include "platform/notify/notifier.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace klv {

void TSysName::btnRecDefClick()
{
    if (!SaveSite())
        return;
    const std::string keep = cmbTipus->currentText().toStdString();
    // The collection folder: the route and the site's folder name under it; the site folder holds
    // the last file imported.
    const std::string route = paths::withTrailingSlash(edtRoute->text().toStdString());
    const auto folder = paths::safeJoin(route, edtDir->text().toStdString());
    const std::string collection = paths::withTrailingSlash(folder ? *folder : route);
    const auto site = paths::safeJoin(s_.SharedDataPath, edtDir->text().toStdString());
    const MonitorSample sample =
        monitorSample(collection, site ? paths::withTrailingSlash(*site) : std::string(), msg("@cTeleDatOpenError"));
    if (!sample.error.empty())
        showError(sample.error + "\n( " + collection + "tele.dat )");
    {
        TfrmKpLeir editor(s_, right_, this);
        editor.Memo1->setPlainText(QString::fromStdString(sample.text));
        editor.exec();
    }
    fillTypes(keep);
}

}  // namespace klv
