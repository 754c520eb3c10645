// The picture of the traffic graph: tells where the mouse moves over it and when it is resized.
#pragma once

#include <QLabel>

namespace klv {

class GraphImage : public QLabel {
    Q_OBJECT

public:
    explicit GraphImage(QWidget* parent = nullptr) : QLabel(parent) { setMouseTracking(true); }

signals:
    void mouseMoved(int x);
    void resized();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace klv
