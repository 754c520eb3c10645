// THotelForm: the hotel rooms window. It keeps one stay per room (check-in and check-out, through
// the core's HotelStays) and writes the stay list of a room, which the opening command then shows
// in the list viewer.
#pragma once

#include "main/core/hotel/hotelstays.h"
#include "platform/rights/rightproof.h"

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace klv {

struct MainSettings;

class THotelForm : public QDialog {
    Q_OBJECT

public:
    explicit THotelForm(const MainSettings& settings, RightProof<rights::Hotel> right, QWidget* parent = nullptr);

    std::string msg(std::string_view key) const;

    // Results for the opening command.
    bool ListMade = false;
    std::string ListFileName;

    const std::vector<hotel::HotelStay>& stays() const { return stays_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The handlers.
    void FormActivate();
    void lbRoomsClick();
    void edRoomChange();
    void btnAddRoomClick();
    void btnSaveClick();
    void btnDeleteClick();
    void btnListClick();
    void setNow(bool checkIn);

    struct TimeFields {
        QSpinBox* year = nullptr;
        QComboBox* month = nullptr;
        QSpinBox* day = nullptr;
        QSpinBox* hour = nullptr;
        QSpinBox* minute = nullptr;
    };
    QWidget* timeGroup(TimeFields& f, const char* groupName, const char* prefix, bool checkIn);
    void setFields(TimeFields& f, const DateTime& when);
    DateTime fieldsValue(const TimeFields& f) const;
    void monthLength(TimeFields& f);
    void fieldChanged();
    int roomIndex(const std::string& room) const;
    void fillRooms();

    const MainSettings& settings_;
    hotel::HotelStays store_;
    std::vector<hotel::HotelStay> stays_;
    bool settingFields_ = false;
    int keyRow_ = -1;  // the current row when a key went down on lbRooms
    bool activated_ = false;

    QListWidget* lbRooms = nullptr;
    QLineEdit* edRoom = nullptr;
    TimeFields in_, out_;
    QPushButton* btnAddRoom = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnList = nullptr;
    QPushButton* btnDelete = nullptr;
    RightProof<rights::Hotel> right_;
};

}  // namespace klv
