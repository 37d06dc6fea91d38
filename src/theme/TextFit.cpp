#include "theme/TextFit.h"

#include <QCache>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QList>
#include <QPainter>
#include <QRectF>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace quillmere::TextFit {

namespace {

// Room for rounding in measured widths, so that a text measured to fit
// exactly is not truncated.
constexpr qreal kSlack = 0.01;

const QString kEllipsis = QStringLiteral("\u2026");

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

qreal digitAdvance(const QFontMetricsF& metrics)
{
    qreal widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    return widest;
}

QList<int> graphemeBoundaries(const QString& text)
{
    QList<int> boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (int position = 0; position >= 0; position = int(finder.toNextBoundary()))
        boundaries << position;
    return boundaries;
}

// The lines of `text` wrapped at `width`, as [start, length) pairs.
QList<std::pair<int, int>> wrap(const QString& text, const QFont& font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<std::pair<int, int>> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append({ line.textStart(), line.textLength() });
    }
    layout.endLayout();
    return lines;
}

QStringList wrappedLines(const QString& text, const QFont& font, qreal width)
{
    QStringList lines;
    for (const auto& [start, length] : wrap(text, font, width))
        lines << text.mid(start, length).trimmed();
    return lines;
}

QString withoutTrailingSpace(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

QString withoutLeadingSpace(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    return text.mid(start);
}

// The kept ends of a cut text around the ellipsis. A space kept against it
// ("A Very …oing On") reads as if the cut fell between words: it is left out.
QString joinedAtEllipsis(const QString& head, const QString& tail)
{
    return withoutTrailingSpace(head) + kEllipsis + withoutLeadingSpace(tail);
}

// A text as the font metrics elided it, with the spaces beside its ellipsis left out.
QString tidiedElision(const QString& elided, const QString& whole)
{
    if (elided == whole)
        return elided;
    // The ellipsis stands where the elided text first leaves the whole one.
    qsizetype at = 0;
    while (at < elided.size() && at < whole.size() && elided.at(at) == whole.at(at))
        ++at;
    if (!elided.mid(at).startsWith(kEllipsis))
        return elided;
    return joinedAtEllipsis(elided.left(at), elided.mid(at + kEllipsis.size()));
}

QString middleCut(const QString& text, const QList<int>& boundaries, int kept)
{
    const int clusters = int(boundaries.size()) - 1;
    const int head = (kept + 1) / 2;
    const int tail = kept / 2;
    return joinedAtEllipsis(text.left(boundaries[head]), text.mid(boundaries[clusters - tail]));
}

// The most of both ends of the text that fits the width on one line around the ellipsis, character by
// character: the widest such cut, so that a text cut for a width fills it (a width made to the cut's own
// gives the same cut); only the ellipsis where no character fits, nothing where not even that does.
QString middleCutWithin(const QString& text, const QFont& font, qreal width, bool tabularDigits)
{
    const QList<int> boundaries = graphemeBoundaries(text);
    const auto fits
        = [&](const QString& candidate) { return naturalWidth(candidate, font, tabularDigits) <= width + kSlack; };
    if (!fits(kEllipsis))
        return {};
    int low = 0;
    int high = int(boundaries.size()) - 2;
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (fits(middleCut(text, boundaries, mid)))
            low = mid;
        else
            high = mid - 1;
    }
    return middleCut(text, boundaries, low);
}

// The places where a line may break (between words; between any two Chinese
// characters), the text's ends included.
QList<int> breakOpportunities(const QString& text)
{
    QList<int> breaks;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    for (int position = 0; position >= 0; position = int(finder.toNextBoundary()))
        breaks << position;
    return breaks;
}

// The first `head` and the last `tail` pieces between break opportunities
// around the ellipsis. Between words the ellipsis stands as a word of its
// own; between Chinese characters it joins them.
QString middleCutAtBreaks(const QString& text, const QList<int>& breaks, int head, int tail)
{
    const int pieces = int(breaks.size()) - 1;
    const int headEnd = breaks[head];
    const int tailStart = breaks[pieces - tail];
    const auto joint = [&](int position) {
        return position > 0 && text.at(position - 1).isSpace() ? QStringLiteral(" ") : QString();
    };
    return text.left(headEnd).trimmed() + joint(headEnd) + kEllipsis + joint(tailStart) + text.mid(tailStart).trimmed();
}

