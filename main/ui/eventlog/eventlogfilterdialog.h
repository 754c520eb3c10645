// TfrmLogFilt: the filter of the event log viewer: a kind (days, users, events) and the values
// of that kind to keep.
#pragma once

// moc cannot read the C++20 library headers that the value types bring in.
#ifndef Q_MOC_RUN
#include "main/core/eventlog/eventlogquery.h"
#endif

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QListWidget;
class QPushButton;

namespace klv {

class WordTable;

class TfrmLogFilt : public QDialog {
    Q_OBJECT

public:
    TfrmLogFilt(std::string sharedDataPath, int languageIndex, QWidget* parent = nullptr);

    // Refills the list with the values of the chosen kind.
    void cbKindChange();
    LogFilterKind kind() const;
    // The selected values, in list order.
    std::vector<std::string> selected() const;

    QComboBox* cbKind = nullptr;
    QListWidget* lbValues = nullptr;
    QPushButton* btnOk = nullptr;

private:
    std::string folder_;
};

const WordTable& logFiltWords();

}  // namespace klv
