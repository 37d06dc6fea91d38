#include "platform/DefaultsValue.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <charconv>
#include <cmath>

namespace quillmere {
namespace {

const QString kBytesTag = QStringLiteral("$bytes");

// Dictionary keys that start with "$" get one more "$" in the file, so that
// the blob tag can never be a dictionary's only key.
QString escapedKey(const QString& key)
{
    return key.startsWith(u'$') ? QLatin1Char('$') + key : key;
}

QString unescapedKey(const QString& key)
{
    return key.startsWith(QLatin1String("$$")) ? key.mid(1) : key;
}

} // namespace

// Compact JSON straight from the values: the writer thread serializes large
// tables with it, so it avoids building an intermediate document.
class DefaultsJsonWriter {
public:
    explicit DefaultsJsonWriter(QByteArray& out)
        : m_out(out)
    {
    }

    void write(const DefaultsValue& value)
    {
        if (value.isDeferred()) {
            write(value.resolved());
            return;
        }
        if (const bool* flag = value.get<bool>()) {
            m_out.append(*flag ? "true" : "false");
        } else if (const double* number = value.get<double>()) {
            writeNumber(*number);
        } else if (const QString* text = value.get<QString>()) {
            writeString(*text);
        } else if (const auto* list = value.get<DefaultsValue::ListPtr>()) {
            m_out.append('[');
            bool first = true;
            for (const DefaultsValue& element : **list) {
                if (!first)
                    m_out.append(',');
                first = false;
                write(element);
            }
            m_out.append(']');
        } else if (const auto* dictionary = value.get<DefaultsValue::DictionaryPtr>()) {
            m_out.append('{');
            bool first = true;
            for (auto it = (*dictionary)->cbegin(); it != (*dictionary)->cend(); ++it) {
                if (!first)
                    m_out.append(',');
                first = false;
                writeString(escapedKey(it.key()));
                m_out.append(':');
                write(it.value());
            }
            m_out.append('}');
        } else if (const QByteArray* bytes = value.get<QByteArray>()) {
            m_out.append("{\"$bytes\":\"");
            m_out.append(bytes->toBase64());
            m_out.append("\"}");
        } else {
            m_out.append("null");
        }
    }

private:
    void writeNumber(double number)
    {
        if (!std::isfinite(number)) {
            m_out.append("null");
            return;
        }
        // Shortest text that reads back as the same double.
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        m_out.append(buffer, result.ptr - buffer);
    }

    void writeString(const QString& text)
    {
        static const char kHex[] = "0123456789abcdef";
        const QByteArray utf8 = text.toUtf8();
        const char* const data = utf8.constData();
        const qsizetype size = utf8.size();
        m_out.append('"');
        // Copy runs of plain bytes at once; only quotes, backslashes and control characters are escaped.
        qsizetype runStart = 0;
        for (qsizetype i = 0; i < size; ++i) {
            const auto byte = static_cast<unsigned char>(data[i]);
            if (byte != '"' && byte != '\\' && byte >= 0x20)
                continue;
            m_out.append(data + runStart, i - runStart);
            runStart = i + 1;
            if (byte == '"' || byte == '\\') {
                m_out.append('\\');
                m_out.append(static_cast<char>(byte));
            } else {
                m_out.append("\\u00");
                m_out.append(kHex[byte >> 4]);
                m_out.append(kHex[byte & 0xf]);
            }
        }
        m_out.append(data + runStart, size - runStart);
        m_out.append('"');
    }

    QByteArray& m_out;
};

DefaultsValue DefaultsValue::boolean(bool value)
{
    DefaultsValue result;
    result.m_data = value;
    return result;
}

DefaultsValue DefaultsValue::number(double value)
{
    DefaultsValue result;
    result.m_data = value;
    return result;
}

DefaultsValue DefaultsValue::text(QString value)
{
    DefaultsValue result;
    result.m_data = std::move(value);
    return result;
}

DefaultsValue DefaultsValue::list(List values)
{
    DefaultsValue result;
    result.m_data = std::make_shared<const List>(std::move(values));
    return result;
}

DefaultsValue DefaultsValue::dictionary(Dictionary values)
{
    DefaultsValue result;
    result.m_data = std::make_shared<const Dictionary>(std::move(values));
    return result;
}

DefaultsValue DefaultsValue::bytes(QByteArray value)
{
    DefaultsValue result;
    result.m_data = std::move(value);
    return result;
}

DefaultsValue DefaultsValue::deferred(std::shared_ptr<const Source> source)
{
    DefaultsValue result;
    if (source)
        result.m_data = std::move(source);
    return result;
}

DefaultsValue DefaultsValue::textList(const QStringList& texts)
{
    List values;
    values.reserve(texts.size());
    for (const QString& text : texts)
        values.append(DefaultsValue::text(text));
    return list(std::move(values));
}

DefaultsValue DefaultsValue::numberList(const QList<double>& numbers)
{
    List values;
    values.reserve(numbers.size());
    for (const double number : numbers)
        values.append(DefaultsValue::number(number));
    return list(std::move(values));
}

DefaultsValue DefaultsValue::resolved() const
{
    if (const SourcePtr* source = get<SourcePtr>())
        return (*source)->materialize().resolved();
    return *this;
}

DefaultsValue::Type DefaultsValue::type() const
{
    switch (m_data.index()) {
    case 1:
        return Type::Bool;
    case 2:
        return Type::Number;
    case 3:
        return Type::Text;
    case 4:
        return Type::List;
    case 5:
        return Type::Dictionary;
    case 6:
        return Type::Bytes;
    case 7:
        return resolved().type();
    default:
        return Type::Null;
    }
}

std::optional<bool> DefaultsValue::toBool() const
{
    if (isDeferred())
        return resolved().toBool();
    if (const bool* flag = get<bool>())
        return *flag;
    return std::nullopt;
}

std::optional<double> DefaultsValue::toNumber() const
{
    if (isDeferred())
        return resolved().toNumber();
    if (const double* number = get<double>())
        return *number;
    return std::nullopt;
}

std::optional<qint64> DefaultsValue::toInteger() const
{
    const std::optional<double> number = toNumber();
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number || *number >= kLimit || *number < -kLimit)
        return std::nullopt;
    return static_cast<qint64>(*number);
}

