// SPDX-License-Identifier: GPL-3.0-or-later
// Steps from a question without picture, its answer chosen, to one with a picture, and times
// on the window's own events: from the moment the window system is given the new caption to
// the first paint after it (until then the old question, its answer chosen, is what the
// window shows), and to the paint that shows the new answers (the step done). Run it on a
// real display (QT_QPA_PLATFORM=xcb under Xvfb): the offscreen platform paints differently.
//
//   stale_bench ROUNDS PICTURE...
#include "window/form1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Stands for a moment not seen yet; the time read from a running clock is not negative, so no
// reading can be taken for it.
constexpr qint64 none = -1;

// Meant to sit on the application object, so that it sees the events of every widget, and keeps
// only the first time of each moment it waits for.
class Watch : public QObject {
public:
    explicit Watch(const Form1& form)
        : m_window(form.form.widget()), m_answer(form.Option1.widget()) {}

    // Until the first call the clock is invalid and the filter ignores events, so the paints of
    // the preparation leave no mark.
    void start() {
        m_title = m_firstPaint = m_answers = none;
        m_clock.start();
    }
    bool done() const { return m_answers != none; }
    // Has meaning once done() holds: the paint that sets m_answers has set m_firstPaint by then.
    // Nanoseconds become milliseconds, 2500000 giving 2.5.
    double staleMs() const { return (m_firstPaint - m_title) / 1e6; }
    double stepMs() const { return (m_answers - m_title) / 1e6; }

protected:
    // The filter runs before the receiver handles the event, so a paint is timed as it begins. It
    // returns false throughout, which lets every event go on to its widget.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (!m_clock.isValid())
            return false;
        auto* widget = qobject_cast<QWidget*>(object);
        if (event->type() == QEvent::WindowTitleChange && widget == m_window && m_title == none)
            m_title = m_clock.nsecsElapsed();
        // Paints before the caption changed belong to the old question, and those of other windows
        // to neither.
        if (event->type() == QEvent::Paint && m_title != none && widget &&
            widget->window() == m_window) {
            if (m_firstPaint == none)
                m_firstPaint = m_clock.nsecsElapsed();
            // If the answer is the first widget painted, one event sets both marks.
            if (widget == m_answer && m_answers == none)
                m_answers = m_clock.nsecsElapsed();
        }
        return false;
    }

private:
    QWidget* m_window;
    QWidget* m_answer;
    QElapsedTimer m_clock;
    qint64 m_title = none, m_firstPaint = none, m_answers = none;
};

// Runs the event loop for 30 ms, so that waiting layouts and paints are over before the next step.
void settle() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Of an even number of values it takes the upper middle one: index 2 of four.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: stale_bench ROUNDS PICTURE...\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    std::printf("| picture | old question on screen after the new caption, ms | new caption to the "
                "whole new question, ms |\n| --- | ---: | ---: |\n");
    QList<QFileInfo> pictures;
    for (int i = 2; i < argc; ++i)
        pictures.append(
            QFileInfo(QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[i]))));
    for (const QFileInfo& picture : pictures) {
        QTemporaryDir dir;
        QFile::copy(picture.absoluteFilePath(), dir.filePath("picture." + picture.suffix()));
        QFile test(dir.filePath("test.txt"));
        if (!test.open(QIODevice::WriteOnly))
            return 1;
        test.write(
            QStringLiteral("Тест\r\n.\r\n.\r\nПервый вопрос\r\n.\r\nДа\r\n,1\r\nНет\r\n.0\r\n"
                           "Второй вопрос\r\n\\picture.%1\r\nА\r\n,1\r\nБ\r\n.0\r\n")
                .arg(picture.suffix())
                .toUtf8());
        test.close();
        // The form looks for test.txt in the current folder, so this has to come before it is
        // built.
        QDir::setCurrent(dir.path());

        std::vector<double> stale, step;
        for (int round = 0; round < rounds; ++round) {
            Form1 form;
            form.Initialize();
            form.show();
            Watch watch(form);
            app.installEventFilter(&watch);
            settle();
            form.Command1.click();
            form.Option1.click();
            settle();
            // Started right before the click, because the caption can change while the click is
            // still being handled.
            watch.start();
            form.Command1.click();
            QElapsedTimer timer;
            timer.start();
            while (!watch.done() && timer.elapsed() < 10000)
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            app.removeEventFilter(&watch);
            // A painted answer does not prove that the picture came with it, so the picture's tag
            // is checked too.
            if (!watch.done() || form.Image1.tag() != QLatin1String("1")) {
                std::fprintf(stderr, "%s: the picture was not shown\n",
                             qPrintable(picture.fileName()));
                return 1;
            }
            stale.push_back(watch.staleMs());
            step.push_back(watch.stepMs());
        }
        std::printf("| %s | %.2f | %.1f |\n", qPrintable(picture.fileName()), median(stale),
                    median(step));
    }
    return 0;
}
