// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/checker.h"

#include "check/encodingguess.h"
#include "check/visible.h"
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
    // Levels count from 1 and the header's arrays from 0, so level must lie between 1 and
    // testfile::maxLevels; 0 would read before the array.
    return QStringLiteral("уровень %1 «%2» (от %3)")
        .arg(QString::number(level), header.levelText[level - 1],
             QString::number(header.levelMin[level - 1]));
}

// Why the program would show the question without the picture at path, judged by the
// program's own loader; nothing when the picture loads.
std::optional<QString> pictureFault(const QString& path) {
    // Only the messages use this form of the path; opening and decoding take path itself.
    const QString shown = platform::shownPath(path);
    const QString resave = QStringLiteral("откройте её в графическом редакторе и сохраните "
                                          "заново, в PNG или JPEG");
    {
        // The block limits the life of file: its destructor closes it before the picture reader
        // opens the same path for itself.
        QFile file;
        using platform::OpenError;
        // Opening comes before decoding so that each cause gets its own advice. Only
        // OpenError::None goes on to the header; the other cases return from here.
        switch (platform::openRegularFile(path, file)) {
        case OpenError::None:
            break;
        case OpenError::Missing:
            return QStringLiteral("не найдена (искали %1); проверьте имя в строке картинки: "
                                  "путь к файлу пишут от папки теста")
                .arg(shown);
        case OpenError::Directory:
            return QStringLiteral("не загружается: на её месте папка (%1); назовите в строке "
                                  "картинки сам файл")
                .arg(shown);
        case OpenError::NotRegular:
            return QStringLiteral("не загружается: это не обычный файл (%1)").arg(shown);
        case OpenError::NoPermission:
            return QStringLiteral("не загружается: нет прав на чтение файла (%1); разрешите "
                                  "его чтение всем")
                .arg(shown);
        case OpenError::Other:
            return QStringLiteral("не загружается: файл не открывается (%1)").arg(shown);
        }
    }
    // Filled by readPictureHeader and read only when it gives no header.
    QString reason;
    const auto header = picture::readPictureHeader(path, &reason);
    if (!header)
        return QStringLiteral("не загружается: %1 (%2); %3").arg(reason, shown, resave);
    // A file cut short can have a sound header; its pixels tell.
    QSize small = header->ownSize.scaled(64, 64, Qt::KeepAspectRatio);
    // Scaling with the aspect ratio kept can round a side down to nothing: a picture of 1000 by 1
    // becomes 64 by 0. Each side is raised to at least 1, so that an empty size is not taken for a
    // damaged picture.
    small = small.expandedTo(QSize(1, 1));
    if (picture::decodePicture(*header, small).isNull())
        return QStringLiteral("не загружается: картинка повреждена (%1); %2").arg(shown, resave);
    // The file opens and both its header and its pixels decode. layoutWarnings takes this answer
    // to mean that the picture was left out for want of room.
    return std::nullopt;
}

// Windows drops spaces and dots at the end of each part of a name, so a test set made there
// can name "pic.png " for pic.png and never notice.
std::optional<QString> trailingInName(const QString& name) {
    // Both kinds of slash separate folders here, so one is turned into the other before the split.
    // It is done on a copy, since replace() changes the string in place.
    QString components = name;
    components.replace(QLatin1Char('\\'), QLatin1Char('/'));
    bool space = false;
    bool dot = false;
    for (const QString& component : components.split(QLatin1Char('/'))) {
        // "." and ".." are folders, not names with a dot at the end.
        if (std::all_of(component.begin(), component.end(),
                        [](QChar c) { return c == QLatin1Char('.'); }))
            continue;
        // What is left past the length that windowsComponent keeps is what Windows would drop.
        // With "pic.png" kept of "pic.png ", mid(7) gives the one space. The two flags gather over
        // all the parts, so a space after a folder and a dot after the file are reported together.
        const QString dropped = component.mid(platform::windowsComponent(component).size());
        space = space || dropped.contains(QLatin1Char(' '));
        dot = dot || dropped.contains(QLatin1Char('.'));
    }
    if (!space && !dot)
        return std::nullopt;
    // layoutWarnings looks at how this phrase ends, «пробел» or «точка», to choose the pronoun in
    // its message, and takes any other ending as a plural. A change of wording here has to be
    // matched there.
    return space && dot ? QStringLiteral("стоят пробелы и точки")
           : space      ? QStringLiteral("стоит пробел")
                        : QStringLiteral("стоит точка");
}

// Adds warnings to a list owned by the caller, giving each the same file and screen. It holds a
// reference, so the list must outlive it; what it adds is there at once, with no final step.
class MessageList {
public:
    MessageList(QList<Message>& list, QString path, int screen)
        : m_list(list), m_path(std::move(path)), m_screen(screen) {}
    // A line of 0 or less is allowed: messageLine then leaves the number out.
    void add(int line, const QString& text) {
        m_list.append({Message::Kind::Warning, m_path, line, text, m_screen});
    }

private:
    QList<Message>& m_list;
    QString m_path;
    int m_screen;
};

