/*
 * Builds the chart's view options tool window and keeps the chart in step with its controls. The
 * constructor builds the controls, then loads the saved view settings and applies them at once.
 * After that, every click or scroll bar change acts on the referenced ChartPanel directly. On
 * destruction, the current control state is written back to the ini path. The seven 3D scroll bars
 * are kept in an array indexed by the Bar enum, and each has a label beside it that shows its
 * value.
 */
#include "plugins/chart/ui/viewoptions.h"

#include "platform/notify/notifier.h"
#include "plugins/chart/ui/chartpanel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace klv::chart {

namespace {

// Makes a captioned box of radio buttons whose button ids are their item indexes, so the id a
// click reports is the position in items; the new button group is handed back through group.
QGroupBox* radioGroup(QWidget* parent, const char* name, const QString& caption, const QStringList& items,
                      QButtonGroup*& group)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i], box);
        radio->setObjectName(QString("%1Item%2").arg(name).arg(i));
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    return box;
}

}  // namespace

// The controls must exist before load applies the stored settings to them and to the chart.
TfrmViewOptions::TfrmViewOptions(ChartPanel& chart, std::string iniPath, QWidget* parent)
    : QDialog(parent), chart_(chart), iniPath_(std::move(iniPath))
{
    setObjectName("frmViewOptions");
    setWindowTitle("Nézeti beállítások");
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    buildControls();
    load(readViewSettings(iniPath_));
}

