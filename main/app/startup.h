#pragma once
// The start-up of the desktop program after the single-instance check: the main window first,
// then behind the splash window the data module and the login dialog, and the login.

namespace klv {

class Pricing;
class TableChecks;

// Creates MainForm, DM1 and PasswordDlg in their fixed order and asks for the login. True when
// somebody is logged in (the message loop may run); false when the program is to end.
bool createStartupWindows(TableChecks& checks, Pricing& pricing);

}  // namespace klv
