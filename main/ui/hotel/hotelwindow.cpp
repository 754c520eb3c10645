/*
 * Keeps the hotel room stays: a list of rooms with their check-in and check-out times, where a
 * stay is added, retimed or deleted, and where the call list of the chosen stay is written. The
 * stays are read from store_ once, into stays_, when the dialog is built. Each later change goes
 * to store_ first, with the right's proof, and is then copied into stays_, after which fillRooms
 * redraws the list. The two time groups share the settingFields_ guard, which keeps the
 * month-length and Save-button rules quiet while a whole date is being loaded. The list button
 * writes the file, sets ListMade and ListFileName, and closes the dialog with accept.
 */
#include "main/ui/hotel/hotelwindow.h"

#include "common/clock.h"
#include "main/core/settings/mainsettings.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/monthnames.h"
#include "platform/notify/notifier.h"
#include "platform/text/qtext.h"
#include "platform/words/wordtable.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace klv {

namespace {

// The role holds the three display strings (room, check-in, check-out), and kStayRole + 1 holds
// the stay's When value as an int; fillRooms stores both and StayDelegate reads them.
constexpr int kStayRole = Qt::UserRole;

// An hour or a minute in two digits, as a clock shows it ("09").
class ClockFieldSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // The value is padded with zeros to two digits, so 9 is shown as "09".
    QString textFromValue(int value) const override { return QString("%1").arg(value, 2, 10, QLatin1Char('0')); }
};

// This is called with a highest value of 23 for hours and 59 for minutes.
QSpinBox* clockField(QWidget* parent, const std::string& name, int highest)
{
    auto* s = new ClockFieldSpinBox(parent);
    s->setObjectName(QString::fromStdString(name));
    s->setRange(0, highest);
    return s;
}

// The table is built once, on first use. Its plain keys match the widget object names set in this
// file, such as btnInNow, which timeGroup builds from "btn" + "In" + "Now". Keys that start with
// "@" are messages read through msg.
const WordTable& hotelWords()
{
    static const WordTable table{
        {"%Form%", "Szoba nyilvántartás", "Hotel rooms", ""},
        {"lblRooms", "Szobák", "Rooms", ""},
        {"lblRoom", "Szobaszám:", "Room number:", ""},
        {"btnAddRoom", "Szoba felvétele", "Add room", ""},
        {"gbIn", "Foglalás kezdete:", "Check-in:", ""},
        {"gbOut", "Foglalás vége:", "Check-out:", ""},
        {"btnInNow.Hint", "Pillanatnyi időpont rögzítése", "Take the current time", ""},
        {"btnOutNow.Hint", "Pillanatnyi időpont rögzítése", "Take the current time", ""},
        {"btnSave", "Rögzítés", "Save times", ""},
        {"btnList", "Hívás lista", "Call list", ""},
        {"btnDelete", "Törlés", "Delete", ""},
        {"@cNoCalls", "Erre az idöszakra nincs hivásadat !!!", "There are no calls for this period !!!", ""},
        {"@cDelete", "Törli a szoba foglalását? ", "Delete the stay of room ", ""},
    };
    return table;
}

// The year is given four digits and the month, day, hour and minute two each; seconds are dropped.
QString stamp(const DateTime& t)
{
    return QString::asprintf("%04d.%02d.%02d %02d:%02d", t.date.year, t.date.month, t.date.day, t.time.hour(),
                             t.time.minute());
}

// Each room as its number, its check-in at a third and its check-out at two thirds of the width;
// a stay under way on aqua, a stay ahead on silver.
class StayDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A stay still ahead is always drawn on silver, even when it is selected. A stay under way is
    // drawn on aqua only when it is not selected. When the item holds exactly three strings, they
    // are drawn from x offsets 2, w/3 and 2w/3; for a width of 300 these are 2, 100 and 200.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QStringList parts = index.data(kStayRole).toStringList();
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const auto when = static_cast<hotel::HotelStay::When>(index.data(kStayRole + 1).toInt());
        QColor back = selected ? option.palette.highlight().color() : option.palette.base().color();
        QColor fore = selected ? option.palette.highlightedText().color() : option.palette.text().color();
        if (when == hotel::HotelStay::When::Ahead) {
            back = QColor(192, 192, 192);
            fore = Qt::black;
        } else if (when == hotel::HotelStay::When::UnderWay && !selected) {
            back = QColor(0, 255, 255);
            fore = Qt::black;
        }
        painter->fillRect(option.rect, back);
        painter->setPen(fore);
        const QRect r = option.rect;
        const int w = r.width();
        if (parts.size() == 3) {
            painter->drawText(r.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, parts[0]);
            painter->drawText(r.adjusted(w / 3, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, parts[1]);
            painter->drawText(r.adjusted(2 * w / 3, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, parts[2]);
        }
    }
};

}  // namespace

