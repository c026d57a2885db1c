// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/checker.h"

#include "platform/failure.h"
#include "platform/fatalreport.h"
#include "platform/files.h"
#include "platform/picture.h"
#include "window/form1.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <optional>

namespace check {

namespace {

// The most distinct totals a message lists before it cuts the list short.
constexpr int shownRanges = 8;
// The gap the program keeps between the controls it stacks.
constexpr int gap = 7;

QString warning(const QString& text) { return QStringLiteral("Предупреждение: ") + text; }

QString atLine(int line, const QString& text) {
    return warning(QStringLiteral("строка %1: %2").arg(line).arg(text));
}

// Ascending values as runs: "0–4, 7, 9–12".
QString rangesText(const std::vector<int>& values) {
    QStringList parts;
    for (std::size_t i = 0; i < values.size();) {
        std::size_t j = i;
        while (j + 1 < values.size() && values[j + 1] == values[j] + 1)
            ++j;
        if (parts.size() == shownRanges) {
            parts.append(QStringLiteral("…"));
            break;
        }
        parts.append(i == j ? QString::number(values[i])
                            : QStringLiteral("%1–%2").arg(values[i]).arg(values[j]));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

QString levelName(const testfile::Summary& header, int level) {
    // One pass, so that a "%" in the level's text stays as it is.
    return QStringLiteral("уровень %1 «%2» (от %3)")
        .arg(QString::number(level), header.levelText[level - 1],
             QString::number(header.levelMin[level - 1]));
}

struct Question {
    int number = 0;
    int firstLine = 0;
    testfile::QuestionBlock block;
};

std::vector<std::int16_t> shownPoints(const testfile::QuestionBlock& block) {
    std::vector<std::int16_t> points;
    // An answer without text gets no button, so it cannot be chosen.
    for (const testfile::Answer& answer : block.answers)
        if (!answer.text.isEmpty())
            points.push_back(answer.points);
    return points;
}

// Why the program would show the question without the picture at path, judged by the
// program's own loader; nothing when the picture loads.
std::optional<QString> pictureFault(const QString& path) {
    {
        QFile file;
        using platform::OpenError;
        switch (platform::openRegularFile(path, file)) {
        case OpenError::None:
            break;
        case OpenError::Missing:
            return QStringLiteral("не найдена (искали %1)").arg(path);
        case OpenError::Directory:
            return QStringLiteral("не загружается: на её месте папка (%1)").arg(path);
        case OpenError::NotRegular:
            return QStringLiteral("не загружается: это не обычный файл (%1)").arg(path);
        case OpenError::NoPermission:
            return QStringLiteral("не загружается: нет прав на чтение файла (%1)").arg(path);
        case OpenError::Other:
            return QStringLiteral("не загружается: файл не открывается (%1)").arg(path);
        }
    }
    const auto header = platform::readPictureHeader(path);
    if (!header)
        return QStringLiteral("не загружается: файл не картинка, её формат не поддерживается "
                              "или у неё нулевой размер (%1)")
            .arg(path);
    // A file cut short can have a sound header; its pixels tell.
    QSize small = header->ownSize.scaled(64, 64, Qt::KeepAspectRatio);
    small = small.expandedTo(QSize(1, 1));
    if (platform::decodePicture(*header, small).isNull())
        return QStringLiteral("не загружается: картинка повреждена (%1)").arg(path);
    return std::nullopt;
}

// What the window showed for question q, just laid out by the program's question step.
QStringList layoutWarnings(Form1& form, const Question& q) {
    QStringList warnings;
    const QString question = QStringLiteral("вопрос %1").arg(q.number);

    const int buttonsTop = form.Command1.top();
    const auto sticksOut = [buttonsTop](const platform::Control& control) {
        return control.top() + control.height() + gap > buttonsTop;
    };
    bool anyShown = false;
    if (sticksOut(form.Label1)) {
        warnings.append(atLine(q.firstLine, question + QStringLiteral(" не помещается в окне: "
                                                                      "текст вопроса заходит "
                                                                      "под кнопки")));
    } else {
        for (int i = 1; i <= testfile::maxAnswers; ++i) {
            const platform::OptionButton& option = form.Option(i);
            if (option.visible() && sticksOut(option)) {
                warnings.append(
                    atLine(q.firstLine, question + QStringLiteral(" не помещается в окне: "
                                                                  "ответ %1 заходит под кнопки")
                                                       .arg(i)));
                break;
            }
        }
    }
    for (int i = 1; i <= testfile::maxAnswers; ++i) {
        const platform::OptionButton& option = form.Option(i);
        if (!option.visible())
            continue;
        anyShown = true;
        // An answer's button does not wrap its text; what is wider is cut off.
        if (!option.captionFits())
            warnings.append(atLine(q.firstLine, question + QStringLiteral(": ответ %1 не "
                                                                          "помещается по ширине, "
                                                                          "конец его текста не "
                                                                          "будет виден")
                                                               .arg(i)));
    }
    if (!anyShown)
        warnings.append(atLine(q.firstLine, question + QStringLiteral(": ни у одного ответа нет "
                                                                      "текста, выбрать нечего, "
                                                                      "и тест не закончить")));

    // The picture line comes after the question's first line.
    if (q.block.picture && form.Image1.tag() != QLatin1String("1")) {
        const QString path = platform::picturePath(QDir::currentPath(), *q.block.picture);
        const QString picture = QStringLiteral("картинка «\\%1» ").arg(*q.block.picture);
        if (const auto fault = pictureFault(path))
            warnings.append(atLine(q.block.pictureLine, picture + *fault));
        else
            warnings.append(atLine(q.block.pictureLine,
                                   picture + QStringLiteral("не поместится: над ответами не "
                                                            "осталось места, %1 покажут без неё")
                                                 .arg(question)));
    }
    return warnings;
}

// Restores the working directory on leaving.
class InFolder {
public:
    explicit InFolder(const QString& folder) : m_previous(QDir::currentPath()) {
        m_entered = QDir::setCurrent(folder);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    ~InFolder() { QDir::setCurrent(m_previous); }
    bool entered() const { return m_entered; }

private:
    QString m_previous;
    bool m_entered = false;
};

} // namespace

Totals possibleTotals(const std::vector<std::vector<std::int16_t>>& shownPoints) {
    Totals totals;
    totals.possible.set(0);
    for (const auto& points : shownPoints) {
        if (points.empty())
            continue;
        const auto [low, high] = std::minmax_element(points.begin(), points.end());
        totals.lowest += *low;
        totals.highest += *high;
        std::bitset<32768> next;
        for (const std::int16_t p : points)
            if (p >= 0)
                next |= totals.possible << static_cast<std::size_t>(p);
        totals.possible = next;
    }
    return totals;
}

int verdictLevel(int total, const std::array<std::int16_t, testfile::maxLevels>& minimum) {
    int level = 1;
    while (level < testfile::maxLevels && total < minimum[level - 1])
        ++level;
    return level;
}

QStringList levelWarnings(const testfile::Summary& header, const Totals& totals) {
    QStringList warnings;
    const int listed = header.levelCount;

    for (int level = 2; level <= listed; ++level)
        if (header.levelMin[level - 1] > header.levelMin[level - 2])
            warnings.append(warning(
                QStringLiteral("уровни перечислены не от наибольшего минимума к наименьшему: %1 "
                               "стоит после уровня с меньшим минимумом, %2; итог даёт первый из "
                               "уровней 1–3, чей минимум сумма набрала")
                    .arg(levelName(header, level), levelName(header, level - 1))));

    std::vector<int> all;
    std::array<std::vector<int>, testfile::maxLevels + 1> byLevel;
    for (int total = 0; total < static_cast<int>(totals.possible.size()); ++total)
        if (totals.possible.test(static_cast<std::size_t>(total))) {
            all.push_back(total);
            byLevel[verdictLevel(total, header.levelMin)].push_back(total);
        }

    for (int level = 1; level <= listed; ++level)
        if (byLevel[level].empty())
            warnings.append(warning(QStringLiteral("%1 не получит никто: его не даёт ни одна "
                                                   "возможная сумма (возможны %2)")
                                        .arg(levelName(header, level), rangesText(all))));
    for (int level = listed + 1; level <= testfile::maxLevels; ++level)
        if (!byLevel[level].empty())
            warnings.append(warning(QStringLiteral("при %1 %2 итог покажет уровень %3, а его "
                                                   "нет в таблице: вместо оценки будет пустая "
                                                   "строка")
                                        .arg(byLevel[level].size() == 1 ? QStringLiteral("сумме")
                                                                        : QStringLiteral("суммах"),
                                             rangesText(byLevel[level]), QString::number(level))));
    if (listed == testfile::maxLevels) {
        std::vector<int> below;
        for (const int total : byLevel[testfile::maxLevels])
            if (total < header.levelMin[testfile::maxLevels - 1])
                below.push_back(total);
        if (!below.empty())
            warnings.append(
                warning(QStringLiteral("%1 получат и суммы меньше его минимума (%2): "
                                       "минимум последнего уровня не проверяется")
                            .arg(levelName(header, testfile::maxLevels), rangesText(below))));
    }

    if (totals.highest >= static_cast<int>(totals.possible.size()))
        warnings.append(warning(QStringLiteral("наибольшая сумма больше 32767: на такой сумме "
                                               "программа остановится с сообщением «сумма "
                                               "баллов больше 32767»")));
    return warnings;
}

Report checkFolder(const QString& folder) {
    Report report;
    const InFolder inFolder(folder);
    if (!inFolder.entered()) {
        report.status = 1;
        report.err.append(QStringLiteral("Не удаётся открыть папку %1").arg(folder));
        return report;
    }

    // The program's own start-up, with its report collected instead of shown.
    platform::ReportCapture capture;
    Form1 form;
    if (!platform::dispatch([&form] { form.Initialize(); })) {
        report.status = 1;
        report.err = capture.reports();
        return report;
    }

    std::vector<Question> questions;
    testfile::Summary header;
    try {
        header =
            testfile::checkWholeFile(form.testPath, [&questions](int number, int firstLine,
                                                                 const testfile::QuestionBlock& b) {
                questions.push_back({number, firstLine, b});
            });
    } catch (const platform::Failure& failure) {
        // The file changed since the start-up read it.
        report.status = 1;
        report.err.append(failure.message());
        return report;
    }

    QStringList warnings;
    // The questions one after another, as the run shows them, with styles applied as on screen.
    form.form.polish();
    for (const Question& q : questions) {
        const qsizetype reportsBefore = capture.reports().size();
        if (!platform::dispatch([&form] {
                form.resetForm();
                form.voprosToScr();
            })) {
            warnings.append(atLine(q.firstLine, QStringLiteral("на вопросе %1 программа "
                                                               "остановится с сообщением «%2»")
                                                    .arg(QString::number(q.number),
                                                         capture.reports().value(reportsBefore))));
            continue;
        }
        warnings.append(layoutWarnings(form, q));
    }

    std::vector<std::vector<std::int16_t>> points;
    points.reserve(questions.size());
    for (const Question& q : questions)
        points.push_back(shownPoints(q.block));
    const Totals totals = possibleTotals(points);
    warnings.append(levelWarnings(header, totals));

    report.out.append(QStringLiteral("Файл теста: %1").arg(form.testPath));
    report.out.append(QStringLiteral("Название: %1").arg(header.title));
    report.out.append(QStringLiteral("Вопросов: %1").arg(header.questions));
    if (header.levelCount == 0)
        report.out.append(QStringLiteral("Уровни: в таблице нет ни одного"));
    for (int level = 1; level <= header.levelCount; ++level)
        report.out.append(QStringLiteral("Уровень %1: «%2» от %3")
                              .arg(QString::number(level), header.levelText[level - 1],
                                   QString::number(header.levelMin[level - 1])));
    report.out.append(QStringLiteral("Наибольшая сумма: %1").arg(totals.highest));
    report.out.append(QStringLiteral("Наименьшая сумма: %1").arg(totals.lowest));
    report.out.append(warnings);
    report.out.append(warnings.isEmpty()
                          ? QStringLiteral("Предупреждений нет")
                          : QStringLiteral("Предупреждений: %1").arg(warnings.size()));
    return report;
}

} // namespace check
