#pragma once
// The batch program's icon (window and tray), drawn here so that no picture file is needed.

#include <QIcon>

namespace klv::batch {

QIcon batchIcon();

}  // namespace klv::batch
