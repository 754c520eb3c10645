// A schematic map of the country with a clickable label for each primary area. Each label sits
// at its town, moved aside (with a leader line to a dot at the town) where labels would crowd.
#pragma once

#include <QLabel>
#include <QWidget>

#include <vector>

namespace klv {

class AreaLabel : public QLabel {
    Q_OBJECT

public:
    AreaLabel(int code, const QString& caption, QWidget* parent);
    int code() const { return code_; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int code_;
};

class AreaMap : public QWidget {
    Q_OBJECT

public:
    explicit AreaMap(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {940, 600}; }
    QSize minimumSizeHint() const override { return {760, 480}; }

    // The labels, placed for the map's present size.
    const std::vector<AreaLabel*>& labels();
    AreaLabel* label(int code) const;

signals:
    void areaClicked(int code, const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPointF project(double longitude, double latitude) const;
    void placeLabels();
    void ensurePlaced();

    std::vector<AreaLabel*> labels_;
    std::vector<QPointF> anchors_;
    QSize placedFor_;
};

}  // namespace klv
