#pragma once
// TAboutBox: the web server's about box: the program, its version and the components it is
// built on, each with a link to its home page.

#include <QDialog>

class QLabel;
class QPushButton;

namespace klv::web {

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* lblLibrary = nullptr;
    QLabel* lblToolkit = nullptr;
    QPushButton* OKButton = nullptr;
};

}  // namespace klv::web