std::optional<QString> DefaultsValue::toText() const
{
    if (isDeferred())
        return resolved().toText();
    if (const QString* text = get<QString>())
        return *text;
    return std::nullopt;
}

std::optional<QByteArray> DefaultsValue::toBytes() const
{
    if (isDeferred())
        return resolved().toBytes();
    if (const QByteArray* bytes = get<QByteArray>())
        return *bytes;
    return std::nullopt;
}

DefaultsValue::List DefaultsValue::toList() const
{
    if (isDeferred())
        return resolved().toList();
    if (const ListPtr* list = get<ListPtr>())
        return **list;
    return {};
}

DefaultsValue::Dictionary DefaultsValue::toDictionary() const
{
    if (isDeferred())
        return resolved().toDictionary();
    if (const DictionaryPtr* dictionary = get<DictionaryPtr>())
        return **dictionary;
    return {};
}

std::optional<QStringList> DefaultsValue::toTextList() const
{
    if (type() != Type::List)
        return std::nullopt;
    QStringList texts;
    const List values = toList();
    texts.reserve(values.size());
    for (const DefaultsValue& value : values) {
        const QString* text = value.get<QString>();
        if (!text)
            return std::nullopt;
        texts.append(*text);
    }
    return texts;
}

std::optional<QList<double>> DefaultsValue::toNumberList() const
{
    if (type() != Type::List)
        return std::nullopt;
    QList<double> numbers;
    const List values = toList();
    numbers.reserve(values.size());
    for (const DefaultsValue& value : values) {
        const double* number = value.get<double>();
        if (!number)
            return std::nullopt;
        numbers.append(*number);
    }
    return numbers;
}

bool operator==(const DefaultsValue& a, const DefaultsValue& b)
{
    if (a.isDeferred() || b.isDeferred())
        return a.resolved() == b.resolved();
    if (a.m_data.index() != b.m_data.index())
        return false;
    if (const auto* list = a.get<DefaultsValue::ListPtr>())
        return **list == **b.get<DefaultsValue::ListPtr>();
    if (const auto* dictionary = a.get<DefaultsValue::DictionaryPtr>())
        return **dictionary == **b.get<DefaultsValue::DictionaryPtr>();
    return a.m_data == b.m_data;
}

QByteArray DefaultsValue::toJson() const
{
    QByteArray out;
    DefaultsJsonWriter(out).write(*this);
    return out;
}

DefaultsValue DefaultsValue::fromJsonValue(const QJsonValue& json)
{
    switch (json.type()) {
    case QJsonValue::Bool:
        return boolean(json.toBool());
    case QJsonValue::Double:
        return number(json.toDouble());
    case QJsonValue::String:
        return text(json.toString());
    case QJsonValue::Array: {
        const QJsonArray array = json.toArray();
        List values;
        values.reserve(array.size());
        for (const QJsonValue& element : array)
            values.append(fromJsonValue(element));
        return list(std::move(values));
    }
    case QJsonValue::Object: {
        const QJsonObject object = json.toObject();
        if (object.size() == 1 && object.begin().key() == kBytesTag && object.begin().value().isString()) {
            const auto decoded = QByteArray::fromBase64Encoding(
                object.begin().value().toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (decoded)
                return bytes(*decoded);
        }
        Dictionary values;
        values.reserve(object.size());
        for (auto it = object.begin(); it != object.end(); ++it)
            values.insert(unescapedKey(it.key()), fromJsonValue(it.value()));
        return dictionary(std::move(values));
    }
    default:
        return {};
    }
}

} // namespace quillmere
