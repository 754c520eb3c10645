#pragma once
// TForm1: the only window of bdepurge ("BDE uninstall"): a warning, the question whether to
// remove the database engine, "Igen" to remove it and "Nem" to leave everything as it is. The
// dialog closes after either answer.

#include <QDialog>

namespace klv::bdepurge {

class TForm1 : public QDialog {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

private:
    void btnYesClick();
};

}  // namespace klv::bdepurge
