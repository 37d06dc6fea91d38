/*
 * Each factory stores its value in one alternative of the variant, with lists and dictionaries
 * behind shared pointers to const containers, so copying a value shares its contents. Every reader
 * first checks for a deferred source, materializes it, and then asks again of the result. A typed
 * accessor gives nothing, or an empty container, when the held alternative is a different one.
 * Equality goes through the same resolution, and toJson hands the value to DefaultsJson::write.
 */
#include "platform/DefaultsValue.h"

#include "platform/DefaultsJson.h"

#include <cmath>

namespace quillmere {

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
    // The list is made const once here, so every copy of this value reads the same list and none
    // can change it.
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

// A null source leaves the value Null, so resolved() never has to dereference an empty pointer.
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
    // Materializing can yield another deferred value, so resolution repeats until a value that is
    // not deferred comes out.
    if (const SourcePtr* source = get<SourcePtr>())
        return (*source)->materialize().resolved();
    return *this;
}

DefaultsValue::Type DefaultsValue::type() const
{
    // The cases follow the order of the alternatives in m_data (0 is monostate, 7 is the source),
    // so reordering that variant changes what every index means.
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
    // NaN and the infinities fail isfinite, and 2.5 fails the trunc test. The bounds are
    // asymmetric: 2^63 is rejected by >=, while -2^63 passes the < test and is exactly the
    // smallest qint64.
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
    // type() resolves a deferred value, so a deferred list counts as a list here.
    if (type() != Type::List)
        return std::nullopt;
    QStringList texts;
    const List values = toList();
    texts.reserve(values.size());
    for (const DefaultsValue& value : values) {
        const QString* text = value.get<QString>();
        // Elements are tested as held, without resolving them. One element that is not a text,
        // such as ["a", 1], makes the whole result empty rather than a shorter list.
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
        // As with texts, any element that is not a number, a deferred one included, gives no list
        // at all.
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
    // A different alternative means unequal, so the flag true never equals the number 1, and the
    // text "1" never equals 1.
    if (a.m_data.index() != b.m_data.index())
        return false;
    // Containers compare by contents, not by pointer. Both sides hold the same alternative here,
    // so b's pointer is not null.
    if (const auto* list = a.get<DefaultsValue::ListPtr>())
        return **list == **b.get<DefaultsValue::ListPtr>();
    if (const auto* dictionary = a.get<DefaultsValue::DictionaryPtr>())
        return **dictionary == **b.get<DefaultsValue::DictionaryPtr>();
    // Numbers compare as doubles: 0.0 equals -0.0, and a NaN equals nothing, itself included.
    return a.m_data == b.m_data;
}

QByteArray DefaultsValue::toJson() const
{
    QByteArray out;
    DefaultsJson::write(*this, out);
    return out;
}

} // namespace quillmere
