// TfrmHon: the localisation of the current site. A click on the site's primary area on the map
// offers the places of that area; Ok writes the area, the place and the default service package
// into the site record and the site's top trunk groups.
#pragma once

#include "platform/rights/rightproof.h"

#include <QDialog>

#include <string>

class QComboBox;
class QLabel;
class QPushButton;

namespace klv {

class AreaMap;
struct MainSettings;
class UserSession;
class WordTable;

class TfrmHon : public QDialog {
    Q_OBJECT

public:
    TfrmHon(MainSettings& settings, UserSession& session, RightProof<rights::Hon> right, QWidget* parent = nullptr);

    // A click on an area label.
    void areaClick(int code, const std::string& caption);
    void btnOkClick();
    std::string msg(std::string_view key) const;

    AreaMap* imgMap = nullptr;
    QLabel* lblKorzn = nullptr;
    QLabel* lblHelyn = nullptr;
    QComboBox* cbCsomag = nullptr;
    QLabel* lblHelyseg = nullptr;
    QComboBox* cbHely = nullptr;
    QPushButton* btnOk = nullptr;

private:
    MainSettings& s_;
    UserSession& session_;
    int areaCode_ = 0;
    std::string areaCaption_;
    bool changed_ = false;
    RightProof<rights::Hon> right_;
};

const WordTable& honWords();

}  // namespace klv
