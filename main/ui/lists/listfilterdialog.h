// TSetRepFilt: the filter dialog of the list viewer. One condition per list column (an operator
// and a value); on OK the entries become the viewer's record filter. The entries stay between
// showings until "Törlés" clears them.
#pragma once

#ifndef Q_MOC_RUN
#include "main/core/lists/recordfilter.h"
#endif

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QWidget;

namespace klv {

class WordTable;

class TSetRepFilt : public QDialog {
    Q_OBJECT

public:
    // siteFolder: where the lists of extensions, trunk ports and cost centres come from.
    TSetRepFilt(std::string siteFolder, int languageIndex, QWidget* parent = nullptr);

    // The conditions of the last OK, and their filter text.
    const lists::RecordFilter& filter() const { return filter_; }
    std::string FilterText() const { return filter_.text(); }
    std::string msg(std::string_view key) const;

    void btnResetClick();
    // Reads the entries into the filter (what closing with OK does).
    void buildFilter();

protected:
    void done(int result) override;

private:
    struct Row {
        std::string field;
        QComboBox* op = nullptr;
        QWidget* value = nullptr;
        bool reversedOps = false;  // DK lists ">" before "<"
    };
    std::string valueText(const Row& row) const;
    void fill(QComboBox* combo, const char* sql);

    std::string siteFolder_;
    int language_;
    std::vector<Row> rows_;
    lists::RecordFilter filter_;
};

const WordTable& listFilterWords();

}  // namespace klv