// The first words of line, at most about 40 characters of it.
QString sampleOf(const QString& line) {
    // simplified() trims the ends and turns each run of white space into one space, so a line with
    // text splits into words with no empty ones among them.
    const QStringList words = line.simplified().split(QLatin1Char(' '));
    QString sample;
    for (const QString& word : words) {
        // The joining space is not counted: 20 characters and a word of 20 pass, and make 41. The
        // first word is taken whatever its length, which is why the result is cut to 60 at the
        // end.
        if (!sample.isEmpty() && sample.size() + word.size() > 40)
            break;
        sample += (sample.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    return sample.left(60);
}

// The top of Command1 stands for the edge of the button row. A control that ends exactly
// Form1::stackGap above it still fits; one unit lower does not.
bool runsUnderButtons(const Form1& form, const forms::Control& control) {
    return control.top() + control.height() + Form1::stackGap > form.Command1.top();
}

// What the window showed for question q, just laid out by the program's question step.
void layoutWarnings(Form1& form, const Question& q, MessageList& messages) {
    const QString question = QStringLiteral("вопрос %1").arg(q.number);
    // When the question's own text runs under the buttons, the answers are not checked for it:
    // shortening the text is the remedy for both, and one message is enough.
    if (runsUnderButtons(form, form.Label1)) {
        messages.add(q.firstLine, question + QStringLiteral(" не помещается в окне: текст "
                                                            "вопроса заходит под кнопки; "
                                                            "сократите его"));
    } else {
        for (int i = 1; i <= testfile::maxAnswers; ++i) {
            const forms::OptionButton& option = form.Option(i);
            // Hidden options are passed over, since they take no part in the layout. A visible
            // option i is taken to have its answer at q.answers[i - 1].
            if (option.visible() && runsUnderButtons(form, option)) {
                // The picture is shrunk or left out before an answer runs under.
                messages.add(q.answers[i - 1].firstLine,
                             question + QStringLiteral(" не помещается в окне: ответ %1 "
                                                       "заходит под кнопки; сократите текст "
                                                       "вопроса")
                                            .arg(i));
                // The first answer to run under the buttons is enough; those after it would get
                // the same advice.
                break;
            }
        }
    }
    // Width is judged apart from height, so an answer can be reported here even when the question
    // was already reported above. Here each answer that is too wide gets a message of its own.
    for (int i = 1; i <= static_cast<int>(q.answers.size()); ++i) {
        const forms::OptionButton& option = form.Option(i);
        // An answer's button does not wrap its text; what is wider is cut off.
        if (!option.visible() || option.captionFits())
            continue;
        // Spaces at the end cannot be seen, so they are left out of both counts. A caption of 50
        // letters and 3 spaces with 45 characters visible is reported as 45 of 50, and the sample
        // starts at the 46th letter.
        QString caption = option.caption();
        while (!caption.isEmpty() && caption.back().isSpace())
            caption.chop(1);
        // shownCaptionLength() measures the caption with its trailing spaces and can exceed the
        // trimmed length; the smaller value keeps mid(shown) within the text.
        const qsizetype shown = std::min(option.shownCaptionLength(), caption.size());
        messages.add(q.answers[i - 1].firstLine,
                     QStringLiteral("ответ %1 вопроса %2 шире окна (видно знаков: %3 из %4), "
                                    "и конец «…%5» не поместится; сократите ответ или "
                                    "перенесите часть в текст вопроса")
                         .arg(QString::number(i), QString::number(q.number), QString::number(shown),
                              QString::number(caption.size()), sampleOf(caption.mid(shown))));
    }

    // The rest concerns the picture alone.
    if (!q.picture)
        return;
    // Later messages are joined to this one with +, after their own arg() calls have run. A "%1"
    // in a picture's name is thus not taken for a marker.
    const QString picture = QStringLiteral("картинка «\\%1» ").arg(*q.picture);
    if (const auto trailing = trailingInName(*q.picture))
        messages.add(q.pictureLine,
                     QStringLiteral("в имени картинки «\\%1» в конце имени файла или папки %2: "
                                    "Windows отбрасывает пробелы и точки в конце имён, и у "
                                    "самого файла %3, скорее всего, нет; уберите %3 из строки "
                                    "картинки")
                         .arg(*q.picture, *trailing,
                              trailing->endsWith(QStringLiteral("пробел")) ? QStringLiteral("его")
                              : trailing->endsWith(QStringLiteral("точка"))
                                  ? QStringLiteral("её")
                                  : QStringLiteral("их")));
    // checkFolder has made the test's folder the current one, so the name is resolved from there,
    // as in a run of the program.
    const QString path = picture::picturePath(platform::currentFolder(), *q.picture);
    // Found by its bytes in a code page, as unzip leaves a Windows archive's names: the author
    // sees it by another name, and another unzipper may decode it otherwise.
    QString components = *q.picture;
    components.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // fromEnd counts the parts of the path back from the last: 0 is the file itself, and a greater
    // number is a folder above it. The message tells which of them to rename.
    if (const auto named = platform::codePageName(path, components.split(QLatin1Char('/'))))
        messages.add(q.pictureLine,
                     picture + QStringLiteral("найдена под именем в кодировке %1 (%2): "
                                              "переименуйте %3")
                                   .arg(platform::codePageTitle(named->codePage),
                                        platform::readableName(platform::shownPath(path)),
                                        named->fromEnd == 0 ? QStringLiteral("файл")
                                                            : QStringLiteral("папку")));
    // The warnings about the name come before this test because they also hold for a picture that
    // is shown. Past it the picture is missing from the window, and the rest finds out why.
    if (form.Image1.tag() == Form1::pictureShown)
        return;
    // A fault of the file explains the absence by itself. If the file loads, what remains is that
    // the layout found no room for it.
    if (const auto fault = pictureFault(path))
        messages.add(q.pictureLine, picture + *fault);
    else
        messages.add(q.pictureLine, picture + QStringLiteral("не поместится: над ответами не "
                                                             "осталось места, %1 покажут без "
                                                             "неё; сократите текст вопроса")
                                                  .arg(question));
}

// In the file's order, as a teacher goes through them; those of one line as found.
void inLineOrder(QList<Message>& messages) {
    // A plain sort could swap messages of the same line; the stable one keeps the order in which
    // the checks added them. Messages without a line, numbered 0, come first.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const Message& a, const Message& b) { return a.line < b.line; });
}

// The file's lines as the program reads them; line n at index n - 1.
std::vector<QString> fileLines(const QString& path) {
    std::vector<QString> all;
    QString curLine;
    // The source puts each line it reads into curLine, which is therefore declared first and
    // outlives it.
    testfile::LineSource source(curLine);
    source.open(path);
    while (!source.atEnd()) {
        source.readLine({});
        // The list keeps its own value: when the source next changes curLine, Qt's shared string
        // separates from the stored one.
        all.push_back(curLine);
    }
    return all;
}

// A text's line holding control characters, which show as nothing: the student misses what
// the teacher meant by them. what names the text ("текст вопроса 3").
void controlWarning(const std::vector<QString>& lines, int line, const QString& what,
                    MessageList& messages) {
    // Callers compute their line numbers, and a number the file does not reach is passed over
    // without a message.
    if (line < 1 || line > static_cast<int>(lines.size()))
        return;
    QStringList codes;
    for (const QChar c : lines[line - 1]) {
        const char16_t u = c.unicode();
        if (isControl(c)) {
            // The code is padded to four hexadecimal digits, and toUpper() raises the letters
            // among them: 7 becomes U+0007 and 31 becomes U+001F.
            const QString code =
                QStringLiteral("U+%1").arg(int(u), 4, 16, QLatin1Char('0')).toUpper();
            // Each code is named once, in the order of first appearance. The choice between
            // singular and plural below goes by the number of different codes, so one character
            // repeated five times is still written in the singular.
            if (!codes.contains(code))
                codes.append(code);
        }
    }
    if (codes.isEmpty())
        return;
    messages.add(line, codes.size() == 1
                           ? QStringLiteral("в строке текста (%1) управляющий знак %2: на экране "
                                            "его не видно, ученик его не заметит; уберите его")
                                 .arg(what, codes[0])
                           : QStringLiteral("в строке текста (%1) управляющие знаки %2: на экране "
                                            "их не видно, ученик их не заметит; уберите их")
                                 .arg(what, codes.join(QStringLiteral(", "))));
}

// What the grammar takes silently from the lines of question q, though the teacher most
// likely meant something else.
void textWarnings(const Question& q, const std::vector<QString>& lines, MessageList& messages) {
    // Line numbers count from 1. lines and q come from separate readings of the file, so a number
    // outside lines gives an empty string instead of reading past the end.
    const auto lineAt = [&lines](int n) {
        return n >= 1 && n <= static_cast<int>(lines.size()) ? lines[n - 1] : QString();
    };
    // textEndLine is the line after the question's text and is not part of it. A blank first line
    // puts a space before the text, while one further down adds a space inside it, so the two get
    // different messages.
    for (int n = q.firstLine; n < q.textEndLine; ++n) {
        if (testfile::isBlank(lineAt(n)))
            messages.add(n, n == q.firstLine
                                ? QStringLiteral("пустая строка перед вопросом %1 войдёт в его "
                                                 "текст, и он начнётся с пробела; уберите её: "
                                                 "вопросы идут друг за другом без пустых строк")
                                      .arg(q.number)
                                : QStringLiteral("пустая строка в тексте вопроса %1 не начнёт "
                                                 "новый абзац: строки текста соединяются через "
                                                 "пробел, и здесь будет лишний пробел; уберите её")
                                      .arg(q.number));
        controlWarning(lines, n, QStringLiteral("текст вопроса %1").arg(q.number), messages);
    }
    // An answer's text runs from firstLine up to, but not including, pointsLine, which holds its
    // points.
    for (std::size_t i = 0; i < q.answers.size(); ++i) {
        const KeyAnswer& answer = q.answers[i];
        const QString number = QString::number(i + 1);
        // Starts false for an answer with no text lines at all, so that only an answer made of
        // blank lines counts as blank. It is settled before the loop that reports, because the
        // first line's message depends on all the others.
        bool allBlank = answer.firstLine < answer.pointsLine;
        for (int n = answer.firstLine; n < answer.pointsLine; ++n)
            allBlank = allBlank && testfile::isBlank(lineAt(n));
        for (int n = answer.firstLine; n < answer.pointsLine; ++n) {
            const QString line = lineAt(n);
            const QString trimmed = line.trimmed();
            // An answer made only of blank lines gets one message, on its first line. Its other
            // lines match none of the branches: the next asks for !allBlank, and a blank line has
            // no digit for the last.
            if (allBlank && n == answer.firstLine)
                messages.add(n, QStringLiteral("ответ %1 вопроса %2 — только пустые строки: "
                                               "ученик увидит ответ без текста; напишите его "
                                               "текст или уберите пустые строки")
                                    .arg(number, QString::number(q.number)));
            else if (!allBlank && testfile::isBlank(line))
                messages.add(n, n == answer.firstLine
                                    ? QStringLiteral("пустая строка перед ответом %1 вопроса %2 "
                                                     "войдёт в его текст, и он начнётся с "
                                                     "пробела; уберите её: ответы идут друг за "
                                                     "другом без пустых строк")
                                          .arg(number, QString::number(q.number))
                                    : QStringLiteral("пустая строка в тексте ответа %1 вопроса "
                                                     "%2 даст лишний пробел; уберите её")
                                          .arg(number, QString::number(q.number)));
            else if (trimmed.size() == 1 && trimmed[0] >= QLatin1Char('0') &&
                     trimmed[0] <= QLatin1Char('9'))
                messages.add(n, QStringLiteral("строка «%1» — часть текста ответа %2 вопроса "
                                               "%3, и ученик увидит её в ответе; если это "
                                               "баллы, начните строку с «,», а у последнего "
                                               "ответа с «.»: «,%4» или «.%4»")
                                    .arg(trimmed, number, QString::number(q.number), trimmed));
            // Stands outside the chain above, so a line that already has a warning is still
            // searched for control characters.
            controlWarning(
                lines, n,
                QStringLiteral("текст ответа %1 вопроса %2").arg(number, QString::number(q.number)),
                messages);
        }
        // The sign that opens the line is at index 0 and the digit that counts at index 1. A line
        // ",12" has another digit at index 2 and is reported; ",5" is too short, and the size test
        // keeps it from being read past its end.
        const QString points = lineAt(answer.pointsLine);
        if (points.size() > 2 && points[2] >= QLatin1Char('0') && points[2] <= QLatin1Char('9'))
            messages.add(answer.pointsLine,
                         QStringLiteral("в строке баллов «%1» читается только первая цифра: "
                                        "ответ %2 вопроса %3 стоит %4; за ответ дают от 0 до 9 "
                                        "баллов")
                             .arg(sampleOf(points), number, QString::number(q.number),
                                  pointsText(answer.points)));
    }
}

void introWarnings(Form1& form, MessageList& messages) {
    if (runsUnderButtons(form, form.Label1))
        messages.add(2, QStringLiteral("описание теста не помещается в окне: его конец заходит "
                                       "под кнопки, и ученик его не прочтёт; сократите его"));
}

// A file the program reads as Windows-1251 that was saved in another Cyrillic code page.
void encodingWarning(const QString& path, MessageList& messages) {
    QFile file;
    // Nothing is reported if the file no longer opens; this check only adds advice to a test that
    // has already been read.
    if (platform::openRegularFile(path, file) != platform::OpenError::None)
        return;
    CodePageGuess guess;
    QByteArray chunk;
    // Reads in pieces of 64 KiB, so that the size of the file does not matter for memory. An empty
    // piece ends the loop, at the end of the file or on a read error.
    while (!(chunk = file.read(64 * 1024)).isEmpty())
        guess.feed(chunk);
    const CodePage page = guess.verdict();
    // The guess agrees with the way the program reads the file, so there is nothing to warn of.
    if (page == CodePage::Windows1251)
        return;
    const QString name = QString::fromLatin1(codePageName(page));
    // The new file gets a name of its own in the same folder, test.utf8.txt for test.txt, so the
    // suggested command does not write over the file it is reading.
    const QString converted = QFileInfo(path).dir().filePath(QFileInfo(path).completeBaseName() +
                                                             QStringLiteral(".utf8.txt"));
    // Windows' own numbers for the two code pages.
    const int windowsCodePage = page == CodePage::Koi8r ? 20866 : 866;
    // The same bytes are decoded twice, by the guessed page and as Windows-1251, so the teacher
    // can compare the intended text with what the student would see.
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
    // Gives line numbers only. The texts and minima that the messages quote come from the header
    // that checkWholeFile returns.
    LevelLines lines;
    QString curLine;
    testfile::LineSource source(curLine);
    source.open(path);
    // The title and the description are read for their effect on the source: each call moves it
    // past its own lines. The order is that of the file, and skipping either would shift all the
    // numbers below.
    testfile::title(source);
    testfile::description(source);
    // Used as an excluded end: screenWarnings takes the description's lines from 2 up to, but not
    // including, this one.
    lines.descriptionEnd = source.lineNumber();
    const int first = source.lineNumber() + 1;
    for (int i = 0; i < testfile::maxLevels; ++i)
        lines.text[i] = first + 2 * i;
    std::array<QString, testfile::maxLevels> text;
    std::array<std::int16_t, testfile::maxLevels> minimum{};
    // Called to move the source over the table; the texts and minima it fills in are dropped. What
    // matters is where it stops, which becomes lines.end.
    testfile::levels(source, text, minimum);
    lines.end = source.lineNumber();
    return lines;
}

// Turns the grammar's block into the record that the checks and the observer use. number and
// firstLine come from checkWholeFile, the other lines from the block.
Question questionOf(int number, int firstLine, const testfile::QuestionBlock& block) {
    Question q{number, firstLine, block.textEndLine, block.picture, block.pictureLine, {}};
    // An answer counts as shown by its text before trimming. One whose text is a single space is
    // therefore shown, though the text kept for the key is empty.
    for (const testfile::Answer& answer : block.answers)
        q.answers.push_back({answer.points, !answer.text.isEmpty(),
                             answer.text.trimmed().left(keyTextLength), answer.firstLine,
                             answer.pointsLine});
    return q;
}

// The points a student can really choose from, in the order of the answers and with repeats kept.
// The result is empty when the question shows no answer, and possibleTotals allows for that.
std::vector<std::int16_t> shownPoints(const Question& q) {
    std::vector<std::int16_t> points;
    for (const KeyAnswer& answer : q.answers)
        if (answer.shown)
            points.push_back(answer.points);
    return points;
}

// The error, and the note on its likely cause on a line of its own, as compilers write them.
QStringList failureLines(const platform::Failure& failure) {
    // Without a path there is no place to name, so the failure's message stands alone.
    if (failure.path().isEmpty())
        return {failure.message()};
    // The checker is given the folder: the program's advice on where to start it is not for it.
    if (failure.line() <= 0)
        return {
            messageLine({Message::Kind::Error, failure.path(), 0, failure.reason(), introScreen})};
    // From here on the failure has a line. The error comes first, and the note, if there is one,
    // after it.
    QStringList lines{messageLine(
        {Message::Kind::Error, failure.path(), failure.line(), failure.reason(), introScreen})};
    // A note without a line of its own is put on the line of the error.
    if (failure.hasNote())
        lines.append(messageLine({Message::Kind::Note, failure.path(),
                                  failure.note().line > 0 ? failure.note().line : failure.line(),
                                  failure.note().text, introScreen}));
    return lines;
}

// Restores the working directory on leaving.
class InFolder {
public:
    // The previous folder is stored before the change, since afterwards it could not be asked for.
    // A folder that cannot be entered raises nothing here; the caller must look at entered().
    explicit InFolder(const QString& folder) : m_previous(platform::currentFolder()) {
        m_entered = platform::enterFolder(folder);
    }
    // A copy would bring its own destructor, which would change the folder a second time at some
    // other moment.
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    ~InFolder() { platform::enterFolder(m_previous); }
    bool entered() const { return m_entered; }

private:
    QString m_previous;
    bool m_entered = false;
};

} // namespace

// Gives "path:line: kind: text", or the same without the number when line is 0 or less. The values
// go in with a single arg() call, so a "%" in a path or in the text stays as it is.
QString messageLine(const Message& message) {
    const QString kind = message.kind == Message::Kind::Error ? QStringLiteral("ошибка")
                         : message.kind == Message::Kind::Note ? QStringLiteral("примечание")
                                                               : QStringLiteral("предупреждение");
    if (message.line <= 0)
        return QStringLiteral("%1: %2: %3")
            .arg(platform::shownPath(message.path), kind, message.text);
    return QStringLiteral("%1:%2: %3: %4")
        .arg(platform::shownPath(message.path), QString::number(message.line), kind, message.text);
}

// Russian chooses the noun by the last digit, except for the numbers ending in 11 to 14. So 1 and
// 21 take «балл», 2 and 22 «балла», 5, 11 and 112 «баллов». The absolute value keeps the
// remainders positive for a number below zero.
QString pointsText(int points) {
    const int last = std::abs(points) % 10;
    const int lastTwo = std::abs(points) % 100;
    const char* word = "баллов";
    if (last == 1 && lastTwo != 11)
        word = "балл";
    else if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        word = "балла";
    return QStringLiteral("%1 %2").arg(points).arg(QString::fromUtf8(word));
}

// Writes values as runs of neighbouring numbers, listing at most runs of them. The values must
// ascend without repeats, or a run breaks apart. With runs at 2, the values 0, 1, 2, 5, 7, 8 give
// "0–2, 5, …".
QString rangesText(const std::vector<int>& values, int runs) {
    QStringList parts;
    for (std::size_t i = 0; i < values.size();) {
        std::size_t j = i;
        while (j + 1 < values.size() && values[j + 1] == values[j] + 1)
            ++j;
        // Tested only once another run has been found, so the ellipsis appears when something is
        // really left out; a list of exactly runs runs ends without it.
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

// Finds every sum the shown answers can give, one bit for each total, and beside it the lowest and
// highest sums as plain numbers, which may go past the bitset. Two questions with points {0, 2}
// and {1, 3} take the set from {0} to {0, 2} and then to {1, 3, 5}, with 1 the lowest and 5 the
// highest.
Totals possibleTotals(const std::vector<std::vector<std::int16_t>>& shownPoints) {
    Totals totals;
    // Before any question the only possible sum is 0. Without this bit the shifts below would have
    // nothing to move, and the set would stay empty.
    totals.possible.set(0);
    const int limit = static_cast<int>(totals.possible.size()) - 1;
    for (std::size_t q = 0; q < shownPoints.size(); ++q) {
        const auto& points = shownPoints[q];
        // A question with no shown answer adds nothing to the sum and must be passed over:
        // minmax_element would return end iterators, and an empty next would wipe out the set. Its
        // index still counts.
        if (points.empty())
            continue;
        const auto [low, high] = std::minmax_element(points.begin(), points.end());
        totals.lowest += *low;
        totals.highest += *high;
        // Keeps the first question at which the sum leaves the range. The index counts from 0, and
        // levelWarnings adds 1 to name the question.
        if (totals.highest > limit && !totals.highestPassesAt)
            totals.highestPassesAt = q;
        if (totals.lowest > limit && !totals.lowestPassesAt)
            totals.lowestPassesAt = q;
        // Built anew for each question, because exactly one answer is added: an old sum stays
        // possible only if some answer gives 0 points.
        std::bitset<32768> next;
        // Shifting by p adds p to every sum at once, and sums past the last bit fall off the end.
        // Answers with equal points set the same bits. A negative p is skipped, since the cast
        // would make it an enormous shift.
        for (const std::int16_t p : points)
            if (p >= 0)
                next |= totals.possible << static_cast<std::size_t>(p);
        totals.possible = next;
    }
    return totals;
}

// Sorts the possible totals by the level the result would give, asking the program's own
// verdictLevel. Lists are indexed by the level's number, from 1.
TotalsByLevel totalsByLevel(const Totals& totals,
                            const std::array<std::int16_t, testfile::maxLevels>& minimum) {
    TotalsByLevel byLevel;
    // Walking upwards leaves each level's list ascending and without repeats, as rangesText
    // requires.
    for (int total = 0; total < static_cast<int>(totals.possible.size()); ++total)
        if (totals.possible.test(static_cast<std::size_t>(total)))
            byLevel[testfile::verdictLevel(total, minimum)].push_back(total);
    return byLevel;
}

// Compares the level table with the totals that can really occur. Messages are added check by
// check and not in the order of lines; readWhole sorts them afterwards.
QList<Message> levelWarnings(const testfile::Summary& header, const Totals& totals,
                             const LevelLines& lines, const std::vector<int>& questionLines,
                             const QString& path) {
    QList<Message> list;
    MessageList warnings(list, path, levelTable);
    const int listed = header.levelCount;
    // The minimum stands on the line after the level's text, as levelLines counts them.
    const auto minimumLine = [&lines](int level) { return lines.text[level - 1] + 1; };

    // Equal minima are in order: the first of them is the one the result gives.
    for (int level = 2; level <= listed; ++level)
        if (header.levelMin[level - 1] > header.levelMin[level - 2])
            warnings.add(minimumLine(level),
                         QStringLiteral("уровни перечислены не от наибольшего минимума к "
                                        "наименьшему: %1 стоит после уровня с меньшим минимумом, "
                                        "%2, а итог даёт первый из уровней 1–3, чей минимум сумма "
                                        "набрала; переставьте уровни от большего минимума к "
                                        "меньшему")
                             .arg(levelName(header, level), levelName(header, level - 1)));

    const TotalsByLevel byLevel = totalsByLevel(totals, header.levelMin);
    std::vector<int> all;
    for (const std::vector<int>& level : byLevel)
        all.insert(all.end(), level.begin(), level.end());
    // The lists were joined level by level, and the higher levels usually hold the higher totals,
    // so the joined list does not ascend by itself.
    std::sort(all.begin(), all.end());

    // With no total in the program's range, the warning about the range says it all.
    if (!all.empty())
        for (int level = 1; level <= listed; ++level)
            if (byLevel[level].empty())
                warnings.add(lines.text[level - 1],
                             QStringLiteral("%1 не получит никто: его не даёт ни одна возможная "
                                            "сумма (возможны %2); измените его минимум или баллы "
                                            "ответов")
                                 .arg(levelName(header, level), rangesText(all, shownRanges)));
    // These levels have no line in the table to point at, so the warning goes to the line where
    // the table's reading ended.
    for (int level = listed + 1; level <= testfile::maxLevels; ++level)
        if (!byLevel[level].empty())
            warnings.add(lines.end,
                         QStringLiteral("при %1 %2 итог покажет уровень %3, а его нет в таблице: "
                                        "вместо оценки будет пустая строка; %4")
                             .arg(byLevel[level].size() == 1 ? QStringLiteral("сумме")
                                                             : QStringLiteral("суммах"),
                                  rangesText(byLevel[level], shownRanges), QString::number(level),
                                  listed == 0 ? QStringLiteral("добавьте в таблицу уровни")
                                              : QStringLiteral("добавьте в конец таблицы уровень "
                                                               "для этих сумм")));
    // With the table full, its last level also takes the totals that reached no minimum. With a
    // last minimum of 3 and totals 0, 1 and 5 on that level, below is {0, 1}. The minimum advised
    // is its first and smallest value, here 0.
    if (listed == testfile::maxLevels) {
        std::vector<int> below;
        for (const int total : byLevel[testfile::maxLevels])
            if (total < header.levelMin[testfile::maxLevels - 1])
                below.push_back(total);
        if (!below.empty())
            warnings.add(
                minimumLine(testfile::maxLevels),
                QStringLiteral("%1 получат и суммы меньше его минимума (%2): минимум "
                               "последнего уровня не проверяется; поставьте ему минимум %3, "
                               "чтобы таблица говорила то, что покажет программа")
                    .arg(levelName(header, testfile::maxLevels), rangesText(below, shownRanges),
                         QString::number(below.front())));
    }

    const auto lineOf = [&questionLines](std::size_t q) {
        return q < questionLines.size() ? questionLines[q] : 0;
    };
    const QString stop = QStringLiteral("программа остановится с сообщением «сумма баллов больше "
                                        "32767»");
    // The lowest sum cannot pass the limit unless the highest does too, so the graver case is
    // tested first and the other is left out when it holds.
    if (totals.lowestPassesAt)
        warnings.add(lineOf(*totals.lowestPassesAt),
                     QStringLiteral("даже наименьшая сумма, %1, больше 32767: на вопросе %2 %3 у "
                                    "любого ученика, и итога не увидит никто; уменьшите баллы "
                                    "или число вопросов")
                         .arg(QString::number(totals.lowest),
                              QString::number(*totals.lowestPassesAt + 1), stop));
    else if (totals.highestPassesAt)
        warnings.add(lineOf(*totals.highestPassesAt),
                     QStringLiteral("наибольшая сумма, %1, больше 32767: у того, чья сумма "
                                    "станет больше, на вопросе %2 или позже %3; уменьшите баллы "
                                    "или число вопросов")
                         .arg(QString::number(totals.highest),
                              QString::number(*totals.highestPassesAt + 1), stop));
    return list;
}

namespace {

// The program's own start-up in form, its report collected instead of shown: the error
// lines it would give, or nothing when it starts.
std::optional<QStringList> startUpErrors(Form1& form, const forms::ReportCapture& capture) {
    // The Failure is caught inside the step and carried out in fault, so that its path, line and
    // note survive for failureLines. Left to dispatch, it would come back only as a report.
    std::optional<platform::Failure> fault;
    const bool started = forms::dispatch([&form, &fault] {
        try {
            form.Initialize();
        } catch (const platform::Failure& failure) {
            fault = failure;
        }
    });
    // Tested before started: once the handler has swallowed the failure, the step ends normally
    // and started does not tell of it.
    if (fault)
        return failureLines(*fault);
    // Anything else that stopped the start-up is known only by the text the capture collected.
    if (!started)
        return capture.reports();
    return std::nullopt;
}

// The whole file as the run reads it, its questions, and what can be said of its totals.
// Raises the Failure the file holds, when it changed since the start-up read it.
std::vector<Question> readWhole(const QString& path, const std::vector<QString>& lines,
                                Overview& overview) {
    // checkWholeFile passes on the questions as it reads them, and they are kept in that order.
    // The rest depends on it: totals need the questions, and the table's messages need the totals
    // and the level lines.
    std::vector<Question> questions;
    overview.path = path;
    overview.header = testfile::checkWholeFile(
        path, [&questions](int number, int firstLine, const testfile::QuestionBlock& b) {
            questions.push_back(questionOf(number, firstLine, b));
        });
    overview.levelLines = levelLines(path);
    // points and questionLines run parallel to questions, so an index found by possibleTotals
    // leads to the right line.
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
    // Made after the assignment above, which replaces the whole list; warnings added to it earlier
    // would be lost.
    MessageList table(overview.tableMessages, path, levelTable);
    for (int level = 1; level <= overview.header.levelCount; ++level)
        controlWarning(lines, overview.levelLines.text[level - 1],
                       QStringLiteral("уровень %1").arg(level), table);
    inLineOrder(overview.tableMessages);
    return questions;
}

// The pictures the questions show, each file once, and those of them without a description
// of their own, which a screen reader can name only «Рисунок к вопросу».
struct ShownPictures {
    // The paths in undescribed are also in all, so the summary can give one as a part of the
    // other.
    QSet<QString> all;
    QSet<QString> undescribed;
};

// The screens one after another, as the run shows them, with styles applied as on screen,
// and the warnings each gives.
QList<Message> screenWarnings(Form1& form, const std::vector<Question>& questions,
                              const std::vector<QString>& lines, int descriptionEnd,
                              const forms::ReportCapture& capture, ScreenObserver* observer,
                              ShownPictures& pictures) {
    QList<Message> messages;
    // Must come before any measuring: fonts and margins set by a style change the heights and
    // widths that the checks compare.
    form.form.polish();
    {
        // Each screen collects into a list of its own, so that the observer receives only that
        // screen's messages, already sorted, before they join the rest.
        QList<Message> intro;
        MessageList list(intro, form.testPath, introScreen);
        if (!form.testFile.isUtf8())
            encodingWarning(form.testPath, list);
        introWarnings(form, list);
        controlWarning(lines, 1, QStringLiteral("название теста"), list);
        for (int n = 2; n < descriptionEnd; ++n)
            controlWarning(lines, n, QStringLiteral("описание теста"), list);
        inLineOrder(intro);
        // A null question marks the opening screen. The observer is called while the form still
        // shows the screen in question, before the next step changes it.
        if (observer)
            observer->screen(form, nullptr, intro);
        messages.append(intro);
    }
    // The form is not told which question to show; it moves through the test by itself, one
    // question for each pass. A pass that skipped the step would leave q and the window out of
    // line with each other.
    for (const Question& q : questions) {
        QList<Message> own;
        MessageList list(own, form.testPath, q.number);
        // The capture keeps the reports of the whole check. The count before the step is thus the
        // index of the first report the step itself makes; value() gives an empty string if there
        // is none.
        const qsizetype reportsBefore = capture.reports().size();
        if (!forms::dispatch([&form] {
                form.resetForm();
                form.voprosToScr();
                // As the Ok handler leaves the button on a question, until an answer is chosen.
                form.Command1.setCaption(QStringLiteral("Дальше"));
                form.Command1.setEnabled(false);
            })) {
            // A step that failed left no finished layout to measure, so the text and layout checks
            // are skipped for this question and the loop goes on.
            list.add(q.firstLine,
                     QStringLiteral("на вопросе %1 программа остановится с "
                                    "сообщением «%2»")
                         .arg(QString::number(q.number), capture.reports().value(reportsBefore)));
        } else {
            textWarnings(q, lines, list);
            layoutWarnings(form, q, list);
            // The tag is tested first because picture() is dereferenced right after, and only a
            // shown picture is counted.
            if (form.Image1.tag() == Form1::pictureShown) {
                const picture::PictureFile& shown = *form.Image1.picture();
                pictures.all.insert(shown.path);
                if (shown.description.isEmpty())
                    pictures.undescribed.insert(shown.path);
            }
        }
        inLineOrder(own);
        // Also called for a question whose step failed, with that failure among its messages.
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
    // These are the plain sums, so a value above 32767 is printed in full.
    out.append(QStringLiteral("Наибольшая сумма: %1").arg(overview.totals.highest));
    out.append(QStringLiteral("Наименьшая сумма: %1").arg(overview.totals.lowest));
    // With no picture shown the line would read 0 of 0, so it is left out.
    if (!pictures.all.isEmpty())
        out.append(QStringLiteral("Картинок без описания: %1 из %2")
                       .arg(pictures.undescribed.size())
                       .arg(pictures.all.size()));
    out.append(warnings == 0 ? QStringLiteral("Предупреждений нет")
                             : QStringLiteral("Предупреждений: %1").arg(warnings));
    return out;
}

} // namespace

// Runs the whole check on one folder. Status is set to 1 when the folder cannot be entered, the
// test does not start or it cannot be read; warnings alone do not change it. observer may be null.
Report checkFolder(const QString& folder, ScreenObserver* observer) {
    Report report;
    // Declared before the form and the capture, so it is destroyed after them: the old folder
    // comes back on every return, once the form is gone.
    const InFolder inFolder(folder);
    if (!inFolder.entered()) {
        report.status = 1;
        report.err.append(QStringLiteral("Не удаётся открыть папку %1").arg(folder));
        return report;
    }

    // Must exist before the start-up, whose reports it collects in place of showing them.
    forms::ReportCapture capture;
    Form1 form;
    // Initialize runs in here; form.testPath is used only after it has succeeded.
    if (auto errors = startUpErrors(form, capture)) {
        report.status = 1;
        report.err = *errors;
        return report;
    }
    Overview overview;
    std::vector<Question> questions;
    std::vector<QString> lines;
    // The file is read again here, apart from the start-up, so it can fail even though the program
    // started.
    try {
        lines = fileLines(form.testPath);
        questions = readWhole(form.testPath, lines, overview);
    } catch (const platform::Failure& failure) {
        // The file changed since the start-up read it.
        report.status = 1;
        report.err.append(failureLines(failure));
        return report;
    }

    // The overview is complete by now, table messages included, so an observer can use the totals
    // before the first screen arrives.
    if (observer)
        observer->begin(overview);
    ShownPictures pictures;
    report.messages = screenWarnings(form, questions, lines, overview.levelLines.descriptionEnd,
                                     capture, observer, pictures);
    // The table's messages join after those of the screens. The stable sort below therefore puts
    // them second where both name the same line.
    report.messages.append(overview.tableMessages);
    if (observer)
        observer->end(overview);
    inLineOrder(report.messages);
    for (const Message& message : report.messages)
        report.out.append(messageLine(message));
    // Everything in report.messages came through MessageList, which adds warnings only, so the
    // size of the list is the number of warnings.
    report.out.append(summaryLines(overview, pictures, report.messages.size()));
    return report;
}

} // namespace check
