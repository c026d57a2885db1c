// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/checker.h"

#include "check/encodingguess.h"
#include "forms/fatalreport.h"
#include "picture/picture.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "window/form1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace check {

namespace {

// The most distinct totals a message lists before it cuts the list short.
constexpr int shownRanges = 8;
// How much of an answer's text the key repeats.
constexpr qsizetype keyTextLength = 80;

// A level as messages name it. One pass, so that a "%" in the level's text stays as it is.
QString levelName(const testfile::Summary& header, int level) {
    return QStringLiteral("уровень %1 «%2» (от %3)")
        .arg(QString::number(level), header.levelText[level - 1],
             QString::number(header.levelMin[level - 1]));
}

// Why the program would show the question without the picture at path, judged by the
// program's own loader; nothing when the picture loads.
std::optional<QString> pictureFault(const QString& path) {
    const QString shown = platform::shownPath(path);
    {
        QFile file;
        using platform::OpenError;
        switch (platform::openRegularFile(path, file)) {
        case OpenError::None:
            break;
        case OpenError::Missing:
            return QStringLiteral("не найдена (искали %1)").arg(shown);
        case OpenError::Directory:
            return QStringLiteral("не загружается: на её месте папка (%1)").arg(shown);
        case OpenError::NotRegular:
            return QStringLiteral("не загружается: это не обычный файл (%1)").arg(shown);
        case OpenError::NoPermission:
            return QStringLiteral("не загружается: нет прав на чтение файла (%1)").arg(shown);
        case OpenError::Other:
            return QStringLiteral("не загружается: файл не открывается (%1)").arg(shown);
        }
    }
    QString reason;
    const auto header = picture::readPictureHeader(path, &reason);
    if (!header)
        return QStringLiteral("не загружается: %1 (%2)").arg(reason, shown);
    // A file cut short can have a sound header; its pixels tell.
    QSize small = header->ownSize.scaled(64, 64, Qt::KeepAspectRatio);
    small = small.expandedTo(QSize(1, 1));
    if (picture::decodePicture(*header, small).isNull())
        return QStringLiteral("не загружается: картинка повреждена (%1)").arg(shown);
    return std::nullopt;
}

// Windows drops spaces and dots at the end of each part of a name, so a test set made there
// can name "pic.png " for pic.png and never notice.
std::optional<QString> trailingInName(const QString& name) {
    QString components = name;
    components.replace(QLatin1Char('\\'), QLatin1Char('/'));
    bool space = false;
    bool dot = false;
    for (const QString& component : components.split(QLatin1Char('/'))) {
        // "." and ".." are folders, not names with a dot at the end.
        if (std::all_of(component.begin(), component.end(),
                        [](QChar c) { return c == QLatin1Char('.'); }))
            continue;
        const QString dropped = component.mid(platform::windowsComponent(component).size());
        space = space || dropped.contains(QLatin1Char(' '));
        dot = dot || dropped.contains(QLatin1Char('.'));
    }
    if (!space && !dot)
        return std::nullopt;
    return space && dot ? QStringLiteral("пробелы и точки")
           : space      ? QStringLiteral("пробел")
                        : QStringLiteral("точка");
}

class MessageList {
public:
    MessageList(QList<Message>& list, QString path, int screen)
        : m_list(list), m_path(std::move(path)), m_screen(screen) {}
    void add(int line, const QString& text) {
        m_list.append({Message::Kind::Warning, m_path, line, text, m_screen});
    }

private:
    QList<Message>& m_list;
    QString m_path;
    int m_screen;
};

bool runsUnderButtons(const Form1& form, const forms::Control& control) {
    return control.top() + control.height() + Form1::stackGap > form.Command1.top();
}

// What the window showed for question q, just laid out by the program's question step.
void layoutWarnings(Form1& form, const Question& q, MessageList& messages) {
    const QString question = QStringLiteral("вопрос %1").arg(q.number);
    if (runsUnderButtons(form, form.Label1)) {
        messages.add(q.firstLine, question + QStringLiteral(" не помещается в окне: текст "
                                                            "вопроса заходит под кнопки"));
    } else {
        for (int i = 1; i <= testfile::maxAnswers; ++i) {
            const forms::OptionButton& option = form.Option(i);
            if (option.visible() && runsUnderButtons(form, option)) {
                messages.add(q.firstLine, question + QStringLiteral(" не помещается в окне: "
                                                                    "ответ %1 заходит под кнопки")
                                                         .arg(i));
                break;
            }
        }
    }
    bool anyShown = false;
    for (int i = 1; i <= testfile::maxAnswers; ++i) {
        const forms::OptionButton& option = form.Option(i);
        if (!option.visible())
            continue;
        anyShown = true;
        // An answer's button does not wrap its text; what is wider is cut off.
        if (!option.captionFits())
            messages.add(q.firstLine, question + QStringLiteral(": ответ %1 не помещается по "
                                                                "ширине, конец его текста не "
                                                                "будет виден")
                                                     .arg(i));
    }
    if (!anyShown)
        messages.add(q.firstLine, question + QStringLiteral(": ни у одного ответа нет текста, "
                                                            "выбрать нечего, и тест не закончить"));

    if (!q.picture)
        return;
    const QString picture = QStringLiteral("картинка «\\%1» ").arg(*q.picture);
    if (const auto trailing = trailingInName(*q.picture))
        messages.add(q.pictureLine,
                     QStringLiteral("в имени картинки «\\%1» в конце имени или папки %2: "
                                    "Windows их там отбрасывает, и у самого файла их, скорее "
                                    "всего, нет; уберите их из строки картинки")
                         .arg(*q.picture, *trailing));
    const QString path = picture::picturePath(platform::currentFolder(), *q.picture);
    // Found by its bytes in a code page, as unzip leaves a Windows archive's names: the author
    // sees it by another name, and another unzipper may decode it otherwise.
    QString components = *q.picture;
    components.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (const auto named = platform::codePageName(path, components.split(QLatin1Char('/'))))
        messages.add(q.pictureLine,
                     picture + QStringLiteral("найдена под именем в кодировке %1 (%2): "
                                              "переименуйте %3")
                                   .arg(platform::codePageTitle(named->codePage),
                                        platform::readableName(platform::shownPath(path)),
                                        named->fromEnd == 0 ? QStringLiteral("файл")
                                                            : QStringLiteral("папку")));
    if (form.Image1.tag() == Form1::pictureShown)
        return;
    if (const auto fault = pictureFault(path))
        messages.add(q.pictureLine, picture + *fault);
    else
        messages.add(q.pictureLine, picture + QStringLiteral("не поместится: над ответами не "
                                                             "осталось места, %1 покажут без неё")
                                                  .arg(question));
}

void introWarnings(Form1& form, MessageList& messages) {
    if (runsUnderButtons(form, form.Label1))
        messages.add(2, QStringLiteral("описание теста не помещается в окне: его конец заходит "
                                       "под кнопки, и ученик его не прочтёт"));
}

// The first words of line, at most about 40 characters of it.
QString sampleOf(const QString& line) {
    const QStringList words = line.simplified().split(QLatin1Char(' '));
    QString sample;
    for (const QString& word : words) {
        if (!sample.isEmpty() && sample.size() + word.size() > 40)
            break;
        sample += (sample.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    return sample.left(60);
}

// A file the program reads as Windows-1251 that was saved in another Cyrillic code page.
void encodingWarning(const QString& path, MessageList& messages) {
    QFile file;
    if (platform::openRegularFile(path, file) != platform::OpenError::None)
        return;
    CodePageGuess guess;
    QByteArray chunk;
    while (!(chunk = file.read(64 * 1024)).isEmpty())
        guess.feed(chunk);
    const CodePage page = guess.verdict();
    if (page == CodePage::Windows1251)
        return;
    const QString name = QString::fromLatin1(codePageName(page));
    const QString converted = QFileInfo(path).dir().filePath(QFileInfo(path).completeBaseName() +
                                                             QStringLiteral(".utf8.txt"));
    // Windows' own numbers for the two code pages.
    const int windowsCodePage = page == CodePage::Koi8r ? 20866 : 866;
    messages.add(guess.firstLine(),
                 QStringLiteral("файл, похоже, сохранён в кодировке %1, а программа читает его как "
                                "Windows-1251: вместо «%2» ученик увидит «%3». Перекодируйте его в "
                                "UTF-8: %4")
                     .arg(name, sampleOf(decodeAs(guess.sampleLine(), page)),
                          sampleOf(decodeAs(guess.sampleLine(), CodePage::Windows1251)),
                          platform::recodeToUtf8Command(path, converted, codePageName(page),
                                                        windowsCodePage)));
}

// The lines of the level table, read with the grammar's own header functions.
LevelLines levelLines(const QString& path) {
    LevelLines lines;
    QString curLine;
    testfile::LineSource source(curLine);
    source.open(path);
    testfile::title(source);
    testfile::description(source);
    const int first = source.lineNumber() + 1;
    for (int i = 0; i < testfile::maxLevels; ++i)
        lines.text[i] = first + 2 * i;
    std::array<QString, testfile::maxLevels> text;
    std::array<std::int16_t, testfile::maxLevels> minimum{};
    testfile::levels(source, text, minimum);
    lines.end = source.lineNumber();
    return lines;
}

Question questionOf(int number, int firstLine, const testfile::QuestionBlock& block) {
    Question q{number, firstLine, block.picture, block.pictureLine, {}};
    for (const testfile::Answer& answer : block.answers)
        q.answers.push_back(
            {answer.points, !answer.text.isEmpty(), answer.text.trimmed().left(keyTextLength)});
    return q;
}

std::vector<std::int16_t> shownPoints(const Question& q) {
    std::vector<std::int16_t> points;
    for (const KeyAnswer& answer : q.answers)
        if (answer.shown)
            points.push_back(answer.points);
    return points;
}

QString failureLine(const platform::Failure& failure) {
    Message message{Message::Kind::Error, failure.path(), failure.line(), failure.reason(),
                    introScreen};
    return message.path.isEmpty() ? failure.message() : messageLine(message);
}

// Restores the working directory on leaving.
class InFolder {
public:
    explicit InFolder(const QString& folder) : m_previous(platform::currentFolder()) {
        m_entered = platform::enterFolder(folder);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    ~InFolder() { platform::enterFolder(m_previous); }
    bool entered() const { return m_entered; }

private:
    QString m_previous;
    bool m_entered = false;
};

} // namespace

QString messageLine(const Message& message) {
    const QString kind = message.kind == Message::Kind::Error ? QStringLiteral("ошибка")
                                                              : QStringLiteral("предупреждение");
    if (message.line <= 0)
        return QStringLiteral("%1: %2: %3")
            .arg(platform::shownPath(message.path), kind, message.text);
    return QStringLiteral("%1:%2: %3: %4")
        .arg(platform::shownPath(message.path), QString::number(message.line), kind, message.text);
}

QString rangesText(const std::vector<int>& values, int runs) {
    QStringList parts;
    for (std::size_t i = 0; i < values.size();) {
        std::size_t j = i;
        while (j + 1 < values.size() && values[j + 1] == values[j] + 1)
            ++j;
        if (parts.size() == runs) {
            parts.append(QStringLiteral("…"));
            break;
        }
        parts.append(i == j ? QString::number(values[i])
                            : QStringLiteral("%1–%2").arg(values[i]).arg(values[j]));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

Totals possibleTotals(const std::vector<std::vector<std::int16_t>>& shownPoints) {
    Totals totals;
    totals.possible.set(0);
    const int limit = static_cast<int>(totals.possible.size()) - 1;
    for (std::size_t q = 0; q < shownPoints.size(); ++q) {
        const auto& points = shownPoints[q];
        if (points.empty())
            continue;
        const auto [low, high] = std::minmax_element(points.begin(), points.end());
        totals.lowest += *low;
        totals.highest += *high;
        if (totals.highest > limit && !totals.highestPassesAt)
            totals.highestPassesAt = q;
        if (totals.lowest > limit && !totals.lowestPassesAt)
            totals.lowestPassesAt = q;
        std::bitset<32768> next;
        for (const std::int16_t p : points)
            if (p >= 0)
                next |= totals.possible << static_cast<std::size_t>(p);
        totals.possible = next;
    }
    return totals;
}

TotalsByLevel totalsByLevel(const Totals& totals,
                            const std::array<std::int16_t, testfile::maxLevels>& minimum) {
    TotalsByLevel byLevel;
    for (int total = 0; total < static_cast<int>(totals.possible.size()); ++total)
        if (totals.possible.test(static_cast<std::size_t>(total)))
            byLevel[testfile::verdictLevel(total, minimum)].push_back(total);
    return byLevel;
}

QList<Message> levelWarnings(const testfile::Summary& header, const Totals& totals,
                             const LevelLines& lines, const std::vector<int>& questionLines,
                             const QString& path) {
    QList<Message> list;
    MessageList warnings(list, path, levelTable);
    const int listed = header.levelCount;
    const auto minimumLine = [&lines](int level) { return lines.text[level - 1] + 1; };

    // Equal minima are in order: the first of them is the one the result gives.
    for (int level = 2; level <= listed; ++level)
        if (header.levelMin[level - 1] > header.levelMin[level - 2])
            warnings.add(minimumLine(level),
                         QStringLiteral("уровни перечислены не от наибольшего минимума к "
                                        "наименьшему: %1 стоит после уровня с меньшим минимумом, "
                                        "%2; итог даёт первый из уровней 1–3, чей минимум сумма "
                                        "набрала")
                             .arg(levelName(header, level), levelName(header, level - 1)));

    const TotalsByLevel byLevel = totalsByLevel(totals, header.levelMin);
    std::vector<int> all;
    for (const std::vector<int>& level : byLevel)
        all.insert(all.end(), level.begin(), level.end());
    std::sort(all.begin(), all.end());

    // With no total in the program's range, the warning about the range says it all.
    if (!all.empty())
        for (int level = 1; level <= listed; ++level)
            if (byLevel[level].empty())
                warnings.add(lines.text[level - 1],
                             QStringLiteral("%1 не получит никто: его не даёт ни одна возможная "
                                            "сумма (возможны %2)")
                                 .arg(levelName(header, level), rangesText(all, shownRanges)));
    for (int level = listed + 1; level <= testfile::maxLevels; ++level)
        if (!byLevel[level].empty())
            warnings.add(lines.end,
                         QStringLiteral("при %1 %2 итог покажет уровень %3, а его нет в таблице: "
                                        "вместо оценки будет пустая строка")
                             .arg(byLevel[level].size() == 1 ? QStringLiteral("сумме")
                                                             : QStringLiteral("суммах"),
                                  rangesText(byLevel[level], shownRanges), QString::number(level)));
    if (listed == testfile::maxLevels) {
        std::vector<int> below;
        for (const int total : byLevel[testfile::maxLevels])
            if (total < header.levelMin[testfile::maxLevels - 1])
                below.push_back(total);
        if (!below.empty())
            warnings.add(
                minimumLine(testfile::maxLevels),
                QStringLiteral("%1 получат и суммы меньше его минимума (%2): минимум "
                               "последнего уровня не проверяется")
                    .arg(levelName(header, testfile::maxLevels), rangesText(below, shownRanges)));
    }

    const auto lineOf = [&questionLines](std::size_t q) {
        return q < questionLines.size() ? questionLines[q] : 0;
    };
    const QString stop = QStringLiteral("программа остановится с сообщением «сумма баллов больше "
                                        "32767»");
    if (totals.lowestPassesAt)
        warnings.add(lineOf(*totals.lowestPassesAt),
                     QStringLiteral("даже наименьшая сумма, %1, больше 32767: на вопросе %2 %3 у "
                                    "любого ученика, итога не увидит никто")
                         .arg(QString::number(totals.lowest),
                              QString::number(*totals.lowestPassesAt + 1), stop));
    else if (totals.highestPassesAt)
        warnings.add(lineOf(*totals.highestPassesAt),
                     QStringLiteral("наибольшая сумма, %1, больше 32767: у того, чья сумма "
                                    "станет больше, на вопросе %2 или позже %3")
                         .arg(QString::number(totals.highest),
                              QString::number(*totals.highestPassesAt + 1), stop));
    return list;
}

namespace {

// The program's own start-up in form, its report collected instead of shown: the error
// lines it would give, or nothing when it starts.
std::optional<QStringList> startUpErrors(Form1& form, const forms::ReportCapture& capture) {
    std::optional<platform::Failure> fault;
    const bool started = forms::dispatch([&form, &fault] {
        try {
            form.Initialize();
        } catch (const platform::Failure& failure) {
            fault = failure;
        }
    });
    if (fault)
        return QStringList{failureLine(*fault)};
    if (!started)
        return capture.reports();
    return std::nullopt;
}

// The whole file as the run reads it, its questions, and what can be said of its totals.
// Raises the Failure the file holds, when it changed since the start-up read it.
std::vector<Question> readWhole(const QString& path, Overview& overview) {
    std::vector<Question> questions;
    overview.path = path;
    overview.header = testfile::checkWholeFile(
        path, [&questions](int number, int firstLine, const testfile::QuestionBlock& b) {
            questions.push_back(questionOf(number, firstLine, b));
        });
    overview.levelLines = levelLines(path);
    std::vector<std::vector<std::int16_t>> points;
    std::vector<int> questionLines;
    for (const Question& q : questions) {
        points.push_back(shownPoints(q));
        questionLines.push_back(q.firstLine);
    }
    overview.totals = possibleTotals(points);
    overview.totalsByLevel = totalsByLevel(overview.totals, overview.header.levelMin);
    overview.tableMessages =
        levelWarnings(overview.header, overview.totals, overview.levelLines, questionLines, path);
    return questions;
}

// The pictures the questions show, each file once, and those of them without a description
// of their own, which a screen reader can name only «Рисунок к вопросу».
struct ShownPictures {
    QSet<QString> all;
    QSet<QString> undescribed;
};

// The screens one after another, as the run shows them, with styles applied as on screen,
// and the warnings each gives.
QList<Message> screenWarnings(Form1& form, const std::vector<Question>& questions,
                              const forms::ReportCapture& capture, ScreenObserver* observer,
                              ShownPictures& pictures) {
    QList<Message> messages;
    form.form.polish();
    {
        QList<Message> intro;
        MessageList list(intro, form.testPath, introScreen);
        if (!form.testFile.isUtf8())
            encodingWarning(form.testPath, list);
        introWarnings(form, list);
        if (observer)
            observer->screen(form, nullptr, intro);
        messages.append(intro);
    }
    for (const Question& q : questions) {
        QList<Message> own;
        MessageList list(own, form.testPath, q.number);
        const qsizetype reportsBefore = capture.reports().size();
        if (!forms::dispatch([&form] {
                form.resetForm();
                form.voprosToScr();
                // As the Ok handler leaves the button on a question, until an answer is chosen.
                form.Command1.setCaption(QStringLiteral("Дальше"));
                form.Command1.setEnabled(false);
            })) {
            list.add(q.firstLine,
                     QStringLiteral("на вопросе %1 программа остановится с "
                                    "сообщением «%2»")
                         .arg(QString::number(q.number), capture.reports().value(reportsBefore)));
        } else {
            layoutWarnings(form, q, list);
            if (form.Image1.tag() == Form1::pictureShown) {
                const picture::PictureFile& shown = *form.Image1.picture();
                pictures.all.insert(shown.path);
                if (shown.description.isEmpty())
                    pictures.undescribed.insert(shown.path);
            }
        }
        if (observer)
            observer->screen(form, &q, own);
        messages.append(own);
    }
    return messages;
}

// The summary after the warnings.
QStringList summaryLines(const Overview& overview, const ShownPictures& pictures,
                         qsizetype warnings) {
    const testfile::Summary& header = overview.header;
    QStringList out;
    out.append(QStringLiteral("Файл теста: %1").arg(platform::shownPath(overview.path)));
    out.append(QStringLiteral("Название: %1").arg(header.title));
    out.append(QStringLiteral("Вопросов: %1").arg(header.questions));
    if (header.levelCount == 0)
        out.append(QStringLiteral("Уровни: в таблице нет ни одного"));
    for (int level = 1; level <= header.levelCount; ++level)
        out.append(QStringLiteral("Уровень %1: «%2» от %3")
                       .arg(QString::number(level), header.levelText[level - 1],
                            QString::number(header.levelMin[level - 1])));
    out.append(QStringLiteral("Наибольшая сумма: %1").arg(overview.totals.highest));
    out.append(QStringLiteral("Наименьшая сумма: %1").arg(overview.totals.lowest));
    if (!pictures.all.isEmpty())
        out.append(QStringLiteral("Картинок без описания: %1 из %2")
                       .arg(pictures.undescribed.size())
                       .arg(pictures.all.size()));
    out.append(warnings == 0 ? QStringLiteral("Предупреждений нет")
                             : QStringLiteral("Предупреждений: %1").arg(warnings));
    return out;
}

} // namespace

Report checkFolder(const QString& folder, ScreenObserver* observer) {
    Report report;
    const InFolder inFolder(folder);
    if (!inFolder.entered()) {
        report.status = 1;
        report.err.append(QStringLiteral("Не удаётся открыть папку %1").arg(folder));
        return report;
    }

    forms::ReportCapture capture;
    Form1 form;
    if (auto errors = startUpErrors(form, capture)) {
        report.status = 1;
        report.err = *errors;
        return report;
    }
    Overview overview;
    std::vector<Question> questions;
    try {
        questions = readWhole(form.testPath, overview);
    } catch (const platform::Failure& failure) {
        // The file changed since the start-up read it.
        report.status = 1;
        report.err.append(failureLine(failure));
        return report;
    }

    if (observer)
        observer->begin(overview);
    ShownPictures pictures;
    report.messages = screenWarnings(form, questions, capture, observer, pictures);
    report.messages.append(overview.tableMessages);
    if (observer)
        observer->end(overview);
    for (const Message& message : report.messages)
        report.out.append(messageLine(message));
    report.out.append(summaryLines(overview, pictures, report.messages.size()));
    return report;
}

} // namespace check
