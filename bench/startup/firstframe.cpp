// SPDX-License-Identifier: GPL-3.0-or-later
// Times whole processes from their start to the first frame of their window, side by side:
// each round starts every program once, in turn, on the display in DISPLAY. The first frame is
// the moment a pixel of the window's client area shows its painted background colour; the
// memory at the first frame is the process's peak resident size then (VmHWM). The last
// program is the floor the others are held against.
//
//   startup_bench [--launcher LAUNCHER] [--title TITLE] ROUNDS WORKDIR NAME=PROGRAM...
//
// With a launcher each program is started as LAUNCHER PROGRAM (wine for the Windows build,
// whose process keeps the launcher's id). With a title only a window of that title counts:
// Wine maps helper windows of its own, and the title is the one thing both programs share.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The background colour RGB(128, 255, 128) as a 24-bit TrueColor pixel.
constexpr std::uint32_t background = 0x80FF80;

std::uint32_t pixelAt(xcb_connection_t* connection, xcb_window_t window, int x, int y) {
    auto* reply = xcb_get_image_reply(
        connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, x, y, 1, 1, ~0u),
        nullptr);
    if (!reply)
        return 0;
    std::uint32_t pixel = 0;
    if (xcb_get_image_data_length(reply) >= 4)
        std::memcpy(&pixel, xcb_get_image_data(reply), 4);
    std::free(reply);
    return pixel & 0xFFFFFF;
}

// The process's peak resident size so far, in KiB; -1 when it cannot be read.
double peakKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6);
    return -1;
}

struct FirstFrame {
    double ms = -1;
    double peakKiB = -1;
};

std::string titleOf(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                    xcb_atom_t utf8) {
    auto* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, utf8, 0, 1024), nullptr);
    if (!reply)
        return {};
    std::string title(static_cast<const char*>(xcb_get_property_value(reply)),
                      xcb_get_property_value_length(reply));
    std::free(reply);
    return title;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

struct Options {
    std::string launcher;
    std::string title;
    xcb_atom_t netWmName = XCB_NONE;
    xcb_atom_t utf8String = XCB_NONE;
};

// From spawning program in workdir to its first painted frame; ms -1 on failure.
FirstFrame timeFirstFrame(xcb_connection_t* connection, const Options& options,
                          const std::string& program, const std::string& workdir) {
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, workdir.c_str());
    std::vector<char*> argv;
    if (!options.launcher.empty())
        argv.push_back(const_cast<char*>(options.launcher.c_str()));
    argv.push_back(const_cast<char*>(program.c_str()));
    argv.push_back(nullptr);
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        return {};
    posix_spawn_file_actions_destroy(&actions);

    FirstFrame frame;
    // Mapped windows not yet known to be the program's: a title may come after the mapping.
    std::vector<xcb_window_t> mapped;
    xcb_window_t window = XCB_NONE;
    while (Clock::now() - start < std::chrono::seconds(60)) {
        if (window == XCB_NONE) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY)
                    mapped.push_back(reinterpret_cast<xcb_map_notify_event_t*>(event)->window);
                std::free(event);
            }
            if (xcb_connection_has_error(connection))
                break;
            for (const xcb_window_t candidate : mapped)
                if (options.title.empty() ||
                    titleOf(connection, candidate, options.netWmName, options.utf8String) ==
                        options.title) {
                    window = candidate;
                    break;
                }
        }
        // Bottom right corner of the client area: background in both programs.
        if (window != XCB_NONE && pixelAt(connection, window, 420, 393) == background) {
            frame.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            frame.peakKiB = peakKiB(pid);
            break;
        }
        usleep(200);
    }
    kill(pid, SIGTERM);
    // Wine's process may take its time over SIGTERM; the next program must not overlap it.
    for (int tries = 0; waitpid(pid, nullptr, WNOHANG) == 0; ++tries) {
        if (tries == 5000)
            kill(pid, SIGKILL);
        usleep(1000);
    }
    // Drop the events of this program's windows before the next one starts.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
        std::free(event);
    return frame;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    Options options;
    int first = 1;
    for (; first + 1 < argc; first += 2) {
        const std::string flag = argv[first];
        if (flag == "--launcher")
            options.launcher = argv[first + 1];
        else if (flag == "--title")
            options.title = argv[first + 1];
        else
            break;
    }
    if (argc - first < 3) {
        std::fprintf(stderr,
                     "usage: %s [--launcher LAUNCHER] [--title TITLE] ROUNDS WORKDIR "
                     "NAME=PROGRAM...\n",
                     argv[0]);
        return 2;
    }
    const int rounds = std::atoi(argv[first]);
    const std::string workdir = argv[first + 1];
    std::vector<std::pair<std::string, std::string>> programs;
    for (int i = first + 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto eq = arg.find('=');
        std::string program = arg.substr(eq + 1);
        // The programs start in WORKDIR, where a relative path would no longer lead to them.
        if (program.find('/') != std::string::npos)
            if (char* absolute = realpath(program.c_str(), nullptr)) {
                program = absolute;
                std::free(absolute);
            }
        programs.emplace_back(arg.substr(0, eq), program);
    }

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "cannot connect to the X display\n");
        return 1;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    options.netWmName = atom(connection, "_NET_WM_NAME");
    options.utf8String = atom(connection, "UTF8_STRING");

    std::map<std::string, std::vector<double>> times;
    std::map<std::string, std::vector<double>> peaks;
    // One warm-up round, so that every program starts from a warm page cache.
    for (int round = -1; round < rounds; ++round)
        for (const auto& [name, program] : programs) {
            const FirstFrame frame = timeFirstFrame(connection, options, program, workdir);
            if (frame.ms < 0 || frame.peakKiB < 0) {
                std::fprintf(stderr, "%s: no first frame\n", name.c_str());
                return 1;
            }
            if (round >= 0) {
                times[name].push_back(frame.ms);
                peaks[name].push_back(frame.peakKiB);
            }
        }

    const double floor = median(times[programs.back().first]);
    const double floorPeak = median(peaks[programs.back().first]);
    std::printf("%-16s %10s %10s %10s %8s %12s %12s\n", "program", "median ms", "min ms",
                "max ms", "ratio", "peak MiB", "above MiB");
    for (const auto& [name, program] : programs) {
        const auto& t = times[name];
        const double peak = median(peaks[name]);
        std::printf("%-16s %10.1f %10.1f %10.1f %8.3f %12.2f %12.2f\n", name.c_str(), median(t),
                    *std::min_element(t.begin(), t.end()), *std::max_element(t.begin(), t.end()),
                    median(t) / floor, peak / 1024, (peak - floorPeak) / 1024);
    }
    xcb_disconnect(connection);
    return 0;
}