// Every action button starts disabled and is enabled only once a room is picked or typed.
THotelForm::THotelForm(const MainSettings& settings, RightProof<rights::Hotel> proof, QWidget* parent)
    : QDialog(parent), settings_(settings), store_(settings.SiteDataPath), right_(proof)
{
    setObjectName("HotelForm");
    lbRooms = new QListWidget(this);
    lbRooms->setObjectName("lbRooms");
    lbRooms->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbRooms->setItemDelegate(new StayDelegate(lbRooms));
    auto* lblRooms = new QLabel(this);
    lblRooms->setObjectName("lblRooms");
    edRoom = new QLineEdit(this);
    edRoom->setObjectName("edRoom");
    // Room numbers are limited to six characters.
    edRoom->setMaxLength(6);
    auto* lblRoom = new QLabel(this);
    lblRoom->setObjectName("lblRoom");
    lblRoom->setBuddy(edRoom);
    const auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        return b;
    };
    btnAddRoom = button("btnAddRoom");
    btnSave = button("btnSave");
    btnList = button("btnList");
    btnDelete = button("btnDelete");

    auto* right = new QVBoxLayout;
    right->addWidget(lblRoom);
    right->addWidget(edRoom);
    right->addWidget(btnAddRoom);
    right->addWidget(timeGroup(in_, "gbIn", "In", true));
    right->addWidget(timeGroup(out_, "gbOut", "Out", false));
    right->addWidget(btnSave);
    right->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addWidget(lblRooms);
    left->addWidget(lbRooms, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 2);
    top->addLayout(right, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnList);
    bottom->addWidget(btnDelete);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    // The words are applied only after timeGroup has created its widgets, so that their object
    // names can be matched.
    hotelWords().apply(this, settings_.LanguageIndex);

    for (QPushButton* b : {btnAddRoom, btnDelete, btnSave, btnList})
        b->setEnabled(false);
    stays_ = store_.all();
    fillRooms();

    // itemClicked is not raised for arrow-key moves, so the event filter covers those.
    connect(lbRooms, &QListWidget::itemClicked, this, showingErrors([this] { lbRoomsClick(); }));
    lbRooms->installEventFilter(this);
    connect(edRoom, &QLineEdit::textChanged, this, [this] { edRoomChange(); });
    connect(btnAddRoom, &QPushButton::clicked, this, showingErrors([this] { btnAddRoomClick(); }));
    connect(btnSave, &QPushButton::clicked, this, showingErrors([this] { btnSaveClick(); }));
    connect(btnDelete, &QPushButton::clicked, this, showingErrors([this] { btnDeleteClick(); }));
    connect(btnList, &QPushButton::clicked, this, showingErrors([this] { btnListClick(); }));
    resize(760, 460);
}

std::string THotelForm::msg(std::string_view key) const { return hotelWords().text(key, settings_.LanguageIndex); }

