// The program's icon, drawn in code: a raised light-grey square in the 16-colour palette.
#pragma once

#include <QIcon>

namespace kanalkit {

QIcon ProgramIcon();

}  // namespace kanalkit
