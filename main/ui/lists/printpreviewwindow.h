// TPrevForm: the program's print preview, shared by the call lists' report and the cumulative
// list. Its top panel has the page number with the page count after it, the zoom in per cent,
// "Lap méret" (the whole page in view), "Kép méret" (the page's width in view) and "Nyomtatás",
// which closes the window with the print asked for; the pages are shown below.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QSpinBox;

namespace klv {

class WordTable;

class TPrevForm : public QDialog {
    Q_OBJECT

public:
    // paint draws the pages onto the printer it is given (the preview's own).
    TPrevForm(QPrinter& printer, std::function<void(QPrinter&)> paint, int languageIndex, QWidget* parent = nullptr);

    // Whether the window was closed with "Nyomtatás".
    bool PrintRequested = false;

    int pageCount() const;
    // The zoom shown, in per cent.
    int zoom() const;

    void SpinEdit1Change(int page);
    void SpinEdit2Change(int percent);
    void Button1Click();
    void Button2Click();
    void PrintBtnClick();

    QSpinBox* SpinEdit1 = nullptr;  // page
    QLabel* lblPages = nullptr;     // "/" and the page count
    QSpinBox* SpinEdit2 = nullptr;  // zoom
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPrintPreviewWidget* Preview = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The zoom the preview shows, into the zoom box.
    void showZoom();
};

const WordTable& printPreviewWords();

}  // namespace klv
