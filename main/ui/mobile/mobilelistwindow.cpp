/*
 * A modal window that lists one device's mobile bill items over a period, tab by tab. The
 * constructor opens the site database and the called-number directory, proposes a period from the
 * shared data and fills the device combo. On each showing and on each device change, the period is
 * read again, the totals are recomputed and the list is loaded in its default order. loadList
 * fetches list_ for the current tab, device and period; fillGrid lays it into the table and
 * refills the order combo with the column captions. Export, print, reclassification and deletion
 * all use the same device, period and list_. filling_ keeps the combo and tab signals quiet while
 * the constructor fills them.
 */
#include "main/ui/mobile/mobilelistwindow.h"

#include "common/money.h"
#include "main/core/mobile/mobileprintpage.h"
#include "main/core/settings/mainsettings.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/savefiledialog.h"
#include "platform/notify/notifier.h"
#include "platform/text/qtext.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace klv {

namespace {

// A device drawn as its number, " [", its owner's name and "]".
class DeviceItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The popup rows go through this delegate, so the popup shows the number followed by the
        // owner name from UserRole in brackets.
        option->text = index.data(Qt::DisplayRole).toString() + QStringLiteral(" [")
            + index.data(Qt::UserRole).toString() + QStringLiteral("]");
    }
};

// UTF-8, as every text of the sources.
const QStringList& exportFilters()
{
    // The order of these filters fixes the filterIndex that chooseExportFile returns and
    // mnuExportClick passes on to exportMobileList.
    static const QStringList filters = QString::fromUtf8("Excel munkalap (xls) (*.xls);;Tagolt szöveg (csv) (*.csv);;"
                                                         "Formázott szöveg (txt) (*.txt);;Hipertext (htm,html) (*.html "
                                                         "*.htm);;Microsoft Excel 2003 XML (*.xml)")
                                           .split(QStringLiteral(";;"));
    return filters;
}

}  // namespace

