// The about box: the program's icon, product line, version with the build date of the program
// file and a link to the maker's web page (Kalvora.ini [ABOUT] URL).
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

namespace klv {

struct MainSettings;
class WordTable;

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    TAboutBox(const MainSettings& settings, QWidget* parent = nullptr);

    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* lblLink = nullptr;
    QPushButton* OKButton = nullptr;

    const std::string& webPage() const { return url_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openWebPage();
    std::string url_;
};

const WordTable& aboutWords();

}  // namespace klv
