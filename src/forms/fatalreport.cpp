// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/fatalreport.h"

#include "forms/verbatim.h"
#include "platform/console.h"
#include "platform/failure.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace forms {

namespace {

ReportCapture* capture = nullptr;
bool reported = false;

} // namespace

bool dispatch(const std::function<void()>& handler) {
    // After a report the program is on its way out; no handler runs any more.
    if (reported && !capture)
        return false;
    try {
        handler();
        return true;
    } catch (const platform::Failure& failure) {
        reportFatal(failure.message());
    } catch (const std::bad_alloc&) {
        reportFatal(QStringLiteral("Не хватает памяти."));
    } catch (const std::exception& error) {
        // The library's texts are ASCII and ours UTF-8; Windows' ANSI code page would take
        // them for Windows-1251.
        reportFatal(QStringLiteral("Внутренняя ошибка программы: %1")
                        .arg(QString::fromUtf8(error.what())));
    }
    return false;
}

void reportFatal(const QString& message) {
    if (capture) {
        capture->m_reports.append(message);
        return;
    }
    reported = true;
    platform::writeText(stderr, message + QLatin1Char('\n'));
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // As QMessageBox::critical, which would take a quoted line that looks like HTML for HTML.
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Программа тестирования"), QString(),
                        QMessageBox::Ok);
        setVerbatimText(box, message);
        box.exec();
    }
    QCoreApplication::exit(EXIT_FAILURE);
}

bool fatalReported() { return reported; }

ReportCapture::ReportCapture() { capture = this; }
ReportCapture::~ReportCapture() { capture = nullptr; }

} // namespace forms
