#pragma once
// TfrmMobEszkoz: the register of mobile devices ("Mobil eszközök"): owners, billing, new
// devices, changed numbers and deletions, and the registration of the devices of the bill items.

#include "main/core/mobile/deviceregister.h"
#include "platform/rights/rightproof.h"

#include <QDialog>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QGroupBox;
class QAction;

namespace klv {

struct MainSettings;

class TfrmMobEszkoz : public QDialog {
    Q_OBJECT

public:
    explicit TfrmMobEszkoz(MainSettings& settings, RightProof<rights::MobEszk> right, QWidget* parent = nullptr);
    ~TfrmMobEszkoz() override;

    QListWidget* lbEszkoz = nullptr;
    QComboBox* cbTulaj = nullptr;
    QLineEdit* edHivoszam = nullptr;
    QCheckBox* chkSzamlaz = nullptr;
    QGroupBox* rgRelation = nullptr;
    QRadioButton* rbExtension = nullptr;
    QRadioButton* rbPin = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnModif = nullptr;
    QPushButton* btnOk = nullptr;
    QAction* mnuRefresh = nullptr;

    // The device an item of lbEszkoz stands for.
    const mobile::Device& deviceOf(const QListWidgetItem* item) const;
    const std::vector<mobile::Owner>& ownersOf(bool pin) const { return pin ? pins_ : extensions_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void lbEszkozClick();
    void rgRelationClick();
    void edHivoszamChange();
    void btnNewClick();
    void btnModifClick();
    void btnDeleteClick();
    void mnuRefreshClick();
    void fillOwners(bool pin, int selected);
    QListWidgetItem* addItem(const mobile::Device& device);
    mobile::Device editedDevice(bool forModify) const;
    bool pinChosen() const;
    void run(const std::function<void()>& handler);

    MainSettings& s_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<mobile::DeviceRegister> register_;
    std::vector<mobile::Owner> extensions_, pins_;
    std::vector<std::unique_ptr<mobile::Device>> devices_;
    int keyRow_ = -1;  // the current row when a key went down on lbEszkoz
    bool filling_ = false;
    RightProof<rights::MobEszk> right_;
};

}  // namespace klv
