#pragma once
// The small pictures of the statistics pickers: "COSMALL" (trunk port), "EXTSMALL" (extension),
// "GROUP" (cost centre) and "COGRP" (trunk group).

#include <QIcon>
#include <QString>

namespace klv {

QIcon statIcon(const QString& name);

}  // namespace klv
