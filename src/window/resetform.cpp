// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/form1.h"

// Clears the answer area; the picture, all sizes and positions, and both Tags stay.
void Form1::resetForm() {
    for (int i = 1; i <= 4; ++i)
        Option(i).setVisible(false);
    for (int i = 1; i <= 4; ++i)
        Option(i).setCaption(QString());
    for (int i = 1; i <= 4; ++i)
        Option(i).setValue(false);
    Image1.setVisible(false);
}