// The lambdas capture a pointer to f, which is the member in_ or out_ and so lives as long as the
// dialog. A change of year or month reruns monthLength, a change of day, hour or minute reruns
// fieldChanged, and the button puts the current time into this group.
QWidget* THotelForm::timeGroup(TimeFields& f, const char* groupName, const char* prefix, bool checkIn)
{
    auto* g = new QGroupBox(this);
    g->setObjectName(groupName);
    const std::string p = prefix;
    const auto spin = [g](const std::string& name, int lo, int hi) {
        auto* s = new QSpinBox(g);
        s->setObjectName(qs(name));
        s->setRange(lo, hi);
        return s;
    };
    f.year = spin("se" + p + "Year", 1900, 3000);
    f.month = new QComboBox(g);
    f.month->setObjectName(qs("cb" + p + "Month"));
    // Month index 0 is the first month; fieldsValue and monthLength add 1 to it.
    f.month->addItems(monthNames());
    f.day = spin("se" + p + "Day", 1, 31);
    f.hour = clockField(g, "se" + p + "Hour", 23);
    f.minute = clockField(g, "se" + p + "Minute", 59);
    auto* now = new QPushButton(g);
    now->setObjectName(qs("btn" + p + "Now"));
    now->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    auto* l = new QHBoxLayout(g);
    l->addWidget(f.year);
    l->addWidget(f.month, 1);
    l->addWidget(f.day);
    l->addSpacing(8);
    // The hour and the minute read as a clock's: "18:09".
    auto* clock = new QHBoxLayout;
    clock->setSpacing(1);
    clock->addWidget(f.hour);
    clock->addWidget(new QLabel(":", g));
    clock->addWidget(f.minute);
    l->addLayout(clock);
    l->addWidget(now);

    TimeFields* fields = &f;
    connect(f.year, &QSpinBox::valueChanged, this, [this, fields] { monthLength(*fields); });
    connect(f.month, &QComboBox::currentIndexChanged, this, [this, fields] { monthLength(*fields); });
    for (QSpinBox* s : {f.day, f.hour, f.minute})
        connect(s, &QSpinBox::valueChanged, this, [this] { fieldChanged(); });
    connect(now, &QPushButton::clicked, this, [this, checkIn] { setNow(checkIn); });
    return g;
}

// FormActivate runs on the first show only, so showing the dialog again does not reset the fields.
void THotelForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!activated_) {
        activated_ = true;
        FormActivate();
    }
}

void THotelForm::FormActivate()
{
    edRoom->clear();
    const DateTime now = Clock::now();
    setFields(in_, now);
    setFields(out_, now);
}

// Each item's When is worked out against the time of this call, so the colours only change on a
// redraw. The previous row is selected again if it still exists; after the last row is deleted, no
// row is selected.
void THotelForm::fillRooms()
{
    const DateTime now = Clock::now();
    const int current = lbRooms->currentRow();
    lbRooms->clear();
    for (const hotel::HotelStay& s : stays_) {
        auto* item = new QListWidgetItem(qs(s.room));
        item->setData(kStayRole, QStringList{qs(s.room), stamp(s.checkIn), stamp(s.checkOut)});
        item->setData(kStayRole + 1, static_cast<int>(s.when(now)));
        lbRooms->addItem(item);
    }
    if (current >= 0 && current < lbRooms->count())
        lbRooms->setCurrentRow(current);
}

// The day's maximum is first raised to 31, so that the new day is not clamped by the old month's
// maximum. For example, a previous maximum of 28 would otherwise turn a day of 31 into 28.
// monthLength then runs once, at the end, and may lower the maximum to fit the new month.
void THotelForm::setFields(TimeFields& f, const DateTime& when)
{
    // The month-length rule runs once the year and month are both set.
    settingFields_ = true;
    f.day->setMaximum(31);
    f.year->setValue(when.date.year);
    f.month->setCurrentIndex(when.date.month - 1);
    f.day->setValue(when.date.day);
    f.hour->setValue(when.time.hour());
    f.minute->setValue(when.time.minute());
    settingFields_ = false;
    monthLength(f);
}

// Seconds are always set to 0.
DateTime THotelForm::fieldsValue(const TimeFields& f) const
{
    return DateTime{Date{f.year->value(), f.month->currentIndex() + 1, f.day->value()},
                    Time::fromHms(f.hour->value(), f.minute->value(), 0)};
}

// When daysInMonth returns 30, a day of 31 becomes 30 because QSpinBox keeps its value inside the
// new range.
void THotelForm::monthLength(TimeFields& f)
{
    if (settingFields_)
        return;
    f.day->setMaximum(daysInMonth(f.year->value(), f.month->currentIndex() + 1));  // lowers a day above it
    fieldChanged();
}

void THotelForm::fieldChanged()
{
    // While the list has focus, the time change comes from lbRoomsClick loading a stay, so picking
    // a room does not enable Save.
    if (settingFields_ || lbRooms->hasFocus())
        return;
    btnSave->setEnabled(roomIndex(edRoom->text().toStdString()) >= 0);
}

// The search is linear and returns the first match, or -1 when no stay has that room.
int THotelForm::roomIndex(const std::string& room) const
{
    for (size_t i = 0; i < stays_.size(); ++i)
        if (stays_[i].room == room)
            return static_cast<int>(i);
    return -1;
}

