// Screenshots of the server window and its users and rights dialogs, for a look by eye; never run
// by CTest. Usage: klvnet_windowshots <folder with bin/, wwwRoot/, wwwTemplate/, _data/> <output folder>
// (the folder as the browser test installs it, its data made by klvnet_testdata).

#include "platform/ini/inifile.h"
#include "web/core/webcore.h"
#include "web/core/webrequest.h"
#include "web/ui/rightsdialog.h"
#include "web/ui/usersdialog.h"
#include "web/ui/webservform.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <string>

using namespace klv;
using namespace klv::web;

namespace {

bool save(QWidget* w, const std::string& file)
{
    w->show();
    QApplication::processEvents();
    if (w->grab().save(QString::fromStdString(file)))
        return true;
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <installed folder> <output folder>\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    const std::string root = std::string(argv[1]) + "/";
    const std::string out = std::string(argv[2]) + "/";
    IniFile ini(root + "bin/klvnet.ini");
    ini.writeString("Config", "ServIP", "127.0.0.1");
    ini.writeString("Config", "Port", "0");

    auto* form = new TWebServForm(root + "bin/");
    form->show();
    QApplication::processEvents();
    for (const char* body :
         {"LoginName=anna&LoginPass=anna-pw", "LoginName=admin&LoginPass=admin-pw", "LoginName=anna&LoginPass=wrong"}) {
        WebRequest login;
        login.method = "POST";
        login.path = "/login.html";
        login.peer = "127.0.0.1";
        login.body = body;
        form->server().core()->handle(login);
    }
    form->tmrUsersTimer();
    form->showWaitingLines();
    bool ok = save(form, out + "webservform.png");

    {
        TfrmUsers users(form->settings().DataPath, &form->server().core()->sessions());
        ok = save(&users, out + "users.png") && ok;
        TfrmRights rights(form->settings().DataPath, 2);
        ok = save(&rights, out + "rights.png") && ok;
    }
    delete form;
    return ok ? 0 : 1;
}