TfrmMobList::TfrmMobList(MainSettings& settings, RightProof<rights::Outgo> right, QWidget* parent)
    : QDialog(parent), s_(settings), right_(right)
{
    setObjectName("frmMobList");
    setWindowTitle(QStringLiteral("T-Mobil híváslista"));
    setModal(true);
    auto named = []<class W>(W* w, const char* name) {
        w->setObjectName(name);
        return w;
    };
    auto* menu = new QMenuBar(this);
    QMenu* file = menu->addMenu(QStringLiteral("&Fájl"));
    mnuExport = named(file->addAction(QStringLiteral("&Export")), "mnuExport");
    Nyomtats1 = named(file->addAction(QStringLiteral("&Nyomtatás")), "Nyomtats1");
    Nyomtats1->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    file->addSeparator();
    mnuExit = named(file->addAction(QStringLiteral("Kilépés")), "mnuExit");
    QMenu* tools = menu->addMenu(QStringLiteral("&Karbantartás"));
    mnuSetPriv = named(tools->addAction(QStringLiteral("Tipusbesorolás aktualizálása")), "mnuSetPriv");
    mnuDelCalls = named(tools->addAction(QStringLiteral("Hívásadatok törlése")), "mnuDelCalls");

    pnlTop = named(new QWidget(this), "pnlTop");
    cbMobils = named(new QComboBox(pnlTop), "cbMobils");
    cbMobils->setItemDelegate(new DeviceItemDelegate(cbMobils));
    cbMobils->setMinimumWidth(260);
    edStart = named(new QLineEdit(pnlTop), "edStart");
    edEnd = named(new QLineEdit(pnlTop), "edEnd");
    // Wide enough for a whole "yyyy.MM.dd hh:mm" period bound.
    for (QLineEdit* edit : {edStart, edEnd})
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000.00.00 00:00")) + 16);
    btnExecute = named(new QPushButton(QStringLiteral("Futtatás"), pnlTop), "btnExecute");
    cbOrder = named(new QComboBox(pnlTop), "cbOrder");
    auto* direction = named(new QGroupBox(QStringLiteral("Irány"), pnlTop), "rgSorrend");
    rbAscending = named(new QRadioButton(QStringLiteral("Növekvő"), direction), "rbAscending");
    rbDescending = named(new QRadioButton(QStringLiteral("Csökkenő"), direction), "rbDescending");
    rbAscending->setChecked(true);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(rbAscending);
    directionLayout->addWidget(rbDescending);
    auto* top = new QHBoxLayout(pnlTop);
    top->addWidget(new QLabel(QStringLiteral("Eszköz:"), pnlTop));
    top->addWidget(cbMobils);
    top->addWidget(new QLabel(QStringLiteral("Kezdete:"), pnlTop));
    top->addWidget(edStart);
    top->addWidget(new QLabel(QStringLiteral("Vége:"), pnlTop));
    top->addWidget(edEnd);
    top->addWidget(btnExecute);
    top->addWidget(new QLabel(QStringLiteral("Sorrend:"), pnlTop));
    top->addWidget(cbOrder);
    top->addWidget(direction);

    tcMobList = named(new QTabBar(this), "tcMobList");
    for (const std::string& caption : mobile::mobileTabCaptions())
        tcMobList->addTab(qs(caption));
    grdMobList = named(new QTableWidget(this), "grdMobList");
    // The table is read-only and selects whole rows.
    grdMobList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdMobList->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdMobList->verticalHeader()->hide();
    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    lblCount = named(new QLabel(QStringLiteral("Darabszám: "), StatusBar1), "lblCount");
    lblSum = named(new QLabel(QStringLiteral("Mindösszesen: "), StatusBar1), "lblSum");
    StatusBar1->addWidget(lblCount, 1);
    StatusBar1->addWidget(lblSum, 1);
    StatusBar1->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(pnlTop);
    layout->addWidget(tcMobList);
    layout->addWidget(grdMobList, 1);
    layout->addWidget(StatusBar1);
    resize(1100, 600);

    // Cancelling the dialog returns an empty name, which mnuExportClick treats as nothing to do.
    chooseExportFile = [this](const QString& proposed) -> std::pair<QString, int> {
        SaveRequest request;
        request.title = QStringLiteral("Export");
        // The site's folder, as the other exports of the site's data.
        request.folder = qs(s_.SiteDataPath);
        request.filters = exportFilters();
        request.proposedName = proposed;
        const std::optional<SaveChoice> chosen = askSaveChoice(this, request);
        if (!chosen)
            return {QString(), 0};
        return {qs(chosen->file), chosen->filterIndex};
    };
    // Returns null when the print dialog is cancelled. A QPrinter is handed out as a
    // QPagedPaintDevice, so printing does not depend on the printer type.
    choosePrinter = [this]() -> std::unique_ptr<QPagedPaintDevice> {
        auto printer = std::make_unique<QPrinter>();
        QPrintDialog dialog(printer.get(), this);
        if (dialog.exec() != QDialog::Accepted)
            return nullptr;
        return printer;
    };

    connect(cbMobils, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            run([this] { cbMobilsChange(); });
    });
    connect(tcMobList, &QTabBar::currentChanged, this, [this] {
        if (!filling_)
            run([this] { tcMobListChange(); });
    });
    connect(btnExecute, &QPushButton::clicked, this, [this] { run([this] { btnExecuteClick(); }); });
    // activated comes only from a user's choice, so the refill of cbOrder in fillGrid does not
    // trigger another load.
    connect(cbOrder, &QComboBox::activated, this, [this] { run([this] { cbOrderChange(); }); });
    connect(rbAscending, &QRadioButton::clicked, this, [this] { run([this] { cbOrderChange(); }); });
    connect(rbDescending, &QRadioButton::clicked, this, [this] { run([this] { cbOrderChange(); }); });
    for (QLineEdit* edit : {edStart, edEnd})
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            // The check runs when an edit is left, but the period takes effect only when
            // readPeriod runs.
            if (!mobile::ParsePeriodText(edit->text().toStdString())) {
                showError("Hibás időpont: " + edit->text().toStdString());
                edit->setFocus();
            }
        });
    connect(mnuExport, &QAction::triggered, this, [this] { run([this] { mnuExportClick(); }); });
    connect(Nyomtats1, &QAction::triggered, this, [this] { run([this] { Nyomtats1Click(); }); });
    connect(mnuExit, &QAction::triggered, this, &QDialog::close);
    connect(mnuSetPriv, &QAction::triggered, this, [this] { run([this] { mnuSetPrivClick(); }); });
    connect(mnuDelCalls, &QAction::triggered, this, [this] { run([this] { mnuDelCallsClick(); }); });

    // The directory is created before texts_, which is built over it. The period is set and read
    // before the devices are listed, so the first cbMobilsChange already has a period.
    run([this] {
        site_ = std::make_unique<Database>(s_.SiteDataPath);
        directory_ = std::make_unique<mobile::CalledDirectory>(s_.SharedDataPath);
        texts_ = std::make_unique<mobile::MobileDisplayTexts>(*directory_);
        Database shared(s_.SharedDataPath);
        const mobile::MobilePeriod proposed = mobile::defaultMobilePeriod(shared);
        edStart->setText(qs(mobile::periodText(proposed.start)));
        edEnd->setText(qs(mobile::periodText(proposed.end)));
        // false keeps focus where it is while the window is still being built.
        readPeriod(false);
        devices_ = mobile::mobileDevices(*site_);
        filling_ = true;
        for (const mobile::MobileDeviceItem& d : devices_) {
            cbMobils->addItem(qs(d.number));
            // The owner name is stored in UserRole for the popup's delegate.
            cbMobils->setItemData(cbMobils->count() - 1, qs(d.ownerName), Qt::UserRole);
        }
        // With filling_ set, choosing the first device here does not load anything; showEvent does
        // the first load.
        cbMobils->setCurrentIndex(devices_.empty() ? -1 : 0);
        filling_ = false;
    });
}

