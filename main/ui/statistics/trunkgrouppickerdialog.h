#pragma once
// TfrmStatValGrp: the trunk-group tree of the statistics window, from which the busy table of a
// trunk group's ports is asked for. Rebuilt from cogrp.db on every show.

#include <QDialog>

#include <optional>
#include <string>

class QTreeWidget;

namespace klv {

class TfrmStatValGrp : public QDialog {
    Q_OBJECT
public:
    TfrmStatValGrp(std::string siteFolder, int lang, QWidget* parent = nullptr);

    // 8 = trunk groups; set by the window before each show.
    int TreeKind = 8;

    // The id of the selected group, if any.
    std::optional<int> selectedGroupId() const;
    // Rebuilds the tree (what showing the dialog does).
    void FormActivate();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string siteFolder_;
    QTreeWidget* srcView;
};

}  // namespace klv
