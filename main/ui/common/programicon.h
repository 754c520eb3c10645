// The program's icon and the splash picture, drawn here so that the program needs no picture
// files beside it.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace klv {

QIcon programIcon();
// The splash picture at the given size.
QPixmap splashPicture(const QSize& size);

}  // namespace klv