TfrmMobList::~TfrmMobList() = default;

void TfrmMobList::run(const std::function<void()>& handler) { runShowingErrors(handler); }

void TfrmMobList::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Every showing reloads, so items imported since the window was last open appear.
    run([this] { cbMobilsChange(); });
}

std::string TfrmMobList::device() const
{
    const int at = cbMobils->currentIndex();
    // Outside the device list, including -1, the result is empty.
    return at >= 0 && at < static_cast<int>(devices_.size()) ? devices_[static_cast<size_t>(at)].number : std::string();
}

bool TfrmMobList::readPeriod(bool focus)
{
    for (QLineEdit* edit : {edStart, edEnd})
        if (!mobile::ParsePeriodText(edit->text().toStdString())) {
            showError("Hibás időpont: " + edit->text().toStdString());
            if (focus)
                edit->setFocus();
            return false;
        }
    periodStart_ = edStart->text().toStdString();
    // The texts are kept as typed for the export and print headers; period_ is the parsed form
    // used by the queries.
    periodEnd_ = edEnd->text().toStdString();
    period_ = *mobile::readMobilePeriod(periodStart_, periodEnd_);
    return true;
}

void TfrmMobList::computeTotals()
{
    // With no device chosen, the totals and their labels keep their last values.
    if (cbMobils->currentIndex() < 0)
        return;
    totals_ = mobile::mobileTotals(*site_, device(), period_);
    lblCount->setText(QStringLiteral("Darabszám: %1").arg(totals_.count));
    lblSum->setText(qs("Mindösszesen: " + formatFixed(totals_.net, 2) + s_.CurrencyText));
}

void TfrmMobList::loadList(int orderColumn, bool descending)
{
    if (cbMobils->currentIndex() < 0)
        return;
    // The order column counts from 1, matching cbOrder's index + 1; 0 asks for the default order.
    // Choosing the third caption gives index 2, which orders by column 3.
    list_ = mobile::loadMobileList(*site_, tcMobList->currentIndex(), device(), period_, orderColumn, descending);
    fillGrid();
}

