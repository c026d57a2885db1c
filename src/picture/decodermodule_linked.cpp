// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program is one file (Windows), the decoders are linked into it; their libraries
// are static and cost nothing at start-up until a picture is shown.
#include "picture/decoders/module.h"

namespace picture {

const DecoderModule& decoderModule() { return mctest_decoder_module; }

} // namespace picture
