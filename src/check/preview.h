// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The proof sheet: a PDF of A4 pages with every screen of a test as the student will see it,
// drawn by the program's own window, beside each its answer key and its warnings, and at the
// end the level table. Pages are written one at a time, and a picture is decoded at the size
// it is printed, so memory does not grow with the test. The file appears only when the whole
// sheet is written; until then it is a temporary file beside it.

#include "check/checker.h"
#include "platform/savefile.h"

#include <QString>

#include <memory>
#include <optional>

class QPainter;
class QPdfWriter;

namespace check {

// Why path must not be written: only a name that ends in .pdf, and of those only a missing
// file or a PDF. Nothing when it may be written.
std::optional<QString> refusalToWrite(const QString& path);

class ProofSheet : public ScreenObserver {
public:
    // path: where the PDF goes, absolute.
    explicit ProofSheet(const QString& path);
    ~ProofSheet() override;
    ProofSheet(const ProofSheet&) = delete;
    ProofSheet& operator=(const ProofSheet&) = delete;

    void begin(const Overview& overview) override;
    void screen(Form1& form, const Question* question, const QList<Message>& messages) override;
    void end(const Overview& overview) override;

    // Puts the finished PDF in its place; the reason when it cannot.
    std::optional<QString> commit();

private:
    void startPage();
    void drawHeader();
    void drawScreen(Form1& form, double top);
    double drawKey(Form1& form, const Question* question, const QList<Message>& messages,
                   double top);
    // The level table's part from top, on as many pages as it takes; with draw false it only
    // counts the pages it would start.
    int levelPart(double top, bool draw);

    platform::SaveFile m_file;
    // The files the test names, its own and its pictures': never written over.
    QStringList m_named;
    std::unique_ptr<QPdfWriter> m_pdf;
    std::unique_ptr<QPainter> m_painter;
    const Overview* m_overview = nullptr;
    int m_page = 0;
    int m_pages = 0;
    int m_slot = 0;
    bool m_failed = false;
};

} // namespace check
