// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "forms/controls.h"

#include <QFont>

namespace forms {

// font as asked for, or a free family of like shape and metrics where it is not installed
// (Liberation Serif for Times New Roman); the size, weight and slant stay.
QFont resolveFont(const Font& font);

} // namespace forms