// Lines that keep both ends of the text, broken between words, with the
// ellipsis between them; none when not a single piece of either end fits.
QStringList middleTruncatedAtBreaks(const QString& text, const QFont& font, qreal width, int maxLines)
{
    const QList<int> breaks = breakOpportunities(text);
    const int pieces = int(breaks.size()) - 1;
    auto fits = [&](const QString& candidate) {
        const QStringList lines = wrappedLines(candidate, font, width);
        if (lines.size() > maxLines)
            return false;
        // A piece too wide for a line would be cut inside it.
        const QFontMetricsF metrics(font);
        return std::all_of(lines.begin(), lines.end(),
            [&](const QString& line) { return metrics.horizontalAdvance(line) <= width + kSlack; });
    };
    // Keep as many pieces as fit, alternately from the head and the tail.
    int head = 0;
    int tail = 0;
    for (bool grew = true; grew && head + tail < pieces - 1;) {
        grew = false;
        for (const bool fromHead : { head <= tail, head > tail }) {
            const int nextHead = head + (fromHead ? 1 : 0);
            const int nextTail = tail + (fromHead ? 0 : 1);
            if (nextHead + nextTail < pieces && fits(middleCutAtBreaks(text, breaks, nextHead, nextTail))) {
                head = nextHead;
                tail = nextTail;
                grew = true;
                break;
            }
        }
    }
    if (head == 0 || tail == 0)
        return {};
    return wrappedLines(middleCutAtBreaks(text, breaks, head, tail), font, width);
}

Fitted fitOneLine(const QString& text, const QFont& font, qreal width, const Rules& rules)
{
    Fitted fitted;
    fitted.tabularDigits = rules.tabularDigits;
    const QFontMetricsF metrics(font);
    fitted.lineHeight = metrics.height();
    const qreal natural = naturalWidth(text, font, rules.tabularDigits);
    const qreal minimumScale = std::clamp(rules.minimumScale, 0.01, 1.0);

    QString line = text;
    if (natural > width + kSlack) {
        fitted.scale = std::max(minimumScale, width / natural);
        if (natural * fitted.scale > width + kSlack) {
            fitted.scale = minimumScale;
            const qreal room = std::max(0.0, width / minimumScale);
            line = rules.truncation == Qt::ElideMiddle
                ? middleCutWithin(text, font, room, rules.tabularDigits)
                : tidiedElision(metrics.elidedText(text, rules.truncation, room), text);
            fitted.truncated = true;
        }
    }
    if (!line.isEmpty())
        fitted.lines << line;
    const qreal lineWidth = fitted.lines.isEmpty() ? 0 : naturalWidth(line, font, rules.tabularDigits);
    fitted.size = QSizeF(lineWidth * fitted.scale, fitted.lines.size() * fitted.lineHeight * fitted.scale);
    return fitted;
}

Fitted fitLines(const QString& text, const QFont& font, qreal width, const Rules& rules)
{
    Fitted fitted;
    const QFontMetricsF metrics(font);
    fitted.lineHeight = metrics.height();
    if (width <= 0 || text.isEmpty())
        return fitted;

    const int maxLines = rules.maxLines;
    QStringList lines = wrappedLines(text, font, width);
    if (maxLines > 0 && lines.size() > maxLines) {
        fitted.truncated = true;
        if (rules.truncation == Qt::ElideMiddle)
            lines = middleTruncatedAtBreaks(text, font, width, maxLines);
        if (rules.truncation == Qt::ElideMiddle && lines.isEmpty()) {
            // Words too long for the lines: keep as many characters from both ends as still fit.
            const QList<int> boundaries = graphemeBoundaries(text);
            int low = 0;
            int high = int(boundaries.size()) - 2;
            while (low < high) {
                const int mid = (low + high + 1) / 2;
                if (wrap(middleCut(text, boundaries, mid), font, width).size() <= maxLines)
                    low = mid;
                else
                    high = mid - 1;
            }
            lines = wrappedLines(middleCut(text, boundaries, low), font, width);
            while (lines.size() > maxLines)
                lines.removeLast();
        } else if (rules.truncation != Qt::ElideMiddle) {
            const QList<std::pair<int, int>> spans = wrap(text, font, width);
            const int lastStart = spans[maxLines - 1].first;
            lines = lines.mid(0, maxLines - 1);
            const Qt::TextElideMode mode = rules.truncation == Qt::ElideLeft ? Qt::ElideLeft : Qt::ElideRight;
            const QString last = text.mid(lastStart).simplified();
            lines << tidiedElision(metrics.elidedText(last, mode, width), last);
        }
    }
    qreal widest = 0;
    for (const QString& line : std::as_const(lines))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    fitted.lines = lines;
    fitted.size = QSizeF(std::min(widest, width), lines.size() * fitted.lineHeight);
    return fitted;
}

void drawLine(
    QPainter& painter, const QPointF& baselineStart, const QString& line, const QFont& font, bool tabularDigits)
{
    if (!tabularDigits) {
        painter.drawText(baselineStart, line);
        return;
    }
    const QFontMetricsF metrics(font);
    const qreal digit = digitAdvance(metrics);
    qreal x = baselineStart.x();
    for (const QChar c : line) {
        if (isDigit(c)) {
            const qreal advance = metrics.horizontalAdvance(c);
            painter.drawText(QPointF(x + (digit - advance) / 2, baselineStart.y()), QString(c));
            x += digit;
        } else {
            painter.drawText(QPointF(x, baselineStart.y()), QString(c));
            x += metrics.horizontalAdvance(c);
        }
    }
}

struct FitKey {
    QString text;
    QFont font;
    qreal width = 0;
    Rules rules;

