// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/preview.h"

#include "check/visible.h"
#include "forms/printing.h"
#include "forms/verbatim.h"
#include "picture/picture.h"
#include "platform/files.h"
#include "window/form1.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace check {

namespace {

// Device units a millimetre; the PDF's text is vectors whatever this is.
constexpr int resolution = 1200;
// An inch is 25.4 mm, so this is about 47.24 units a millimetre, and the 210 mm page is about 9921
// units wide.
constexpr double unitsPerMm = resolution / 25.4;
// Pictures are printed at this many pixels an inch, or at their own size when smaller.
constexpr int pictureDpi = 300;

// The layout is in millimetres from the corner of the paper. The content starts at 26, below the
// header's rule at 21.5.
constexpr double pageWidth = 210;
constexpr double pageHeight = 297;
constexpr double margin = 14;
constexpr double contentTop = 26;
constexpr double contentBottom = 285;
constexpr int slotsPerPage = 3;
// (285 - 26) / 3 gives about 86.33 mm for a screen with its key.
constexpr double slotHeight = (contentBottom - contentTop) / slotsPerPage;
constexpr double screenWidth = 80;
constexpr double captionHeight = 5;
// The key column starts at 14 + 80 + 6 = 100 mm and is 210 - 14 - 100 = 96 mm wide.
constexpr double keyLeft = margin + screenWidth + 6;
constexpr double keyWidth = pageWidth - margin - keyLeft;

// The top parameters of the drawing methods are in millimetres, while the running y of drawKey()
// and levelPart() is in device units; a value must go through here once and no more.
double mm(double value) { return value * unitsPerMm; }

// A text of the test, or a name, as the sheet prints it: its controls as signs, and nothing
// that Qt's painting would take as its own.
QString printed(const QString& text, LineBreaks lineBreaks = LineBreaks::Shown) {
    return forms::verbatim(visibleControls(text, lineBreaks));
}

// Where the level part begins once used of the last page's slots hold screens: under them, or
// at the top of a page of its own when they are all taken.
double levelPartTop(int used) {
    // With one slot used the part begins at about 112.33 mm, with two at about 198.67, and with
    // three at 26 on a new page, which the caller has to count or start itself.
    return used == slotsPerPage ? contentTop : contentTop + used * slotHeight;
}

// Where the named family is not installed, the style hint has Qt choose another sans serif.
QFont font(double points, bool bold = false, bool italic = false) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// text word-wrapped to width in at most count lines, the last cut short with "…" when the
// text goes on.
QStringList wrapped(const QFontMetricsF& metrics, const QString& text, double width, int count) {
    // Lines are filled greedily, a word at a time. Empty text, or text of spaces alone, gives no
    // lines.
    QStringList lines;
    QString current;
    // simplified() turns each run of white space into one space, line breaks included, so the
    // paragraphs of the text run together.
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString candidate =
            current.isEmpty() ? words[i] : current + QLatin1Char(' ') + words[i];
        // The first word of a line is taken whatever its width; otherwise a word wider than the
        // line would never find a place.
        if (current.isEmpty() || metrics.horizontalAdvance(candidate) <= width) {
            current = candidate;
            continue;
        }
        // This would be the last line allowed and a word is still waiting. The " …" is added
        // before eliding, so the cut shows even when the line itself fits the width.
        if (lines.size() + 1 == count) {
            lines.append(metrics.elidedText(current + QStringLiteral(" …"), Qt::ElideRight, width));
            return lines;
        }
        lines.append(current);
        current = words[i];
    }
    if (!current.isEmpty())
        lines.append(metrics.elidedText(current, Qt::ElideRight, width));
    return lines;
}

// A line number of zero or less means that the message belongs to no line, and it then has no
// prefix. The message's text is put in by the last arg(), so a "%1" inside it stays as written.
QString messageText(const Message& message) {
    return message.line > 0 ? QStringLiteral("строка %1: %2").arg(message.line).arg(message.text)
                            : message.text;
}

} // namespace

