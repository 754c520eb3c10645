// TMainForm: the commands that open the administration windows.
#include "main/shell/mainform.h"

#include "main/shell/dbedit.h"

namespace klv {

void TMainForm::mnuCallDataClick()
{
    TDBEditor editor(*this, this);
    editor.exec();
}

}  // namespace klv