    bool operator==(const FitKey& other) const
    {
        return text == other.text && font == other.font && width == other.width
            && rules.maxLines == other.rules.maxLines && rules.truncation == other.rules.truncation
            && rules.minimumScale == other.rules.minimumScale && rules.tabularDigits == other.rules.tabularDigits;
    }
};

size_t qHash(const FitKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.font, key.width, key.rules.maxLines, int(key.rules.truncation),
        key.rules.minimumScale, key.rules.tabularDigits);
}

struct WidthKey {
    QString text;
    QFont font;
    bool tabularDigits = false;

    bool operator==(const WidthKey& other) const
    {
        return text == other.text && font == other.font && tabularDigits == other.tabularDigits;
    }
};

size_t qHash(const WidthKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.font, key.tabularDigits);
}

// Views fit and draw the same texts at every repaint, and shaping them is a
// large share of a repaint's time: the results are kept per text, font and
// width. Only fonts of a pixel size are kept (a point size follows the
// screen's dots per inch), only on the main thread, and all is forgotten when
// the font database changes.
class Measurements {
public:
    static Measurements* forThisThread()
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() != app->thread())
            return nullptr;
        static Measurements* measurements = [] {
            auto* made = new Measurements;
            if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
                QObject::connect(gui, &QGuiApplication::fontDatabaseChanged, gui, [made] { made->clear(); });
            return made;
        }();
        return measurements;
    }

    static bool keeps(const QFont& font) { return font.pixelSize() > 0; }

    QCache<FitKey, Fitted> fits { 2048 };
    QCache<WidthKey, qreal> widths { 4096 };

private:
    void clear()
    {
        fits.clear();
        widths.clear();
    }
};

Fitted measuredFit(const QString& text, const QFont& font, qreal width, const Rules& rules)
{
    if (rules.maxLines == 1)
        return fitOneLine(text, font, width, rules);
    return fitLines(text, font, width, rules);
}

qreal measuredWidth(const QString& text, const QFont& font, bool tabularDigits)
{
    const QFontMetricsF metrics(font);
    if (!tabularDigits)
        return metrics.horizontalAdvance(text);
    const qreal digit = digitAdvance(metrics);
    qreal width = 0;
    for (const QChar c : text)
        width += isDigit(c) ? digit : metrics.horizontalAdvance(c);
    return width;
}

} // namespace

Fitted fit(const QString& text, const QFont& font, qreal width, const Rules& rules)
{
    Measurements* measurements = Measurements::keeps(font) ? Measurements::forThisThread() : nullptr;
    if (!measurements)
        return measuredFit(text, font, width, rules);
    FitKey key { text, font, width, rules };
    if (const Fitted* kept = measurements->fits.object(key))
        return *kept;
    const Fitted fitted = measuredFit(text, font, width, rules);
    measurements->fits.insert(std::move(key), new Fitted(fitted));
    return fitted;
}

void draw(QPainter& painter, const QRectF& rect, const Fitted& fitted, const QFont& font, Qt::Alignment alignment)
{
    if (fitted.lines.isEmpty())
        return;
    const QFontMetricsF metrics(font);
    const qreal scale = fitted.scale;
    qreal top = rect.top() + (rect.height() - fitted.size.height()) / 2;
    if (alignment & Qt::AlignTop)
        top = rect.top();
    else if (alignment & Qt::AlignBottom)
        top = rect.bottom() - fitted.size.height();

    painter.save();
    painter.setFont(font);
    for (int i = 0; i < fitted.lines.size(); ++i) {
        const QString& line = fitted.lines[i];
        const qreal lineWidth = naturalWidth(line, font, fitted.tabularDigits) * scale;
        qreal left = rect.left();
        if (alignment & Qt::AlignHCenter)
            left = rect.left() + (rect.width() - lineWidth) / 2;
        else if (alignment & Qt::AlignRight)
            left = rect.right() - lineWidth;
        const qreal lineTop = top + i * fitted.lineHeight * scale;
        if (scale == 1.0) {
            drawLine(painter, QPointF(left, lineTop + metrics.ascent()), line, font, fitted.tabularDigits);
        } else {
            painter.save();
            painter.translate(left, lineTop);
            painter.scale(scale, scale);
            drawLine(painter, QPointF(0, metrics.ascent()), line, font, fitted.tabularDigits);
            painter.restore();
        }
    }
    painter.restore();
}

qreal naturalWidth(const QString& text, const QFont& font, bool tabularDigits)
{
    Measurements* measurements = Measurements::keeps(font) ? Measurements::forThisThread() : nullptr;
    if (!measurements)
        return measuredWidth(text, font, tabularDigits);
    WidthKey key { text, font, tabularDigits };
    if (const qreal* kept = measurements->widths.object(key))
        return *kept;
    const qreal width = measuredWidth(text, font, tabularDigits);
    measurements->widths.insert(std::move(key), new qreal(width));
    return width;
}

qreal linesHeight(const QFont& font, int lines)
{
    return QFontMetricsF(font).height() * std::max(0, lines);
}

QString leadingCharacters(const QString& text, int count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

} // namespace quillmere::TextFit
