// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/decoders/module.h"

#include "platform/failure.h"

#include <dlfcn.h>
#include <filesystem>

namespace picture {

namespace {

const DecoderModule* load() {
    // Installed, the module lies where the install put it, relative to the program; in the
    // build tree the programs' RUNPATH finds it.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path installed =
        program.parent_path() / MCTEST_DECODERS_FROM_BINDIR / MCTEST_DECODERS_NAME;
    void* handle = nullptr;
    if (!error && std::filesystem::exists(installed, error))
        handle = dlopen(installed.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        handle = dlopen(MCTEST_DECODERS_NAME, RTLD_NOW | RTLD_LOCAL);
    const void* module = handle ? dlsym(handle, "mctest_decoder_module") : nullptr;
    if (!module) {
        const char* why = dlerror();
        throw platform::Failure(QStringLiteral("не загружается модуль декодеров картинок: %1")
                                    .arg(QString::fromLocal8Bit(why ? why : MCTEST_DECODERS_NAME)));
    }
    return static_cast<const DecoderModule*>(module);
}

} // namespace

const DecoderModule& decoderModule() {
    static const DecoderModule* const module = load();
    return *module;
}

} // namespace picture