std::optional<QString> refusalToWrite(const QString& path) {
    // A name the program could take for its test or a picture is never written.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return QStringLiteral("%1: имя пробного листа должно кончаться на .pdf").arg(path);
    // With nothing under the name there is nothing to lose, so no look inside is needed.
    if (!platform::exists(path, platform::Links::Own))
        return std::nullopt;
    // Opened just to read the first five bytes. An empty file, or one shorter than that, cannot
    // match the signature and is refused as well.
    QFile file;
    // Missing is a refusal here, unlike above: the name was found a moment ago, but no file could
    // be opened under it.
    switch (platform::openRegularFile(path, file)) {
    case platform::OpenError::None:
        break;
    case platform::OpenError::Missing:
    case platform::OpenError::Directory:
    case platform::OpenError::NotRegular:
        return QStringLiteral("%1 не обычный файл, записать на его место PDF нельзя").arg(path);
    case platform::OpenError::NoPermission:
    case platform::OpenError::Other:
        return QStringLiteral("%1 не открывается, и не видно, PDF ли это").arg(path);
    }
    // Only a PDF is written over: never test.txt, a picture or anything else of the teacher's.
    if (file.read(5) != "%PDF-")
        return QStringLiteral("%1 уже есть, и это не PDF; заменить можно только PDF").arg(path);
    return std::nullopt;
}

// Output is opened in begin(), where a failure is kept for commit() to report.
ProofSheet::ProofSheet(const QString& path) : m_file(path) {}