void TfrmMobList::fillGrid()
{
    // clear drops the items and the header labels; the counts and widths are then rebuilt from
    // list_.
    grdMobList->clear();
    grdMobList->setColumnCount(static_cast<int>(list_.columns.size()));
    grdMobList->setRowCount(static_cast<int>(list_.rows.size()));
    QStringList labels;
    // Widths count '0' characters. Width 10 with a 7 pixel '0' gives 10 * 7 + 8 = 78 pixels.
    const int charWidth = grdMobList->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (size_t c = 0; c < list_.columns.size(); ++c) {
        labels << qs(list_.columns[c].label);
        if (list_.columns[c].width > 0)
            grdMobList->setColumnWidth(static_cast<int>(c), list_.columns[c].width * charWidth + 8);
    }
    grdMobList->setHorizontalHeaderLabels(labels);
    for (size_t r = 0; r < list_.rows.size(); ++r)
        for (size_t c = 0; c < list_.columns.size(); ++c) {
            auto* item = new QTableWidgetItem(qs(texts_->text(list_, r, c)));
            // Columns that are not text are right-aligned.
            if (!list_.columns[c].text)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdMobList->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    // A text or a caption wider than its column would wrap onto a second line ("+36 30 492" over
    // "4803"): a column the list gives no width fits its texts, every column its caption.
    const QHeaderView* header = grdMobList->horizontalHeader();
    for (size_t c = 0; c < list_.columns.size(); ++c) {
        const int column = static_cast<int>(c);
        if (list_.columns[c].width > 0)
            grdMobList->setColumnWidth(column,
                                       std::max(grdMobList->columnWidth(column), header->sectionSizeHint(column)));
        else
            grdMobList->resizeColumnToContents(column);
    }
    // The ordering is kept by caption. If the new list has the same caption, it is chosen again;
    // otherwise indexOf gives -1 and nothing is chosen.
    const QString chosen = cbOrder->currentText();
    cbOrder->clear();
    cbOrder->addItems(labels);
    cbOrder->setCurrentIndex(static_cast<int>(labels.indexOf(chosen)));
}

void TfrmMobList::cbMobilsChange()
{
    // false leaves focus alone. With a bad period the error is still shown, and period_ keeps its
    // previous value.
    readPeriod(false);
    computeTotals();
    loadList(0, false);
}

void TfrmMobList::tcMobListChange()
{
    // Clearing cbOrder first means fillGrid finds no caption to restore, so a new tab starts in
    // its default order.
    cbOrder->clear();
    loadList(0, false);
}

void TfrmMobList::btnExecuteClick()
{
    if (!readPeriod(true))
        return;
    // The totals follow the list's period.
    computeTotals();
    // The chosen caption's column is used with the chosen direction, so a press of Futtatás keeps
    // the current ordering.
    loadList(cbOrder->currentIndex() + 1, rbDescending->isChecked());
}

void TfrmMobList::cbOrderChange()
{
    // With no caption chosen there is nothing to order by.
    if (cbOrder->currentIndex() < 0)
        return;
    loadList(cbOrder->currentIndex() + 1, rbDescending->isChecked());
}

void TfrmMobList::mnuExportClick()
{
    if (cbMobils->currentIndex() < 0)
        return;
    // The proposed file name is built from the device, the tab of the loaded list and the period.
    const std::string proposed = mobile::mobileExportName(device(), list_.tab, period_);
    const auto [name, filter] = chooseExportFile(qs(proposed));
    if (name.isEmpty())
        return;
    BusyCursor busy;
    // The header takes the period as typed, not the parsed period_.
    mobile::MobileExportHeader header{device(), periodStart_, periodEnd_, s_.CurrencyText};
    mobile::exportMobileList(filter, list_, *texts_, header, name.toStdString());
}

void TfrmMobList::Nyomtats1Click()
{
    if (cbMobils->currentIndex() < 0)
        return;
    std::unique_ptr<QPagedPaintDevice> printer = choosePrinter();
    if (!printer)
        return;
    BusyCursor busy;
    const mobile::MobilePrintHeader header{
        device(), list_.tab >= 0 ? mobile::mobileTabCaptions()[static_cast<size_t>(list_.tab)] : "", periodStart_,
        periodEnd_, formatFixed(totals_.net, 2) + s_.CurrencyText};
    mobile::printMobileList(*printer, list_, *texts_, header);
}

void TfrmMobList::mnuSetPrivClick()
{
    if (!readPeriod(true))
        return;
    // The top panel is disabled because processEvents runs during the work, so the device and
    // period cannot change mid-run. Restore's destructor re-enables it and restores the count
    // label on every exit, including an exception.
    pnlTop->setEnabled(false);
    const QString status = lblCount->text();
    struct Restore {
        TfrmMobList* w;
        QString status;
        ~Restore()
        {
            w->pnlTop->setEnabled(true);
            w->lblCount->setText(status);
        }
    } restore{this, status};
    BusyCursor busy;
    // The callback writes the current step into the count label, and processing events lets that
    // text paint.
    mobile::ReclassifyMobileCalls(right_, *site_, *directory_, period_, [this](const std::string& current) {
        lblCount->setText(qs(current));
        QCoreApplication::processEvents();
    });
    // The reclassified items may change the totals and the list, so both are reloaded.
    computeTotals();
    loadList(0, false);
}

void TfrmMobList::mnuDelCallsClick()
{
    if (!readPeriod(true))
        return;
    // While a device is shown, its items only: the list the user looks at is what goes.
    const std::string shownDevice = device();
    // With no device shown, the items of every device in the period are deleted.
    const std::string text = shownDevice.empty()
        ? "Figyelem! A megadott időtartományban a hívásadatok törlődnek! "
        : "Figyelem! A megadott időtartományban a(z) " + shownDevice + " eszköz hívásadatai törlődnek! ";
    // Cancel is the default button; only Ok deletes.
    if (notify(text, MsgType::Warning, MsgButton::Ok | MsgButton::Cancel, MsgButton::Cancel) != MsgButton::Ok)
        return;
    {
        BusyCursor busy;
        mobile::DeleteMobilePeriod(right_, *site_, shownDevice, period_);
    }
    // The totals and list are reloaded, so the deleted items disappear from view.
    computeTotals();
    loadList(0, false);
}

}  // namespace klv
