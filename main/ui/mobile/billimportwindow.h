#pragma once
// The window both mobile bill imports run in ("Elektronikus híváslista importálása"): it asks
// for the bill file when it is first shown, runs the import with its progress and a cancel
// button, shows an error in a message box, and at its end says what it did: items filed, items
// filed already, the lines refused with their reasons and the texts cut, or why nothing could be
// filed. "Bezárás" closes it; without a file it closes at once.

#include "main/core/mobile/billimport.h"

#include <QDialog>

#include <functional>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace klv {

struct MainSettings;

class BillImportWindow : public QDialog, public mobile::BillImportEvents {
    Q_OBJECT

public:
    ~BillImportWindow() override = default;

    // The file chooser; tests replace it. An empty answer imports nothing.
    std::function<QString(const QString& startFolder)> chooseFile;

    // What the last import did (all zero when nothing was imported).
    const mobile::BillImportResult& result() const { return result_; }

    QLabel* lblFile = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* lblDevice = nullptr;
    QLabel* lblDate = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lblResult = nullptr;
    QListWidget* lbResult = nullptr;

    // Asks whether to stop while the import runs; closes the window after it.
    void btnCancelClick();

    // BillImportEvents
    void fileName(const std::string& name) override;
    void progress(int percent) override;
    void lineRead(const std::string& device, const std::string& dateText) override;
    bool stopAfterDuplicates() override;
    bool stopRequested() override;
    void ended(const mobile::BillImportResult& result) override;

protected:
    BillImportWindow(MainSettings& settings, const char* objectName, QWidget* parent);
    void showEvent(QShowEvent* event) override;

    // Asks what the import needs besides the file; false imports nothing.
    virtual bool prepare() { return true; }
    virtual mobile::BillImportResult importBill(const std::string& path, Database& site) = 0;

    MainSettings& s_;

private:
    void FormActivate();
    QString startFolder() const;
    void showReport();

    bool activated_ = false;
    bool stop_ = false;
    bool done_ = false;
    mobile::BillImportResult result_;
};

}  // namespace klv
