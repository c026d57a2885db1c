// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/decoders/module.h"

#include "platform/failure.h"

#include <dlfcn.h>
#include <filesystem>

namespace picture {

namespace {

const DecoderModule* load() {
    // Installed, the module lies where the install put it, relative to the program; in the
    // build tree in a folder beside it. The tests' RUNPATH leads to that folder.
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    void* handle = nullptr;
    for (const char* relative : {MCTEST_DECODERS_FROM_BINDIR, MCTEST_DECODERS_IN_BUILD_TREE}) {
        const std::filesystem::path path = folder / relative / MCTEST_DECODERS_NAME;
        if (!error && !handle && std::filesystem::exists(path, error))
            handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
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