// Covers a sheet given up before end() or commit(). The painter must stop while its writer and
// file still exist; the order of the members in the class ensures the same, since they are
// destroyed from the last to the first.
ProofSheet::~ProofSheet() {
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

// Keeps a pointer to the overview, not a copy, so the caller's object must live until end()
// returns. A failure here sets m_failed, after which screen() and end() do nothing and commit()
// gives the reason.
void ProofSheet::begin(const Overview& overview) {
    m_overview = &overview;
    // The list starts with the test itself; screen() adds the pictures as their questions come.
    m_named = {overview.path};
    if (!m_file.open(QIODevice::WriteOnly)) {
        m_failed = true;
        return;
    }
    m_pdf = std::make_unique<QPdfWriter>(&m_file);
    m_pdf->setResolution(resolution);
    // Margins of zero put the painter's origin at the corner of the paper, which the millimetre
    // constants count from. The page layout has to be set before the painter starts the first
    // page.
    m_pdf->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    m_pdf->setTitle(QStringLiteral("Пробный лист: %1").arg(printed(overview.header.title)));
    m_pdf->setCreator(QStringLiteral("mctest-check"));
    // Starting the painter opens the first page too, which is why startPage() asks for no new page
    // the first time.
    m_painter = std::make_unique<QPainter>(m_pdf.get());
    if (!m_painter->isActive()) {
        m_failed = true;
        return;
    }

    // The page count, for "стр. N из M": the screens fill their slots, then the level part
    // takes what is left of the last page and as many pages more as it needs.
    const int screens = 1 + overview.header.questions;
    // Division rounded up. With 7 questions there are 8 screens on (8 + 2) / 3 = 3 pages, and 8 -
    // 2 * 3 = 2 slots of the last page are used. With 8 questions all 3 are used, and the level
    // part needs one page more.
    const int screenPages = (screens + slotsPerPage - 1) / slotsPerPage;
    const int usedSlots = screens - (screenPages - 1) * slotsPerPage;
    // Every header prints the total, so it must be known before the first page is drawn. The dry
    // run measures with the painter that will draw, and from the same top as end(), so both passes
    // break pages at the same places.
    m_pages = screenPages + (usedSlots == slotsPerPage ? 1 : 0) +
              levelPart(levelPartTop(usedSlots), false);
}

// Also called from levelPart() in the middle of its text. It leaves the header's font and pen in
// the painter, so whoever draws next sets its own.
void ProofSheet::startPage() {
    if (m_page > 0)
        m_pdf->newPage();
    ++m_page;
    m_slot = 0;
    drawHeader();
}

void ProofSheet::drawHeader() {
    QPainter& p = *m_painter;
    const double width = mm(pageWidth - 2 * margin);
    const QString page = QStringLiteral("стр. %1 из %2").arg(m_page).arg(m_pages);
    p.setPen(Qt::black);
    p.setFont(font(9));
    const QRectF pageRect(mm(margin), mm(10), width, mm(6));
    p.drawText(pageRect, Qt::AlignRight | Qt::AlignTop, page);
    // The title gets what the page number leaves of the line, less a gap of 5 mm, so the two never
    // overlap. Metrics are taken for the PDF writer, as those of the screen would be in other
    // units.
    const double pageTextWidth = QFontMetricsF(font(9), m_pdf.get()).horizontalAdvance(page);

    const QFont titleFont = font(11, true);
    p.setFont(titleFont);
    p.drawText(QRectF(mm(margin), mm(10), width - pageTextWidth - mm(5), mm(6)),
               Qt::AlignLeft | Qt::AlignTop,
               QFontMetricsF(titleFont, m_pdf.get())
                   .elidedText(printed(m_overview->header.title), Qt::ElideRight,
                               width - pageTextWidth - mm(5)));
    // Cut in the middle, so that a long path keeps its beginning and its file name.
    const QFont pathFont = font(8);
    p.setFont(pathFont);
    p.drawText(
        QRectF(mm(margin), mm(16), width, mm(5)), Qt::AlignLeft | Qt::AlignTop,
        QFontMetricsF(pathFont, m_pdf.get())
            .elidedText(printed(platform::shownPath(m_overview->path)), Qt::ElideMiddle, width));
    p.setPen(QPen(Qt::black, mm(0.3)));
    p.drawLine(QPointF(mm(margin), mm(21.5)), QPointF(mm(pageWidth - margin), mm(21.5)));
}

// Draws the caption bar, the window's contents, the picture, a white cover below the window and
// the frame, in that order, as each may lie over the one before.
void ProofSheet::drawScreen(Form1& form, double top) {
    QPainter& p = *m_painter;
    const QRectF caption(mm(margin), mm(top), mm(screenWidth), mm(captionHeight));
    p.fillRect(caption, QColor(225, 225, 225));
    p.setPen(Qt::black);
    const QFont captionFont = font(8, true);
    p.setFont(captionFont);
    p.drawText(
        caption.adjusted(mm(1.5), 0, -mm(1.5), 0), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(captionFont, m_pdf.get())
            .elidedText(printed(form.form.caption()), Qt::ElideRight, caption.width() - mm(3)));

    const QSize client = forms::clientSize(form.form);
    // One window pixel in device units: a client area 640 wide gives 3779.5 / 640, about 5.9. From
    // here to restore() the painter works in the window's own coordinates.
    const double scale = mm(screenWidth) / client.width();
    p.save();
    p.translate(mm(margin), mm(top + captionHeight));
    p.scale(scale, scale);
    forms::paintWindow(form.form, p, {&form.Image1});
    // A metafile as the vectors it is; any other picture at the size it is shown, in as many
    // pixels as print needs and no more.
    const auto& picture = form.Image1.picture();
    if (form.Image1.visible() && picture) {
        const QRectF shown(form.Image1.left(), form.Image1.top(), form.Image1.width(),
                           form.Image1.height());
        if (!picture::drawPictureVectors(*picture, p, shown)) {
            // Device units a window pixel, divided by units an inch, times pixels an inch. At a
            // scale of 5.9055 this is about 1.476, so a picture shown 400 wide is decoded 591
            // wide.
            const double pixelsPerShown = scale / resolution * pictureDpi;
            QSize size(static_cast<int>(std::ceil(shown.width() * pixelsPerShown)),
                       static_cast<int>(std::ceil(shown.height() * pixelsPerShown)));
            // If either side would exceed the file's own size, both are taken from it; enlarging
            // would add bytes to the PDF but no detail. drawImage() stretches the result to the
            // shown rectangle.
            if (size.width() > picture->ownSize.width() ||
                size.height() > picture->ownSize.height())
                size = picture->ownSize;
            // A picture that cannot be decoded leaves its place empty, and the sheet goes on.
            const QImage image = picture::decodePicture(*picture, size);
            if (!image.isNull())
                p.drawImage(shown, image);
        }
    }
    p.restore();
    // In millimetres again, with the window's proportions kept: 640 by 480 gives a height of 60.
    const double clientHeight = screenWidth * client.height() / client.width();
    // A text taller than the window ends at its edge, as on screen; below it this page holds
    // nothing yet, and the next screen is drawn later.
    const double bottom = top + captionHeight + clientHeight;
    // The cover spans 13 to 95 mm, a little beyond the frame on both sides, but stops short of the
    // key column at 100. It reaches the foot of the page, so the slots of a page must be drawn
    // from the top down.
    p.fillRect(QRectF(mm(margin - 1), mm(bottom), mm(screenWidth + 2), mm(pageHeight - bottom)),
               Qt::white);
    // Drawn after the white cover, which would otherwise hide half of the frame's lower line.
    p.setPen(QPen(Qt::black, mm(0.3)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(mm(margin), mm(top), mm(screenWidth), mm(captionHeight + clientHeight)));
}

// Writes downwards from top, with y as the running position. Takes top in millimetres but returns
// the end of the text in device units. A null question stands for the start screen.
double ProofSheet::drawKey(Form1& form, const Question* question, const QList<Message>& messages,
                           double top) {
    QPainter& p = *m_painter;
    const double left = mm(keyLeft);
    const double width = mm(keyWidth);
    // Leaves 3 mm free before the next slot.
    const double bottom = mm(top + slotHeight - 3);
    double y = mm(top);
    p.setPen(Qt::black);
    // Measures first, and draws only what fits above bottom. When it does not fit, y stays where
    // it was and the result is false, which the loop over the warnings relies on.
    const auto line = [&](const QFont& f, const QString& shown, bool wrap = true) {
        const QString text = printed(shown);
        p.setFont(f);
        const int flags = Qt::AlignLeft | Qt::AlignTop | (wrap ? Qt::TextWordWrap : 0);
        const QRectF area(left, y, width, bottom - y);
        const QRectF used = p.boundingRect(area, flags, text);
        if (y + used.height() > bottom)
            return false;
        p.drawText(area, flags, text);
        y += used.height();
        return true;
    };

    // The text again in black, for a print in black and white: on screen it is in the
    // desktop's highlight colour on green.
    const auto excerpt = [&](const QString& text) {
        // Line breaks are kept by printed() so that wrapped() can fold them into spaces; as signs
        // they would stand in the text as "^M^J". The lines come out already broken, so line()
        // must not wrap them again.
        const QFont f = font(9, false, true);
        for (const QString& part :
             wrapped(QFontMetricsF(f, m_pdf.get()), printed(text, LineBreaks::Kept), width, 4))
            line(f, part, false);
    };
    if (!question) {
        line(font(11, true), QStringLiteral("Начало теста"));
        line(font(9), QStringLiteral("строка 1: название, со строки 2: описание"));
        excerpt(form.Label1.caption());
        y += mm(1.5);
        line(font(9), QStringLiteral("Вопросов: %1").arg(m_overview->header.questions));
        line(font(9), QStringLiteral("Наибольшая сумма: %1, наименьшая: %2")
                          .arg(m_overview->totals.highest)
                          .arg(m_overview->totals.lowest));
    } else {
        line(font(11, true), QStringLiteral("Вопрос %1").arg(question->number));
        line(font(9), QStringLiteral("строка %1").arg(question->firstLine));
        excerpt(form.Label1.caption());
        // What a screen reader says of the picture.
        if (form.Image1.visible() && form.Image1.picture()) {
            const QString& description = form.Image1.picture()->description;
            line(font(9, false, description.isEmpty()),
                 QStringLiteral("Описание рисунка: ") +
                     (description.isEmpty() ? QStringLiteral("без описания") : description));
        }
        y += mm(1.5);
        line(font(9, true), QStringLiteral("Ключ:"));
        // Hidden answers do not count, as the student cannot choose them. With points of 5 hidden,
        // 3 and 3 shown, best is 3 and both shown answers are marked. With none shown, none is
        // marked.
        int best = -1;
        for (const KeyAnswer& answer : question->answers)
            if (answer.shown)
                best = std::max(best, int(answer.points));
        for (std::size_t i = 0; i < question->answers.size(); ++i) {
            const KeyAnswer& answer = question->answers[i];
            const bool isBest = answer.shown && answer.points == best;
            // Bold for the best answers, italic for those not shown.
            const QFont f = font(9, isBest, !answer.shown);
            QString tail = QStringLiteral(" — %1").arg(pointsText(answer.points));
            if (isBest)
                tail += QStringLiteral(", лучший");
            const QString text =
                answer.shown ? printed(answer.text) : QStringLiteral("(без текста, не показан)");
            const QFontMetricsF metrics(f, m_pdf.get());
            const QString head = QStringLiteral("%1. ").arg(i + 1);
            // Only the answer's text is shortened. The number before it and the points after it
            // are measured first, so a long answer cannot push its points off the line.
            const double room = width - metrics.horizontalAdvance(head + tail);
            line(f, head + metrics.elidedText(text, Qt::ElideRight, room) + tail, false);
        }
    }
    if (messages.isEmpty())
        return y;
    y += mm(1.5);
    line(font(9, true), QStringLiteral("Предупреждения:"));
    // Stops at the first warning that does not fit and counts it among the rest: of 5 messages
    // with the one at index 3 too long, the note says 2 more.
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (!line(font(8), QStringLiteral("• ") + messageText(messages[i]))) {
            line(
                font(8, false, true),
                QStringLiteral("… и ещё %1; все их выводит mctest-check").arg(messages.size() - i));
            break;
        }
    }
    return y;
}

void ProofSheet::screen(Form1& form, const Question* question, const QList<Message>& messages) {
    if (m_failed)
        return;
    // A picture is looked for in the test's folder: the path up to its last slash. It is noted
    // whether or not it could be loaded, so commit() protects the name in either case.
    if (question && question->picture)
        m_named.append(picture::picturePath(
            m_overview->path.left(m_overview->path.lastIndexOf(QLatin1Char('/'))),
            *question->picture));
    // A page is started only when a screen needs it, so a full page is not followed by an empty
    // one.
    if (m_page == 0 || m_slot == slotsPerPage)
        startPage();
    const double top = contentTop + m_slot * slotHeight;
    drawScreen(form, top);
    drawKey(form, question, messages, top);
    ++m_slot;
}

// The dry run and the real one go through the same code, so they cannot differ in their page
// breaks. Takes top in millimetres.
int ProofSheet::levelPart(double top, bool draw) {
    QPainter& p = *m_painter;
    const Overview& o = *m_overview;
    const testfile::Summary& header = o.header;
    int started = 0;
    double y = mm(top);
    const double width = mm(pageWidth - 2 * margin);
    // A paragraph is never split: if it would cross the bottom it moves whole to the next page,
    // where the gap before it is dropped.
    const auto paragraph = [&](const QFont& f, const QString& shown, double before = 0) {
        const QString text = printed(shown);
        p.setFont(f);
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        const QRectF used =
            p.boundingRect(QRectF(mm(margin), 0, width, mm(contentBottom)), flags, text);
        y += mm(before);
        if (y + used.height() > mm(contentBottom)) {
            // Counted in both passes, but a page is really started only when drawing.
            ++started;
            if (draw)
                startPage();
            y = mm(contentTop);
        }
        if (draw) {
            // Set again, because startPage() may just have drawn a header with its own font and
            // pen.
            p.setFont(f);
            p.setPen(Qt::black);
            p.drawText(QRectF(mm(margin), y, width, used.height()), flags, text);
        }
        y += used.height();
    };

    paragraph(font(12, true), QStringLiteral("Таблица уровней"), 2);
    if (header.levelCount == 0)
        paragraph(font(10), QStringLiteral("В таблице нет ни одного уровня."));
    for (int level = 1; level <= testfile::maxLevels; ++level) {
        // totalsByLevel is indexed by the level's number, from 1, while the header's arrays and
        // levelLines start at 0, hence the level - 1 below.
        const std::vector<int>& totals = o.totalsByLevel[level];
        const QString sums = totals.empty() ? QStringLiteral("его не даёт ни одна сумма")
                             : totals.size() == 1
                                 ? QStringLiteral("его даёт сумма %1").arg(totals[0])
                                 : QStringLiteral("его дают суммы %1").arg(rangesText(totals, 40));
        // All the strings go into one arg() call, which fills the places in a single pass, so a
        // "%1" in a level's text is not taken for a place. A level beyond the table is mentioned
        // only when some sum leads to it.
        if (level <= header.levelCount)
            paragraph(font(10),
                      QStringLiteral("Уровень %1 (строка %2): «%3» — от %4; %5.")
                          .arg(QString::number(level),
                               QString::number(o.levelLines.text[level - 1]),
                               header.levelText[level - 1],
                               QString::number(header.levelMin[level - 1]), sums),
                      1.5);
        else if (!totals.empty())
            paragraph(font(10, false, true),
                      QStringLiteral("Уровня %1 нет в таблице, а %2: вместо оценки будет пустая "
                                     "строка.")
                          .arg(QString::number(level), sums),
                      1.5);
    }
    paragraph(font(10, true),
              QStringLiteral("Наибольшая возможная сумма: %1; наименьшая: %2.")
                  .arg(o.totals.highest)
                  .arg(o.totals.lowest),
              3);
    if (!o.tableMessages.isEmpty()) {
        paragraph(font(9, true), QStringLiteral("Предупреждения:"), 3);
        for (const Message& message : o.tableMessages)
            paragraph(font(9), QStringLiteral("• ") + messageText(message), 1);
    }
    return started;
}

void ProofSheet::end(const Overview&) {
    if (m_failed)
        return;
    // The page that begin() counted for a full last page. startPage() sets m_slot to 0, and
    // levelPartTop() gives the top of the content for 0 as it does for a full page.
    if (m_slot == slotsPerPage)
        startPage();
    levelPart(levelPartTop(m_slot), true);
    // Ending the painter completes the PDF in the file, which must happen before commit().
    m_painter->end();
}

std::optional<QString> ProofSheet::commit() {
    // Needed when end() was not reached, or returned early.
    if (m_painter && m_painter->isActive())
        m_painter->end();
    std::optional<QString> reason;
    if (m_failed) {
        // The reason is read before cancelWriting(), while it still tells of the first failure.
        reason = m_file.errorString();
        m_file.cancelWriting();
    } else {
        // The names are checked besides refusalToWrite(), which would let through a name whose
        // file does not exist yet, such as that of a picture the test asks for but does not have.
        reason = m_file.commit([this](const QString& path) -> std::optional<QString> {
            if (auto refusal = refusalToWrite(path))
                return refusal;
            // Names are looked up regardless of letter case, so a sheet of another case would
            // still be read as the picture.
            for (const QString& named : std::as_const(m_named))
                if (platform::absolutePath(named).compare(path, Qt::CaseInsensitive) == 0)
                    return QStringLiteral("%1 называет сам тест, записать туда PDF нельзя")
                        .arg(path);
            return std::nullopt;
        });
    }
    if (!reason)
        return std::nullopt;
    return QStringLiteral("не удалось записать %1: %2")
        .arg(platform::shownPath(m_file.path()), *reason);
}

} // namespace check
