// TProForm: the splash window with the progress bar shown while the program starts.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

namespace klv {

class WordTable;

class TProForm : public QDialog {
    Q_OBJECT

public:
    explicit TProForm(int languageIndex, QWidget* parent = nullptr);

    // One step of the start-up (a tenth of the bar).
    void StepIt();

    QLabel* lblCaption = nullptr;
    QProgressBar* ProgBar = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
};

const WordTable& proFormWords();

}  // namespace klv
