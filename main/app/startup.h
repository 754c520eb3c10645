// The start-up of the desktop program after the single-instance check: the main window first,
// then behind the splash window the data module and the login dialog, and the login.
#pragma once

#include <memory>

namespace klv {

class Pricing;
class TableChecks;
class TDM1;
class TMainForm;
class TPasswordDlg;

// The main window with its re-pricing window set.
std::unique_ptr<TMainForm> createMainForm(TableChecks& checks, Pricing& pricing);
// The data module, owned by the main window and following its language.
TDM1* createDataModule(TMainForm& mainForm);
// The login dialog over the main window's session, owned by the main window and following its
// language; the master code comes from Kalvora.ini.
TPasswordDlg* createLoginDialog(TMainForm& mainForm);

// Makes the windows above in their fixed order and asks for the login. The main window when
// somebody is logged in (the message loop may run); nullptr when the program is to end (also,
// said, when Kalvora.ini is there but cannot be read).
std::unique_ptr<TMainForm> startProgram(TableChecks& checks, Pricing& pricing);

}  // namespace klv
