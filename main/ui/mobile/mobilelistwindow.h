#pragma once
// TfrmMobList: the mobile call lists ("T-Mobil híváslista"): the bill items of one device and one
// period, item by item or grouped, with the device's totals; ordered, exported, printed; and the
// re-classification and the deletion of the period's items.

#include "main/core/mobile/mobileexport.h"
#include "platform/rights/rightproof.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPagedPaintDevice;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabBar;
class QTableWidget;
class QAction;
class QWidget;

namespace klv {

struct MainSettings;

class TfrmMobList : public QDialog {
    Q_OBJECT

public:
    explicit TfrmMobList(MainSettings& settings, RightProof<rights::Outgo> right, QWidget* parent = nullptr);
    ~TfrmMobList() override;

    // Hooks the tests replace: the export file and its filter (1 to 5; an empty name cancels),
    // and the paint device of a print (nullptr cancels).
    std::function<std::pair<QString, int>(const QString& proposed)> chooseExportFile;
    std::function<std::unique_ptr<QPagedPaintDevice>()> choosePrinter;

    const mobile::MobileListData& shown() const { return list_; }
    const mobile::MobileTotals& totals() const { return totals_; }
    std::string device() const;

    QComboBox* cbMobils = nullptr;
    QLineEdit* edStart = nullptr;
    QLineEdit* edEnd = nullptr;
    QPushButton* btnExecute = nullptr;
    QTabBar* tcMobList = nullptr;
    QTableWidget* grdMobList = nullptr;
    QComboBox* cbOrder = nullptr;
    QRadioButton* rbAscending = nullptr;
    QRadioButton* rbDescending = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* lblCount = nullptr;
    QLabel* lblSum = nullptr;
    QWidget* pnlTop = nullptr;
    QAction* mnuExport = nullptr;
    QAction* Nyomtats1 = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuSetPriv = nullptr;
    QAction* mnuDelCalls = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void cbMobilsChange();
    void tcMobListChange();
    void btnExecuteClick();
    void cbOrderChange();
    void mnuExportClick();
    void Nyomtats1Click();
    void mnuSetPrivClick();
    void mnuDelCallsClick();
    // Reads the two period edits; a text that does not read is told (and, with focus, its edit
    // gets the focus back).
    bool readPeriod(bool focus);
    void computeTotals();
    void loadList(int orderColumn, bool descending);
    void fillGrid();
    void run(const std::function<void()>& handler);

    MainSettings& s_;
    std::unique_ptr<Database> site_;
    std::unique_ptr<mobile::CalledDirectory> directory_;
    std::unique_ptr<mobile::MobileDisplayTexts> texts_;
    std::vector<mobile::MobileDeviceItem> devices_;
    mobile::MobileListData list_;
    mobile::MobileTotals totals_;
    // The period of the list shown, of its totals and of its print page, with the texts it was
    // read from.
    mobile::MobilePeriod period_;
    std::string periodStart_, periodEnd_;
    bool filling_ = false;
    RightProof<rights::Outgo> right_;
};

}  // namespace klv
