/*
 * Counts the frames of a CAF file's ALAC stream by walking its chunks from offset 8. The "desc"
 * chunk gives frames per packet, "data" gives the span of the audio bytes, and "pakt" gives the
 * packet count and the packet sizes. Adding up every size but the last finds the last packet,
 * whose own ALAC header may state a shorter frame count. Any inconsistency gives none.
 */
#include "platform/CafPacketTable.h"
#include "platform/ByteFields.h"

#include "platform/HeaderFile.h"

#include <QByteArrayView>
#include <QList>

namespace quillmere {
namespace {

// The head is read once; chunk headers that lie inside it are taken from this copy, and later ones
// are read from the file.
constexpr qint64 kHeadBytes = 4096;
constexpr qint64 kChunkHeaderBytes = 12;

// The packet sizes of a packet table: variable-length integers, seven bits a byte.
QList<qint64> packetSizes(QByteArrayView table)
{
    QList<qint64> sizes;
    qint64 value = 0;
    for (char byte : table) {
        // A set high bit means more bytes follow: bytes 0x81 0x05 give (1 << 7) | 5 = 133. A final
        // byte with the high bit still set is dropped.
        value = (value << 7) | (static_cast<unsigned char>(byte) & 0x7F);
        if (!(static_cast<unsigned char>(byte) & 0x80)) {
            sizes.append(value);
            value = 0;
        }
    }
    return sizes;
}

} // namespace

std::optional<qint64> cafAlacFrameCount(const QString& path)
{
    HeaderFile file;
    if (!file.open(path))
        return std::nullopt;
    const QByteArray head = file.read(0, kHeadBytes);
    if (!head.startsWith("caff"))
        return std::nullopt;
    qint64 framesPerPacket = 0;
    qint64 dataStart = -1;
    qint64 dataEnd = -1;
    QByteArray table;
    qint64 packets = 0;
    // The walk stops when fewer than 12 bytes remain for another chunk header.
    for (qint64 at = 8; at + kChunkHeaderBytes <= file.size();) {
        const QByteArray header = at + kChunkHeaderBytes <= head.size() ? head.mid(at, kChunkHeaderBytes)
                                                                        : file.read(at, kChunkHeaderBytes);
        if (header.size() < kChunkHeaderBytes)
            return std::nullopt;
        const QByteArrayView type = QByteArrayView(header).first(4);
        qint64 size = static_cast<qint64>(bigEndianAt(header, 4, 8));
        const qint64 body = at + kChunkHeaderBytes;
        // An all-ones size (-1) on the data chunk means it runs to the end of the file.
        if (size < 0 && type == "data")
            size = file.size() - body;
        if (size < 0 || size > file.size() - body)
            return std::nullopt;
        if (type == "desc") {
            const QByteArray desc = file.read(body, size);
            if (desc.size() < 32 || QByteArrayView(desc).sliced(8, 4) != "alac")
                return std::nullopt;
            framesPerPacket = static_cast<qint64>(bigEndianAt(desc, 20, 4));
        } else if (type == "data") {
            dataStart = body + 4; // behind the edit count
            dataEnd = body + size;
        } else if (type == "pakt") {
            table = file.read(body, size);
            if (table.size() < 24)
                return std::nullopt;
            packets = static_cast<qint64>(bigEndianAt(table, 0, 8));
            // The table's 24-byte header starts with the 8-byte packet count; removing the header
            // leaves only the size bytes.
            table.remove(0, 24);
        }
        at = body + size;
    }
    const QList<qint64> sizes = packetSizes(table);
    // A count that differs from the number of decoded sizes marks a damaged table.
    if (framesPerPacket <= 0 || dataStart < 0 || packets <= 0 || sizes.size() != packets)
        return std::nullopt;
    qint64 lastPacket = dataStart;
    for (qsizetype i = 0; i + 1 < sizes.size(); ++i)
        lastPacket += sizes[i];
    const QByteArray frame = file.read(lastPacket, 8);
    // The last packet must also end inside the data chunk.
    if (frame.size() < 8 || lastPacket + sizes.last() > dataEnd)
        return std::nullopt;
    // Element type (3 bits), instance (4), unused (12), then the flag saying
    // that a 32-bit frame count follows the next three bits.
    const quint64 bits = bigEndianAt(frame, 0, 8);
    // Counting from the most significant bit as bit 0, the flag is bit 19, taken by shifting right
    // by 44.
    const bool hasSize = (bits >> (63 - 19)) & 1;
    // The 32-bit count occupies bits 23 to 54 from the top, so it is shifted right by 9.
    const qint64 lastFrames = hasSize ? static_cast<qint64>((bits >> (64 - 23 - 32)) & 0xFFFFFFFF) : framesPerPacket;
    if (lastFrames <= 0 || lastFrames > framesPerPacket)
        return std::nullopt;
    // For example, 10 packets of 4096 frames whose last states 1000 give 9 * 4096 + 1000 = 37864.
    return (packets - 1) * framesPerPacket + lastFrames;
}

} // namespace quillmere
