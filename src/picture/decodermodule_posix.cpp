// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/decoders/module.h"
#include "platform/failure.h"

#include <dlfcn.h>
#include <filesystem>
#include <vector>

namespace picture {

namespace {

// Where the module may lie, from the program's own folder: where the install puts it, and
// modules/ of the build tree, which holds the programs and, one or two folders down, the
// tests and benchmarks. (A RUNPATH would not do: the sanitizers' dlopen looks from their own
// library.)
std::vector<std::filesystem::path> places() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    const std::filesystem::path folder = program.parent_path();
    return {folder / MCTEST_DECODERS_FROM_BINDIR, folder / "modules", folder / "../modules",
            folder / "../../modules"};
}

const DecoderModule* load() {
    QString why = QStringLiteral("%1 не найден").arg(QLatin1String(MCTEST_DECODERS_NAME));
    for (const std::filesystem::path& place : places()) {
        const std::filesystem::path path = place / MCTEST_DECODERS_NAME;
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            continue;
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        const void* module = handle ? dlsym(handle, "mctest_decoder_module") : nullptr;
        if (module)
            return static_cast<const DecoderModule*>(module);
        why = QString::fromLocal8Bit(dlerror());
        break;
    }
    throw platform::Failure(
        QStringLiteral("не загружается модуль декодеров картинок: %1").arg(why));
}

} // namespace

const DecoderModule& decoderModule() {
    static const DecoderModule* const module = load();
    return *module;
}

} // namespace picture
