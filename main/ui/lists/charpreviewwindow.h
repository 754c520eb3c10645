// TfrmCharPrev: the text preview of character-mode printing. It shows the lines as the printer
// would get them and prints them from there, converted to the printer's OEM code page.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace klv {

class WordTable;

class TfrmCharPrev : public QDialog {
    Q_OBJECT

public:
    explicit TfrmCharPrev(int languageIndex, QWidget* parent = nullptr);

    // Empties the text and sizes the window for lines of lineWidth characters: 0.7 times as
    // high as wide in landscape, 1.4 times in portrait.
    void prepare(bool landscape, int lineWidth);
    void setText(const std::string& text);
    std::string text() const;

    // "&Nyomtatás": hands the previewed text to the printer.
    std::function<void(const std::string& text)> printText;
    void btnPrintClick();

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnClose = nullptr;
};

const WordTable& charPreviewWords();

}  // namespace klv