bool THotelForm::eventFilter(QObject* watched, QEvent* event)
{
    // A room reached with the arrow keys is chosen as a clicked one is.
    if (watched == lbRooms && event->type() == QEvent::KeyPress)
        keyRow_ = lbRooms->currentRow();
    // The row is taken at key press and compared at key release, so lbRoomsClick runs only when
    // the key really moved the current row. The event is not consumed.
    if (watched == lbRooms && event->type() == QEvent::KeyRelease && lbRooms->currentRow() != keyRow_) {
        keyRow_ = lbRooms->currentRow();
        runShowingErrors([this] { lbRoomsClick(); });
    }
    return QDialog::eventFilter(watched, event);
}

void THotelForm::lbRoomsClick()
{
    const int row = lbRooms->currentRow();
    if (row < 0 || row >= static_cast<int>(stays_.size()))
        return;
    // The row can be used as an index into stays_ because fillRooms adds the items in stays_
    // order.
    const hotel::HotelStay& s = stays_[static_cast<size_t>(row)];
    // setText also raises textChanged, which runs edRoomChange, but only when the text is
    // different.
    edRoom->setText(qs(s.room));
    setFields(in_, s.checkIn);
    setFields(out_, s.checkOut);
    const bool known = roomIndex(edRoom->text().toStdString()) >= 0;
    btnAddRoom->setEnabled(!known);
    btnDelete->setEnabled(known);
    btnList->setEnabled(known);
}

void THotelForm::edRoomChange()
{
    const bool known = roomIndex(edRoom->text().toStdString()) >= 0;
    // Add needs a name that is not empty and not already in the list. The List button is not
    // changed here.
    btnAddRoom->setEnabled(!known && !edRoom->text().isEmpty());
    btnDelete->setEnabled(known);
}

void THotelForm::setNow(bool checkIn)
{
    setFields(checkIn ? in_ : out_, Clock::now());
    // Save is enabled even when no known room is entered; btnSaveClick then does nothing.
    btnSave->setEnabled(true);
}

void THotelForm::btnAddRoomClick()
{
    const hotel::HotelStay stay{edRoom->text().toStdString(), fieldsValue(in_), fieldsValue(out_)};
    // stays_ is changed only after the store accepts the stay, so an empty room name or a refused
    // add leaves the list as it was.
    if (stay.room.empty() || !store_.add(right_, stay))
        return;
    stays_.push_back(stay);
    fillRooms();
    edRoomChange();
}

void THotelForm::btnSaveClick()
{
    const int at = roomIndex(edRoom->text().toStdString());
    if (at < 0)
        return;
    hotel::HotelStay& stay = stays_[static_cast<size_t>(at)];
    // The stay keeps its room and takes the new times. It is stored before the local copy is
    // replaced, so if update throws, stays_ stays as it was.
    const hotel::HotelStay changed{stay.room, fieldsValue(in_), fieldsValue(out_)};
    store_.update(right_, changed);
    stay = changed;
    fillRooms();
    btnSave->setEnabled(false);
}

void THotelForm::btnDeleteClick()
{
    const std::string room = edRoom->text().toStdString();
    const int at = roomIndex(room);
    if (at < 0)
        return;
    // A stay goes only when the user says so.
    if (!askYesNo(msg("@cDelete") + room, false))
        return;
    // The stay is removed by room name in the store and by index in stays_; both come from the
    // same roomIndex lookup.
    store_.remove(right_, room);
    stays_.erase(stays_.begin() + at);
    fillRooms();
    btnSave->setEnabled(false);
    btnList->setEnabled(false);
    edRoomChange();
}

void THotelForm::btnListClick()
{
    const int row = lbRooms->currentRow();
    if (row < 0 || row >= static_cast<int>(stays_.size()))
        return;
    // The button is disabled while the file is written, and it is re-enabled before the exception
    // is rethrown, so a failed write does not leave it dead.
    btnList->setEnabled(false);
    std::optional<std::string> file;
    try {
        BusyCursor hourglass;
        file = store_.writeStayList(stays_[static_cast<size_t>(row)]);
    } catch (...) {
        btnList->setEnabled(true);
        throw;
    }
    btnList->setEnabled(true);
    // nullopt means the period has no calls: ListMade is false and ListFileName keeps its old
    // value. The dialog is accepted in both cases, so the caller must check ListMade.
    if (!file) {
        showMessage(msg("@cNoCalls"));
        ListMade = false;
    } else {
        ListMade = true;
        ListFileName = *file;
    }
    accept();
}

}  // namespace klv