// Settings are written on destruction; an exception is caught because a destructor is implicitly
// noexcept, and an escaping exception would end the program with std::terminate.
TfrmViewOptions::~TfrmViewOptions()
{
    try {
        writeViewSettings(iniPath_, settings());
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

void TfrmViewOptions::buildControls()
{
    auto* top = new QHBoxLayout;
    top->addWidget(
        radioGroup(this, "rgLegend", "&Jelmagyarázat", {"Nincs", "Balra", "Jobbra ", "Fönt", "Lent"}, rgLegend_));
    top->addWidget(
        radioGroup(this, "rgMultibar", "Egysorban", {"Nem", "Mellette", "Egymáson", "Egymáson 100%"}, rgMultibar_));

    cb3D_ = new QCheckBox("3D", this);
    cb3D_->setObjectName("cb3D");
    gb3D_ = new QGroupBox("3&D", this);
    gb3D_->setObjectName("gb3D");
    auto* grid = new QGridLayout(gb3D_);
    cbOrtho_ = new QCheckBox("Orthogonális", gb3D_);
    cbOrtho_->setObjectName("cbOrtho");
    grid->addWidget(cbOrtho_, 0, 0, 1, 3);
    struct BarDef {
        const char* name;
        const char* caption;
        IntRange range;
        int largeStep;
    };
    // Entries follow the order of the Bar enum, because bars_ and values_ are filled by the same
    // index i and read later by enum name.
    static const BarDef defs[BarCount] = {
        {"sbZoom", "&Zoom", kZoomRange, 10},
        {"sbDepth", "&Mélység", kDepthRange, 10},
        {"sbRotation", "&Forgatás", kRotationRange, 10},
        {"sbElevation", "&Döntés", kElevationRange, 10},
        {"sbHOffset", "&Viz. poz.", kOffsetRange, 10},
        {"sbVOffset", "&Függ.poz.", kOffsetRange, 10},
        {"sbPerspective", "&Perspektív", kPerspectiveRange, 10},
    };
    // Rows start at 1 because row 0 holds the orthogonal check box. Each value label takes its
    // bar's name with "sb" replaced by "lbl", for example sbZoom becomes lblZoom.
    for (int i = 0; i < BarCount; ++i) {
        auto* caption = new QLabel(defs[i].caption, gb3D_);
        auto* bar = new QScrollBar(Qt::Horizontal, gb3D_);
        bar->setObjectName(defs[i].name);
        bar->setRange(defs[i].range.min, defs[i].range.max);
        bar->setPageStep(defs[i].largeStep);
        bar->setMinimumWidth(160);
        caption->setBuddy(bar);
        auto* value = new QLabel(gb3D_);
        value->setObjectName(QString(defs[i].name).replace("sb", "lbl"));
        value->setMinimumWidth(48);
        grid->addWidget(caption, i + 1, 0);
        grid->addWidget(bar, i + 1, 1);
        grid->addWidget(value, i + 1, 2);
        bars_[static_cast<size_t>(i)] = bar;
        values_[static_cast<size_t>(i)] = value;
        connect(bar, &QScrollBar::valueChanged, this, [this] { scrollBarChange(); });
    }

    auto* buttons = new QHBoxLayout;
    struct ButtonDef {
        const char* name;
        int tag;
        QStyle::StandardPixmap icon;
        const char* text;
    };
    // SP_CustomBase marks a button that shows text instead of a standard icon. Tags are not in
    // button order: right is 4 and down is 5, matching the cases in buttonClick.
    static const ButtonDef buttonDefs[] = {
        {"btnZoomOut", 0, QStyle::SP_CustomBase, "-"},  {"btnZoomIn", 1, QStyle::SP_CustomBase, "+"},
        {"btnUnzoom", 2, QStyle::SP_CustomBase, "1:1"}, {"btnUp", 3, QStyle::SP_ArrowUp, ""},
        {"btnDown", 5, QStyle::SP_ArrowDown, ""},       {"btnLeft", 6, QStyle::SP_ArrowLeft, ""},
        {"btnRight", 4, QStyle::SP_ArrowRight, ""},
    };
    for (const ButtonDef& def : buttonDefs) {
        auto* button = new QToolButton(this);
        button->setObjectName(def.name);
        button->setProperty("Tag", def.tag);
        if (def.icon == QStyle::SP_CustomBase)
            button->setText(def.text);
        else
            button->setIcon(style()->standardIcon(def.icon));
        buttons->addWidget(button);
        // The tag is copied into the lambda, so each button reports its own value after the loop
        // ends.
        const int tag = def.tag;
        connect(button, &QToolButton::clicked, this, [this, tag] { buttonClick(tag); });
    }
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(cb3D_);
    layout->addWidget(gb3D_);
    layout->addLayout(buttons);

    connect(rgLegend_, &QButtonGroup::idClicked, this, [this](int id) { legendClick(id); });
    connect(rgMultibar_, &QButtonGroup::idClicked, this, [this](int id) { multibarClick(id); });
    connect(cb3D_, &QCheckBox::clicked, this, [this] { cb3DClick(); });
    connect(cbOrtho_, &QCheckBox::clicked, this, [this] { cbOrthoClick(); });
}

// setChecked does not emit clicked or idClicked, so each handler is called by hand to apply the
// stored value to the chart.
void TfrmViewOptions::load(const ViewSettings& v)
{
    // Every control acts on the chart as it is set, now as later.
    rgLegend_->button(v.legend)->setChecked(true);
    legendClick(v.legend);
    rgMultibar_->button(static_cast<int>(v.multibar))->setChecked(true);
    multibarClick(static_cast<int>(v.multibar));
    cb3D_->setChecked(v.view3D);
    cb3DClick();
    cbOrtho_->setChecked(v.orthogonal);
    cbOrthoClick();
    const int positions[BarCount] = {v.zoom, v.depth, v.rotation, v.elevation, v.hOffset, v.vOffset, v.perspective};
    for (int i = 0; i < BarCount; ++i) {
        // Signals are blocked while the bars are positioned, so valueChanged does not relabel all
        // seven bars on every setValue; the single scrollBarChange call afterwards does it once.
        const QSignalBlocker block(bars_[static_cast<size_t>(i)]);
        bars_[static_cast<size_t>(i)]->setValue(positions[i]);
    }
    scrollBarChange();
}

ViewSettings TfrmViewOptions::settings() const
{
    ViewSettings v;
    // checkedId is -1 when no button is checked; that case is written as 0, which is the first
    // item.
    v.legend = rgLegend_->checkedId() < 0 ? 0 : rgLegend_->checkedId();
    v.multibar = static_cast<BarLayout>(rgMultibar_->checkedId() < 0 ? 0 : rgMultibar_->checkedId());
    v.view3D = cb3D_->isChecked();
    v.orthogonal = cbOrtho_->isChecked();
    v.zoom = bars_[Zoom]->value();
    v.depth = bars_[Depth]->value();
    v.rotation = bars_[Rotation]->value();
    v.elevation = bars_[Elevation]->value();
    v.hOffset = bars_[HOffset]->value();
    v.vOffset = bars_[VOffset]->value();
    v.perspective = bars_[Perspective]->value();
    return v;
}

// The index is cast straight to LegendPlace, so radio items 1 to 4 must keep the order of that
// enum's values.
void TfrmViewOptions::legendClick(int index)
{
    // "Nincs" hides the legend and keeps its last place for a later choice.
    if (index <= 0)
        chart_.setLegend(false, chart_.legendPlace());
    else
        chart_.setLegend(true, static_cast<LegendPlace>(index));
}

// The default bar layout changes only when the chart has bar series, while the layout of the
// series is set in every case.
void TfrmViewOptions::multibarClick(int index)
{
    const auto layout = static_cast<BarLayout>(index);
    if (chart_.hasBarSeries())
        chart_.setDefaultBarLayout(layout);
    chart_.setSeriesBarLayout(layout);
}

void TfrmViewOptions::cb3DClick() { gb3D_->setEnabled(cb3D_->isChecked()); }

// When orthogonal is checked, the rotation, elevation and perspective bars are disabled; their
// values are still kept and saved.
void TfrmViewOptions::cbOrthoClick()
{
    const bool free = !cbOrtho_->isChecked();
    bars_[Rotation]->setEnabled(free);
    bars_[Elevation]->setEnabled(free);
    bars_[Perspective]->setEnabled(free);
}

// Refreshes every label, not just the one that changed; zoom gets a percent sign, so 100 shows as
// "100%".
void TfrmViewOptions::scrollBarChange()
{
    for (int i = 0; i < BarCount; ++i) {
        const int value = bars_[static_cast<size_t>(i)]->value();
        values_[static_cast<size_t>(i)]->setText(i == Zoom ? QString("%1%").arg(value) : QString::number(value));
    }
}

// Tags 0 and 1 zoom by factors of 0.9 and 1.1. The arrows scroll the value axis by one step and
// the category axis by two. Unknown tags do nothing.
void TfrmViewOptions::buttonClick(int tag)
{
    switch (tag) {
    case 0:
        chart_.zoomBy(0.9);
        break;
    case 1:
        chart_.zoomBy(1.1);
        break;
    case 2:
        chart_.unzoom();
        break;
    case 3:
        chart_.scrollValueAxis(+1);
        break;
    case 5:
        chart_.scrollValueAxis(-1);
        break;
    case 4:
        chart_.scrollCategoryAxis(+2);
        break;
    case 6:
        chart_.scrollCategoryAxis(-2);
        break;
    default:
        break;
    }
}

}  // namespace klv::chart
